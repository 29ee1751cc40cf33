#include "keyer/ui/tflpt.h"

#include "keyer/station.h"
#include "keyer/ui/lptnotice.h"
#include "platform/ui/errors.h"
#include "platform/ui/formtimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TFLpt> FLpt;

namespace {
constexpr int kPollMs = 100;

// The toggle buttons' numbers beside the pins of kPollOrder (0: none): the
// row of data pins is laid out by pin number, so pin 9's is number 2.
constexpr std::array<int, 17> kToggleNumber{1, 3, 4, 5, 6, 7, 8, 2, 9, 10, 11, 12, 0, 0, 0, 0, 0};

const keyer::LptPin *pinInfo(int pin) {
    for (const keyer::LptPin &p : keyer::kLptPins)
        if (p.pin == pin)
            return &p;
    return nullptr;
}
} // namespace

LptMonitorEnvironment LptMonitorEnvironment::fromStation() {
    LptMonitorEnvironment e;
    // Only what the lines hold is read: the poll never claims a port.
    e.portInUse = []() -> std::shared_ptr<platform::TLptPortConnection> {
        auto *st = keyer::Station::instance();
        return st ? st->lines().heldLptPort() : nullptr;
    };
    e.showPort = [](bool shown) {
        auto *st = keyer::Station::instance();
        // A port let go while its pins cannot be brought to rest is kept:
        // the keyer tries its release again until it holds, as after a
        // change in the ports dialog.
        if (st && !st->lines().showLpt(shown))
            st->keyer().changeLines([] {});
    };
    e.portLabels = [] {
        QStringList labels;
        if (auto *st = keyer::Station::instance())
            for (const keyer::LptPortInfo &p : st->lines().lptPorts())
                labels << p.label;
        return labels;
    };
    e.whyUnusable = [] {
        auto *st = keyer::Station::instance();
        // The chosen port that could not be taken says why itself.
        if (const auto held = st ? st->lines().heldLptPort() : nullptr;
            held && !held->failedPath().isEmpty())
            return platform::lptProblem(*held);
        // A look at the ports, let go at once.
        const auto probe = (st ? st->lptAccess() : platform::LptAccess{}).openFirst();
        if (!probe->Ready())
            return platform::lptProblem(*probe);
        return QStringLiteral("порт %1 не вибрано в налаштуваннях COM/LPT")
            .arg(platform::lptPortLabel(probe->devicePath()));
    };
    return e;
}

TFLpt::TFLpt(QWidget *parent) : TFLpt(LptMonitorEnvironment::fromStation(), parent) {}

TFLpt::TFLpt(const LptMonitorEnvironment &env, QWidget *parent) : QWidget(parent), env_(env) {
    build();
    platform::guarded(this, [this] { FormCreate(); });
}

TFLpt::~TFLpt() {
    platform::guarded(nullptr, [this] { holdPort(false); });
}

void TFLpt::holdPort(bool hold) {
    if (hold == portHeld_)
        return;
    portHeld_ = hold;
    if (env_.showPort)
        env_.showPort(hold);
}

void TFLpt::build() {
    setObjectName(QStringLiteral("FLpt"));
    setWindowTitle(QStringLiteral(" Стан LPT"));
    setWindowFlag(Qt::Window);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Існуючі порти"), this));
    portRow->addWidget(ComboBox1, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);

    for (size_t i = 0; i < kPollOrder.size(); ++i) {
        const int pin = kPollOrder[i];
        PinView &v = pins[i];
        v.pin = pin;
        v.box = new QCheckBox(QString::number(pin), this);
        v.box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        if (kToggleNumber[i]) {
            v.toggle = new QToolButton(this);
            v.toggle->setObjectName(QStringLiteral("SpeedButton%1").arg(kToggleNumber[i]));
            v.toggle->setText(QString::number(pin));
            v.toggle->setCheckable(true);
            v.toggle->setMinimumWidth(28);
            // clicked, not toggled: the poll setting the state runs no toggle.
            platform::onClicked(v.toggle, this, [this, pin] { SpeedButtonClick(pin); });
        } else {
            v.box->setEnabled(false); // inputs
        }
    }

    auto row = [this](const QString &caption, std::initializer_list<int> indexes) {
        auto *box = new QGroupBox(caption, this);
        auto *l = new QHBoxLayout(box);
        for (int i : indexes)
            l->addWidget(pins[size_t(i)].box);
        l->addStretch();
        return box;
    };
    auto *status = row(QStringLiteral("Pins Вхідного Регістру"), {12, 13, 14, 15, 16});
    auto *control = row(QStringLiteral("Pins Регістру Управління"), {8, 9, 10, 11});
    auto *data = row(QStringLiteral("Pins Регістру Даних"), {0, 1, 2, 3, 4, 5, 6, 7});

    auto *toggles = new QGroupBox(QStringLiteral(" Управління Регістрами "), this);
    auto *grid = new QGridLayout(toggles);
    for (int i = 0; i < 8; ++i)
        grid->addWidget(pins[size_t(i)].toggle, 0, i);
    for (int i = 8; i < 12; ++i)
        grid->addWidget(pins[size_t(i)].toggle, 1, i - 8);
    auto *note =
        new QLabel(QStringLiteral("Зміна стану: натиснуто - +5В, звільнено - 0В."), toggles);
    grid->addWidget(note, 2, 0, 1, 8);

    Button1 = new QPushButton(QStringLiteral("Вихід"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    platform::onClicked(Button1, this, [this] { Button1Click(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addWidget(status);
    layout->addWidget(control);
    layout->addWidget(data);
    layout->addWidget(toggles);
    layout->addWidget(StatusLabel);
    layout->addWidget(Button1, 0, Qt::AlignRight);

    Timer1 = new platform::FormTimer(this);
    Timer1->setHandler([this] { Timer1Timer(); });
}

void TFLpt::FormCreate() {
    ComboBox1->clear();
    ComboBox1->setEditText(QString());
    if (env_.portLabels)
        ComboBox1->addItems(env_.portLabels());
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    Timer1Timer();
    Timer1->setInterval(kPollMs); // runs for the whole run, shown or hidden
}

void TFLpt::Timer1Timer() {
    const auto port = env_.portInUse ? env_.portInUse() : nullptr;
    const bool ready = port && port->Ready();
    for (PinView &v : pins) {
        // A port that is not ready reads 0 in every register.
        const bool level = port ? keyer::LptPinLevel(*port, v.pin) : false;
        v.box->setChecked(level);
        if (v.toggle) {
            v.toggle->setChecked(level);
            v.toggle->setEnabled(ready);
        }
    }
    // The port named is always the one read: another address chosen in the
    // ports dialog shows here at the next reading.
    const QString path = ready ? port->devicePath() : QString();
    if (ready && path != shownPath_) {
        setStatus(QStringLiteral("Порт: %1").arg(path));
        int i = ComboBox1->findText(platform::lptPortLabel(path));
        if (i < 0)
            i = ComboBox1->findText(path);
        if (i >= 0)
            ComboBox1->setCurrentIndex(i);
    } else if (!ready && ready_) {
        setStatus(QStringLiteral("Паралельний порт недоступний"));
    }
    ready_ = ready;
    shownPath_ = path;
}

void TFLpt::SpeedButtonClick(int pin) {
    const keyer::LptPin *p = pinInfo(pin);
    const auto port = env_.portInUse ? env_.portInUse() : nullptr;
    // One locked read-modify-write on the connection the keyer uses: the
    // pin's level always changes, also on an inverted pin.
    if (p && port && port->Ready())
        port->toggleBits(p->reg, p->mask);
    Timer1Timer();
}

void TFLpt::setStatus(const QString &text) {
    StatusLabel->setText(text);
    // A wrapped text's height depends on the width: the window grows to
    // show it whole, also after it was sized.
    layout()->activate();
    const int h = layout()->totalHeightForWidth(width());
    setMinimumHeight(h);
    if (h > height())
        resize(width(), h);
}

void TFLpt::Button1Click() {
    hide();
}

void TFLpt::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    platform::guarded(this, [this] { holdPort(true); });
    const auto port = env_.portInUse ? env_.portInUse() : nullptr;
    if (port && port->Ready())
        return;
    const QString reason = env_.whyUnusable ? env_.whyUnusable() : QString();
    setStatus(QStringLiteral("Паралельний порт недоступний: ") + reason);
    keyerui::noteLptUnusable(this, reason);
}

void TFLpt::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    platform::guarded(this, [this] { holdPort(false); });
}
