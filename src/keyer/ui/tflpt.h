#pragma once
// The LPT line monitor " Стан LPT": the levels of the seventeen signal pins
// of the parallel port in use, refreshed every 100 ms, and a toggle for
// each of the twelve output pins to test the wiring by hand.
//
// It works on the port chosen in the ports dialog, through the keying
// lines' connection and so under the same lock as the keyer: a toggle's
// read-modify-write never interleaves with a keying edge, and the readings
// change no pin (the data and control registers are read from the
// connection's copies). While the window is shown the lines hold the chosen
// port for it, "LPT" on or off; once it is hidden a port that "LPT" does
// not key on is brought to rest and let go, so that no other program is
// kept from it. Without a usable port the toggles are disabled, and when
// the window is first opened the operator is told once why; the program
// runs on.
//
// Created at start, lives until the program ends; "Вихід" and the close
// box only hide it. Main thread only.

#include "keyer/lptpins.h"
#include "platform/lpt.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace platform {
class FormTimer;
}

struct LptMonitorEnvironment {
    // The port in use, asked at every reading and toggle (null: none).
    std::function<std::shared_ptr<platform::TLptPortConnection>()> portInUse;
    // The window is shown (true) or hidden (false): the chosen port is to
    // be held for it, or no longer (null: nothing to tell).
    std::function<void(bool shown)> showPort;
    // The labels of the ports found ("$378", or the device path).
    std::function<QStringList()> portLabels;
    // Why no port is usable (asked when the window opens without one).
    std::function<QString()> whyUnusable;

    // The keying lines of keyer::Station::instance() and a probe of the
    // system's parallel ports.
    static LptMonitorEnvironment fromStation();
};

class TFLpt : public QWidget {
    Q_OBJECT
public:
    explicit TFLpt(QWidget *parent = nullptr);
    explicit TFLpt(const LptMonitorEnvironment &env, QWidget *parent = nullptr);
    ~TFLpt() override; // a port held for the window is let go

    // One pin's display: its check box and, for an output pin, its toggle.
    struct PinView {
        int pin;
        QCheckBox *box = nullptr;
        QToolButton *toggle = nullptr;
    };
    static constexpr std::array<int, 17> kPollOrder{2,  3,  4,  5,  6,  7,  8,  9, 1,
                                                    14, 16, 17, 10, 11, 12, 13, 15};

    QComboBox *ComboBox1 = nullptr; // ports found; shows only
    QPushButton *Button1 = nullptr; // "Вихід"
    QLabel *StatusLabel = nullptr;  // the port in use, or why there is none
    platform::FormTimer *Timer1 = nullptr;
    std::array<PinView, 17> pins{}; // in kPollOrder

    void Timer1Timer();             // the poll
    void SpeedButtonClick(int pin); // one toggle
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void FormCreate();
    void setStatus(const QString &text);
    void holdPort(bool hold);

    LptMonitorEnvironment env_;
    bool portHeld_ = false; // the chosen port is held for the window
    bool ready_ = false;
    QString shownPath_; // the device the status names
};

extern QPointer<TFLpt> FLpt;
