#pragma once
// The new-contest window " Новий контест": "Почати" empties the log and writes
// the whole file set anew (the log core's new contest), then opens the station
// data window for the new contest's header; "Ні" and the close box only hide
// it. It is shown without blocking the main window.
//
// The keyboard answers "Ні": the window opens with the focus on it, Enter,
// keypad Enter and Space press it, and Esc closes the window as "Ні" does.
// "Почати" takes no keyboard focus; it runs only on a click or on its own
// key, Alt+П (the same key as Alt+G on a Latin layout), so no stray key
// empties the log.

#include "setup/logfileset.h"
#include "setup/newcontest.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
namespace platform {
class DataSet;
} // namespace platform

class TFNew : public QWidget {
    Q_OBJECT
public:
    // What the command acts on in the main window, set before each show.
    struct Context {
        // The new contest in the contest folder `startDir` for the own
        // station, its file set dated `localToday`: the log emptied and
        // the files written anew, or nothing changed (the reason).
        std::function<setup::NewContestResult(const QString &startDir,
                                              const setup::OwnStation &station, QDate localToday)>
            start;
        platform::DataSet *contest = nullptr; // the log view of "CONTEST"
        QWidget *call = nullptr;              // the call box, focused afterwards
        std::function<void()> showWholeLog;   // the band filter released
        std::function<void()> logChanged;     // figures and grids follow the table
    };

    explicit TFNew(QWidget *parent = nullptr);
    void setContext(const Context &context) { context_ = context; }

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;       // the worked-square files that go too
    QPushButton *Button1 = nullptr; // "Почати"
    QPushButton *Button2 = nullptr; // "Ні"

    // "Почати": the new contest; a failure changes nothing and is reported.
    void Button1Click();
    void Button2Click(); // "Ні": hides the window, nothing else

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    Context context_;
};

extern QPointer<TFNew> FNew;
