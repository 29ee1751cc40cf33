#pragma once
// The seam for every message box of the program. Tests switch it to test mode,
// where boxes are recorded instead of shown and answered from a queue, so no
// test ever blocks on a modal box; a test of the keys that answer a box
// answers the next one itself (tests/realbox.h shows it for real and drives
// it, guarded against blocking).
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

class MessageBoxes {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    // YesNoDefaultNo: a question that deletes or replaces logged QSOs. Every
    // key habit (Enter, Space, Tab, Esc) answers "Ні"; "Так" takes no focus
    // and runs on a click or on Alt+Т (Alt+N on a Latin layout).
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
    // The pressed button; the numbers are the program's own fixed codes, so
    // a stored or compared answer never depends on the toolkit's.
    enum Answer : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

    struct Shown {
        Icon icon = Icon::None;
        QString caption;
        QString text;
        Buttons buttons = Buttons::Ok;
        bool modal = true; // false for notify()
        int answer = 0;    // a modal box's Answer
    };

    // A modal box; returns the Answer of the button pressed. Closing the box
    // without a button answers Cancel where there is one, else No, else Ok.
    static int show(QWidget *parent, Icon icon, const QString &caption, const QString &text,
                    Buttons buttons = Buttons::Ok);
    static void error(QWidget *parent, const QString &caption, const QString &text);
    static void info(QWidget *parent, const QString &caption, const QString &text);
    static void warning(QWidget *parent, const QString &caption, const QString &text);
    static int question(QWidget *parent, const QString &caption, const QString &text,
                        Buttons buttons = Buttons::YesNo);
    // A report that must not block: a non-modal box that closes itself when
    // the operator closes it. `place`, where given, moves the box (made, not
    // yet shown) where it should open.
    static void notify(QWidget *parent, const QString &caption, const QString &text,
                       const std::function<void(QWidget *box)> &place = {});

    // Test mode: nothing is shown; every box is recorded and a modal one
    // returns the next queued answer, or its default button (what Enter
    // would answer) when none is queued.
    static void setTestMode(bool on);
    static bool testMode();
    static const QList<Shown> &shown();
    static void clearShown(); // also drops the queued answers
    static void queueAnswer(int answer);
    // Test mode: the next modal box is answered by `answerer` instead of the
    // queue. It receives the box made as the operator would see it and
    // `run`, which shows the box modally and returns the answer its buttons
    // (or its close box) gave; it returns the answer. The box is recorded as
    // any other, with that answer.
    using Answerer = std::function<int(QWidget *box, const std::function<int()> &run)>;
    static void answerNextWith(Answerer answerer);

    // The answer of the first button of a button set.
    static int firstButton(Buttons buttons);
    // The answer of the button Enter presses.
    static int defaultButton(Buttons buttons);
};

} // namespace platform
