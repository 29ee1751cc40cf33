#pragma once
// The ports dialog " Налаштування COM/LPT": which ports key the transmitter,
// what DTR and RTS follow, which parallel port, the PTT lead time and the
// priorities. Its controls are the live settings: every change reaches the
// keying engine at once, saved or not. It stores them under the "Ports"
// key ("Зберегти" stores the keying choices, the end of the program all of
// them, the serial device with its framing among them).
//
// A change of the keying lines (either port ticked or unticked, another
// device or address, another role) stops any sending first, key up and PTT
// down on every line in use. A port given up while its lines cannot be
// brought to rest (its writes fail) stays held, and its release is tried
// again between transmissions until it holds, while the lines in use key
// as ever; the keyer tells the main window, which warns once.
// A serial device that hangs up is closed at once: "COM" goes off and the
// operator is told once which and why.
//
// Created at start and kept until the program ends. Creating it opens the
// serial port when COM keying is on, applies the program priority, lists the
// parallel ports that open and claim (the first one is chosen) and brings
// the keying pins to idle. It holds no parallel port itself: each of those
// claims is let go at once, and the lines hold the chosen port only while
// they use it (see keyer::StationLines). Under the keyer priority it shows the scheduling
// the keyer threads really got, and passes on, once, the keyer's notice when
// the chosen priority could not be had.
//
// "LPT" stays ticked only on a port that keys: with no parallel port, no
// permission on it, a port that another program holds, or a chosen one that
// cannot be taken, it goes off with one notice saying which port and why,
// as a serial port that fails unticks "COM". Ticking it again looks for the
// ports again.
//
// Main thread only. The keyer threads never read these controls: the
// dialog hands their values to the keying engine and the keyer.

#include "keyer/lptpins.h"
#include "keyer/portssettings.h"
#include "keyer/stationlines.h"
#include "platform/serialline.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform {
class SettingsRegistry;
}
namespace keyer {
class Keyer;
}

// What the dialog works on. Missing parts make it inert in that respect
// (no settings store: nothing is read or written).
struct PortsEnvironment {
    platform::SettingsRegistry *settings = nullptr;
    keyer::StationLines *lines = nullptr;
    platform::SerialLines *serial = nullptr;
    platform::SerialLine *serialSetup = nullptr; // the set-up of the serial back-end
    keyer::Keyer *keyer = nullptr;
    // A probe for a parallel port (held only while the dialog looks), and
    // the ports that open.
    std::function<std::unique_ptr<platform::TLptPortConnection>()> openLptPort;
    std::function<QList<keyer::LptPortInfo>()> findLptPorts;
    std::function<QStringList()> serialPortNames;

    // The equipment of keyer::Station::instance() and its parallel ports.
    static PortsEnvironment fromStation();
};

class TFPorts : public QDialog {
    Q_OBJECT
public:
    explicit TFPorts(QWidget *parent = nullptr);
    explicit TFPorts(const PortsEnvironment &env, QWidget *parent = nullptr);
    ~TFPorts() override; // FormDestroy: stores every "Ports" value

    QCheckBox *CheckBox1 = nullptr;      // "COM"
    QToolButton *SpeedButton1 = nullptr; // serial set-up
    QComboBox *ComboBox4 = nullptr;      // DTR role: "CW", "PTT"
    QComboBox *ComboBox5 = nullptr;      // RTS role: "PTT", "CW"
    QCheckBox *CheckBox2 = nullptr;      // "LPT"
    QComboBox *ComboBox1 = nullptr;      // parallel port address
    QLineEdit *Edit1 = nullptr;          // PTT lead time, ms
    QCheckBox *CheckBox3 = nullptr;      // program priority "Високий"
    QComboBox *ComboBox6 = nullptr;      // keyer priority
    QPushButton *Button1 = nullptr;      // "Зберегти"
    QLabel *SchedulingLabel = nullptr;   // the scheduling the keyer threads got

    void CheckBox1Click();
    void CheckBox2Click(); // LPT on or off; a port held elsewhere is looked for again
    void CheckBox3Click();
    void SpeedButton1Click();
    void Button1Click();

    keyer::KeyingSettings keyingSettings() const;
    int pttLeadMs() const { return pttLeadMs_; } // the lead time in force
    keyer::PortsValues values() const;

private:
    void build();
    void FormCreate();
    void loadValues(const keyer::PortsValues &v);
    void probeLpt();
    void changeLines(const std::function<void()> &change);
    void updateKeyingSettings();
    void checkLpt();
    QString lptName(const QString &devicePath) const; // "$378", or the device path
    void serialLost(const QString &device, const QString &reason);
    void Edit1Change();
    void Edit1Exit();
    void showScheduling(const QString &description);

    PortsEnvironment env_;
    // What the last look for the parallel ports found (the dialog keeps no
    // connection of its own open).
    QString lptProblem_;          // why no parallel port is usable; empty when one is
    bool lptProbed_ = false;      // the ports have been looked for
    bool lptProbeFailed_ = false; // no port opened when they were
    QString lptProbeFailedPath_;  // the device that failed then
    int pttLeadMs_ = 300;
    platform::SerialSetup serialSetup_; // the serial device and framing chosen
};

// The serial set-up: port, speed and framing for the current run.
class SerialSetupDialog : public QDialog {
    Q_OBJECT
public:
    SerialSetupDialog(const platform::SerialSetup &setup, const QStringList &ports,
                      QWidget *parent = nullptr);
    platform::SerialSetup setup() const;

    QComboBox *PortBox = nullptr;
    QComboBox *SpeedBox = nullptr;
    QComboBox *DataBitsBox = nullptr;
    QComboBox *ParityBox = nullptr;
    QComboBox *StopBitsBox = nullptr;

private:
    platform::SerialSetup base_;
};

extern QPointer<TFPorts> FPorts;
