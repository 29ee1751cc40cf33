#include "keyer/ui/tfports.h"

#include "keyer/keyer.h"
#include "keyer/priority.h"
#include "keyer/station.h"
#include "platform/settings.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TFPorts> FPorts;

namespace {
using Key = platform::SettingsRegistry::Key;

QComboBox *editableCombo(QWidget *parent, const char *name, const QStringList &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    return c;
}

QStringList priorityItems() {
    QStringList items;
    for (const auto &p : keyer::kKeyerPriorities)
        items << QString::fromUtf8(p.item);
    return items;
}
} // namespace

PortsEnvironment PortsEnvironment::fromStation() {
    PortsEnvironment e;
    keyer::Station *st = keyer::Station::instance();
    if (st) {
        e.settings = st->settings();
        e.lines = &st->lines();
        e.serial = &st->serial();
        e.serialSetup = st->serialLine();
        e.keyer = &st->keyer();
    }
    // The station's way to the parallel ports (fake devices in tests); each
    // look claims a port only for as long as it looks.
    const platform::LptAccess access = st ? st->lptAccess() : platform::LptAccess{};
    e.openLptPort = [access] { return access.openFirst(); };
    e.findLptPorts = [access] { return keyer::findLptPorts(access); };
    e.serialPortNames = [] { return platform::serialPortNames(); };
    return e;
}

TFPorts::TFPorts(QWidget *parent) : TFPorts(PortsEnvironment::fromStation(), parent) {}

TFPorts::TFPorts(const PortsEnvironment &env, QWidget *parent) : QDialog(parent), env_(env) {
    build();
    platform::guarded(this, [this] { FormCreate(); });
}

void TFPorts::build() {
    setObjectName(QStringLiteral("FPorts"));
    setWindowTitle(QStringLiteral(" Налаштування COM/LPT"));

    auto *comBox = new QGroupBox(this);
    CheckBox1 = new QCheckBox(QStringLiteral("COM"), comBox);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    SpeedButton1 = new QToolButton(comBox);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Установки для COM"));
    ComboBox4 = editableCombo(comBox, "ComboBox4", {QStringLiteral("CW"), QStringLiteral("PTT")});
    ComboBox5 = editableCombo(comBox, "ComboBox5", {QStringLiteral("PTT"), QStringLiteral("CW")});
    auto *comGrid = new QGridLayout(comBox);
    comGrid->addWidget(CheckBox1, 0, 0);
    comGrid->addWidget(SpeedButton1, 0, 1);
    comGrid->addWidget(new QLabel(QStringLiteral("DTR (Pin4)"), comBox), 1, 0);
    comGrid->addWidget(ComboBox4, 1, 1);
    comGrid->addWidget(new QLabel(QStringLiteral("RTS (Pin7)"), comBox), 2, 0);
    comGrid->addWidget(ComboBox5, 2, 1);

    auto *lptBox = new QGroupBox(this);
    CheckBox2 = new QCheckBox(QStringLiteral("LPT"), lptBox);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    ComboBox1 = editableCombo(lptBox, "ComboBox1", {});
    auto *lptGrid = new QGridLayout(lptBox);
    lptGrid->addWidget(CheckBox2, 0, 0);
    lptGrid->addWidget(new QLabel(QStringLiteral("Існуючі порти"), lptBox), 1, 0);
    lptGrid->addWidget(ComboBox1, 1, 1);
    lptGrid->addWidget(new QLabel(QStringLiteral("CW: 2...5, 17"), lptBox), 2, 0);
    lptGrid->addWidget(new QLabel(QStringLiteral("PTT: 6...9, 16"), lptBox), 2, 1);
    lptGrid->addWidget(new QLabel(QStringLiteral("Корпус: 18...25"), lptBox), 3, 0);
    lptGrid->addWidget(new QLabel(QStringLiteral("Строб: 1"), lptBox), 3, 1);

    Edit1 = new QLineEdit(QStringLiteral("300"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setValidator(new QIntValidator(0, keyer::kMaxPttLeadMs, Edit1));
    auto *leadRow = new QHBoxLayout;
    leadRow->addWidget(new QLabel(QStringLiteral("Затримання PTT"), this));
    leadRow->addWidget(Edit1);
    leadRow->addWidget(new QLabel(QStringLiteral("мс"), this));

    auto *prioBox = new QGroupBox(QStringLiteral(" Пріоритет "), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Високий"), prioBox);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    ComboBox6 = new QComboBox(prioBox);
    ComboBox6->setObjectName(QStringLiteral("ComboBox6"));
    ComboBox6->addItems(priorityItems());
    SchedulingLabel = new QLabel(prioBox);
    SchedulingLabel->setObjectName(QStringLiteral("SchedulingLabel"));
    SchedulingLabel->setWordWrap(true);
    auto *prioGrid = new QGridLayout(prioBox);
    prioGrid->addWidget(new QLabel(QStringLiteral("Програма"), prioBox), 0, 0);
    prioGrid->addWidget(CheckBox3, 1, 0);
    prioGrid->addWidget(new QLabel(QStringLiteral("Поток Морзе"), prioBox), 0, 1);
    prioGrid->addWidget(ComboBox6, 1, 1);
    prioGrid->addWidget(SchedulingLabel, 2, 0, 1, 2);

    Button1 = new QPushButton(QStringLiteral("Зберегти"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(comBox);
    layout->addWidget(lptBox);
    layout->addLayout(leadRow);
    layout->addWidget(prioBox);
    layout->addWidget(Button1);

    connect(CheckBox1, &QCheckBox::toggled, this,
            [this] { platform::guarded(this, [this] { CheckBox1Click(); }); });
    connect(CheckBox3, &QCheckBox::toggled, this,
            [this] { platform::guarded(this, [this] { CheckBox3Click(); }); });
    platform::onClicked(SpeedButton1, this, [this] { SpeedButton1Click(); });
    platform::onClicked(Button1, this, [this] { Button1Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, &TFPorts::CheckBox2Click);
    for (QComboBox *c : {ComboBox1, ComboBox4, ComboBox5})
        connect(c, &QComboBox::currentTextChanged, this, &TFPorts::updateKeyingSettings);
    connect(Edit1, &QLineEdit::textChanged, this, &TFPorts::Edit1Change);
    connect(Edit1, &QLineEdit::editingFinished, this, &TFPorts::Edit1Exit);
    connect(ComboBox6, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (env_.keyer) {
            env_.keyer->setThreadPriority(index);
            env_.keyer->probeScheduling();
        }
    });
    showScheduling(QString());
    if (env_.serial) {
        // A device that hangs up or fails has been closed already; the
        // dialog stops the sending and takes "COM" off.
        QPointer<TFPorts> self(this);
        env_.serial->setLostHandler([self](const QString &device, const QString &reason) {
            if (self)
                platform::guarded(self, [&] { self->serialLost(device, reason); });
        });
    }
    if (env_.keyer) {
        connect(env_.keyer, &keyer::Keyer::schedulingChanged, this, &TFPorts::showScheduling);
        // Said once: keying goes on at the priority the system allowed.
        connect(env_.keyer, &keyer::Keyer::schedulingNotice, this, [this](const QString &text) {
            platform::MessageBoxes::notify(parentWidget(), QStringLiteral("CW"), text);
        });
    }
}

void TFPorts::showScheduling(const QString &description) {
    SchedulingLabel->setText(QStringLiteral("Отримано: ") +
                             (description.isEmpty() ? QStringLiteral("—") : description));
}

void TFPorts::FormCreate() {
    platform::SettingsRegistry *s = env_.settings;
    if (s && s->keyExists(Key::Ports)) {
        s->openKey(Key::Ports);
        loadValues(keyer::readPortsValues(*s));
    } else {
        const keyer::PortsValues first;
        loadValues(first);
        if (s)
            keyer::writePortsFirstRun(*s, first);
    }
    CheckBox1Click(); // opening a port that is open already does nothing
    probeLpt();
    if (env_.lines)
        env_.lines->setLptIdle();
}

void TFPorts::loadValues(const keyer::PortsValues &v) {
    platform::placeWindow(this, {v.left, v.top});
    // The stored device first, so that a stored "COM" opens it.
    serialSetup_ = v.serial;
    if (env_.serialSetup)
        env_.serialSetup->setSetup(serialSetup_);
    CheckBox1->setChecked(v.com); // a change runs CheckBox1Click: the port opens
    ComboBox4->setCurrentIndex(v.dtr);
    ComboBox5->setCurrentIndex(v.rts);
    CheckBox2->setChecked(v.lpt);
    Edit1->setText(QString::number(v.pttDelay));
    {
        // One probe of the loaded priority, not one per step of the load.
        const QSignalBlocker quiet(ComboBox6);
        ComboBox6->setCurrentIndex(v.cwPriority);
    }
    if (env_.keyer) {
        env_.keyer->setThreadPriority(ComboBox6->currentIndex());
        env_.keyer->probeScheduling();
    }
    CheckBox3->setChecked(v.osPriority); // a change runs CheckBox3Click
    updateKeyingSettings();
}

void TFPorts::probeLpt() {
    // The probe's connection lives only as long as the probe: a port the
    // lines do not use (the first one, once another address is chosen) is
    // not held open by the dialog.
    const std::unique_ptr<platform::TLptPortConnection> probe =
        env_.openLptPort ? env_.openLptPort() : nullptr;
    lptProbed_ = true;
    lptProbeFailed_ = probe && !probe->Ready();
    lptProbeFailedPath_ = probe ? probe->failedPath() : QString();
    if (probe && probe->Ready()) {
        lptProblem_.clear();
        ComboBox1->clear();
        ComboBox1->setEditText(QString());
        const QList<keyer::LptPortInfo> ports =
            env_.findLptPorts ? env_.findLptPorts() : QList<keyer::LptPortInfo>{};
        if (env_.lines && ports != env_.lines->lptPorts())
            changeLines([&] { env_.lines->setLptPorts(ports); });
        for (const keyer::LptPortInfo &p : ports)
            ComboBox1->addItem(p.label);
        if (ComboBox1->count() > 0)
            ComboBox1->setCurrentIndex(0);
    } else {
        // Told only when the parallel port is chosen for keying, with why.
        lptProblem_ = probe ? platform::lptProblem(*probe) : platform::lptProblemText({}, 0);
    }
    updateKeyingSettings();
}

void TFPorts::CheckBox2Click() {
    // With no usable port when the dialog looked (none there, no permission,
    // another program holding it), the ports are looked for again: the
    // module may be loaded, the permission given or the port let go now.
    if (CheckBox2->isChecked() && lptProbeFailed_)
        probeLpt();
    updateKeyingSettings();
}

void TFPorts::checkLpt() {
    if (!CheckBox2->isChecked() || !lptProbed_)
        return;
    // A port that cannot be taken keys nothing: none there, no permission,
    // another program holds it, or the chosen device fails now. The box
    // goes off, and the operator is told once for each attempt which port
    // and why.
    QString failedPath;
    QString why = lptProblem_;
    if (why.isEmpty()) {
        const auto chosen = env_.lines ? env_.lines->lptPort() : nullptr;
        if (!chosen || chosen->Ready() || chosen->failedPath().isEmpty())
            return;
        failedPath = chosen->failedPath();
        why = platform::lptProblem(*chosen);
    } else {
        failedPath = lptProbeFailedPath_;
    }
    const QString port = failedPath.isEmpty()
                             ? QStringLiteral("Паралельний порт")
                             : QStringLiteral("Паралельний порт %1").arg(lptName(failedPath));
    CheckBox2->setChecked(false); // runs CheckBox2Click: LPT keying off
    platform::MessageBoxes::notify(
        this, QStringLiteral("LPT"),
        port + QStringLiteral(" недоступний, ключування через LPT вимкнено.\n") + why);
}

QString TFPorts::lptName(const QString &devicePath) const {
    if (env_.lines)
        for (const keyer::LptPortInfo &p : env_.lines->lptPorts())
            if (p.devicePath == devicePath)
                return p.label;
    return platform::lptPortLabel(devicePath);
}

keyer::KeyingSettings TFPorts::keyingSettings() const {
    keyer::KeyingSettings s;
    s.com = CheckBox1->isChecked();
    s.lpt = CheckBox2->isChecked();
    s.lptAddress = ComboBox1->currentText();
    s.dtrRole = ComboBox4->currentText();
    s.rtsRole = ComboBox5->currentText();
    return s;
}

void TFPorts::changeLines(const std::function<void()> &change) {
    // Any change of the keying lines while sending stops the sending first,
    // with the key up and PTT down on every line in use.
    if (env_.keyer)
        env_.keyer->changeLines(change);
    else
        change();
}

void TFPorts::updateKeyingSettings() {
    if (env_.lines) {
        const keyer::KeyingSettings s = keyingSettings();
        if (s != env_.lines->settings())
            changeLines([&] { env_.lines->setSettings(s); });
    }
    checkLpt();
}

void TFPorts::serialLost(const QString &device, const QString &reason) {
    {
        const QSignalBlocker quiet(CheckBox1); // the port is closed already
        CheckBox1->setChecked(false);
    }
    updateKeyingSettings();
    platform::MessageBoxes::notify(parentWidget(), QStringLiteral("COM"),
                                   QStringLiteral("Зв'язок із послідовним портом %1 втрачено: %2.\n"
                                                  "Ключування через COM вимкнено.")
                                       .arg(device, reason));
}

void TFPorts::Edit1Change() {
    if (const auto ms = keyer::parsePttLead(Edit1->text())) {
        pttLeadMs_ = *ms;
        if (env_.keyer)
            env_.keyer->setPttLeadMs(*ms);
    }
}

void TFPorts::Edit1Exit() {
    // A box left without a whole number of milliseconds shows the lead time
    // that stays in force.
    if (!keyer::parsePttLead(Edit1->text()))
        Edit1->setText(QString::number(pttLeadMs_));
}

keyer::PortsValues TFPorts::values() const {
    keyer::PortsValues v;
    const QPoint place = platform::windowPlace(this);
    v.left = place.x();
    v.top = place.y();
    v.com = CheckBox1->isChecked();
    // A role is stored as the item its text names, for the lines follow the
    // text, not the item last chosen: a text typed that is no item ("-")
    // stores -1, which loads as an empty box, a line that follows neither.
    v.dtr = ComboBox4->findText(ComboBox4->currentText());
    v.rts = ComboBox5->findText(ComboBox5->currentText());
    v.lpt = CheckBox2->isChecked();
    v.pttDelay = pttLeadMs_;
    v.cwPriority = ComboBox6->currentIndex();
    v.osPriority = CheckBox3->isChecked();
    v.serial = serialSetup_;
    return v;
}

void TFPorts::CheckBox1Click() {
    if (CheckBox1->isChecked()) {
        QString error;
        bool opened = false;
        changeLines([&] {
            opened = env_.serial && env_.serial->open(&error);
            if (opened && env_.lines)
                env_.lines->setSettings(keyingSettings());
        });
        if (!opened) {
            // An absent or busy port, or a device without modem lines: the
            // box goes off (which runs this handler again and closes the
            // port) and the operator is told why, once for each attempt.
            CheckBox1->setChecked(false);
            if (env_.serial)
                platform::MessageBoxes::warning(
                    this, QStringLiteral("COM"),
                    QStringLiteral("Послідовний порт не відкрито, ключування через COM "
                                   "вимкнено.\n") +
                        error);
            return;
        }
        return;
    }
    changeLines([&] {
        if (env_.serial)
            env_.serial->close();
        if (env_.lines)
            env_.lines->setSettings(keyingSettings());
    });
}

void TFPorts::CheckBox3Click() {
    keyer::applyProgramPriority(CheckBox3->isChecked());
}

void TFPorts::SpeedButton1Click() {
    if (!env_.serialSetup)
        return;
    SerialSetupDialog dlg(serialSetup_,
                          env_.serialPortNames ? env_.serialPortNames() : QStringList{}, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const bool wasOpen = env_.serial && env_.serial->isOpen();
    serialSetup_ = dlg.setup();
    env_.serialSetup->setSetup(serialSetup_);
    if (wasOpen) {
        changeLines([this] { env_.serial->close(); });
        CheckBox1Click(); // reopens with the new set-up, or unchecks the box
    }
}

void TFPorts::Button1Click() {
    if (env_.settings) {
        keyer::writePortsSaved(*env_.settings, values());
        QString error;
        if (!env_.settings->sync(&error))
            platform::MessageBoxes::error(this, platform::applicationCaption(), error);
    }
    accept();
}

TFPorts::~TFPorts() {
    if (env_.serial)
        env_.serial->setLostHandler({});
    // The main window's close stores these with every other setting in one
    // write, and tells once what it could not.
    platform::guarded(nullptr, [this] {
        if (env_.settings)
            keyer::writePortsAll(*env_.settings, values());
    });
}

// ---- serial set-up ----------------------------------------------------------

namespace {
struct Choice {
    const char *text;
    int value;
};
constexpr Choice kDataBits[] = {{"5", QSerialPort::Data5},
                                {"6", QSerialPort::Data6},
                                {"7", QSerialPort::Data7},
                                {"8", QSerialPort::Data8}};
constexpr Choice kParity[] = {{"Немає", QSerialPort::NoParity},
                              {"Парна", QSerialPort::EvenParity},
                              {"Непарна", QSerialPort::OddParity},
                              {"Завжди 0", QSerialPort::SpaceParity},
                              {"Завжди 1", QSerialPort::MarkParity}};
constexpr Choice kStopBits[] = {
    {"1", QSerialPort::OneStop}, {"1.5", QSerialPort::OneAndHalfStop}, {"2", QSerialPort::TwoStop}};
constexpr int kSpeeds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

template <size_t N> void fill(QComboBox *box, const Choice (&choices)[N], int current) {
    for (const Choice &c : choices) {
        box->addItem(QString::fromUtf8(c.text), c.value);
        if (c.value == current)
            box->setCurrentIndex(box->count() - 1);
    }
}
} // namespace

SerialSetupDialog::SerialSetupDialog(const platform::SerialSetup &setup, const QStringList &ports,
                                     QWidget *parent)
    : QDialog(parent), base_(setup) {
    setWindowTitle(QStringLiteral("Установки для COM"));
    PortBox = editableCombo(this, "PortBox", ports);
    PortBox->setEditText(setup.portName);
    SpeedBox = editableCombo(this, "SpeedBox", {});
    for (int s : kSpeeds)
        SpeedBox->addItem(QString::number(s));
    SpeedBox->setEditText(QString::number(setup.baudRate));
    SpeedBox->setValidator(new QIntValidator(1, 4000000, SpeedBox));
    DataBitsBox = new QComboBox(this);
    fill(DataBitsBox, kDataBits, setup.dataBits);
    ParityBox = new QComboBox(this);
    fill(ParityBox, kParity, setup.parity);
    StopBitsBox = new QComboBox(this);
    fill(StopBitsBox, kStopBits, setup.stopBits);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Порт"), PortBox);
    form->addRow(QStringLiteral("Швидкість, бод"), SpeedBox);
    form->addRow(QStringLiteral("Біти даних"), DataBitsBox);
    form->addRow(QStringLiteral("Парність"), ParityBox);
    form->addRow(QStringLiteral("Стопові біти"), StopBitsBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

platform::SerialSetup SerialSetupDialog::setup() const {
    platform::SerialSetup s = base_;
    const QString port = PortBox->currentText().trimmed();
    if (!port.isEmpty())
        s.portName = port;
    bool ok = false;
    const int baud = SpeedBox->currentText().toInt(&ok);
    if (ok && baud > 0)
        s.baudRate = baud;
    s.dataBits = QSerialPort::DataBits(DataBitsBox->currentData().toInt());
    s.parity = QSerialPort::Parity(ParityBox->currentData().toInt());
    s.stopBits = QSerialPort::StopBits(StopBitsBox->currentData().toInt());
    return s;
}
