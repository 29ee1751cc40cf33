#pragma once
// The band-locator dialog " Діапазон - Локатор": the operator picks a view
// (Europe, one field in the chosen-field window, or the fixed window of a
// field) and asks to see the worked squares of the current band in it.

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFGridBase;

namespace platform {
class FormEvents;
}

class TFStat : public QWidget {
    Q_OBJECT
public:
    explicit TFStat(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;    // " Мапа "
    QRadioButton *BtnEu = nullptr;     // "Європа"
    QRadioButton *BtnSingle = nullptr; // "Один"
    QRadioButton *BtnNext = nullptr;   // "Наступний"
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr; // SelectedField, upper case
    QLabel *Label2 = nullptr;
    QPushButton *Button1 = nullptr; // "Дивитись"

    void BtnEuClick();
    void BtnSingleClick();
    void BtnNextClick();
    void Edit1Change();
    void Edit1KeyDown(int key, Qt::KeyboardModifiers mods);
    void Button1Click();

    platform::FormEvents *events() const { return events_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Wide enough for every control and for the whole title beside the
    // window manager's buttons (title bars `titleBarHeight` high).
    void fitWidth(int titleBarHeight);
    // The field box wide (no view yet, or Europe) or narrow (one field).
    void setBoxWide(bool wide);
    // The current band's worked-square list, read for one press.
    QStringList squareRows();
    void showMapMissing(const QString &text);
    void showGrid(TFGridBase *w);
    // Hides the dialog, gives the entry row its focus back and brings the
    // grid window shown to the front.
    void closeDialog(TFGridBase *shown);

    platform::FormEvents *events_ = nullptr;
    int wideBox_ = 125; // the field box's width while it is wide
};

extern QPointer<TFStat> FStat;

// The text of the dialog's field box: the field of the chosen-field window.
QString SelectedField();
