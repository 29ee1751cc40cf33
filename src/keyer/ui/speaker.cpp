#include "keyer/ui/speaker.h"

#include "keyer/priority.h"
#include "keyer/realtimekit.h"
#include "keyer/station.h"
#include "platform/audio/audiotone.h"
#include "platform/pcspeaker.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"
#include "platform/ui/storedswitch.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace keyerui {

namespace {
using Key = platform::SettingsRegistry::Key;
const QString kValue = QStringLiteral("SidetoneOutput");
const QString kPcSpeaker = QStringLiteral("pcspkr");
const QString kAudio = QStringLiteral("audio");

// Moves a notice, not yet shown, beside the main window.
void placeBeside(QWidget *notice, QWidget *window) {
    notice->adjustSize();
    // The notice gets a frame like the window's.
    const QSize frame = window->frameGeometry().size() - window->size();
    QList<QRect> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        const auto children = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        if (std::none_of(children.begin(), children.end(),
                         [](QWidget *c) { return c->isVisible(); }))
            controls.append(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    }
    const QScreen *screen = window->screen();
    notice->move(noticePosition(notice->size() + frame, window->frameGeometry(), controls,
                                screen ? screen->availableGeometry() : window->frameGeometry()));
}

class SpeakerBox : public QObject {
public:
    SpeakerBox(QCheckBox *box, keyer::Keyer &keyer, keyer::ToneSidetone &sidetone,
               platform::SettingsRegistry *settings)
        : QObject(box), box_(box), keyer_(keyer), tone_(sidetone), settings_(settings) {
        auto *group = new QActionGroup(this);
        audio_ = new QAction(QStringLiteral("Звукова карта"), group);
        pcspkr_ = new QAction(QStringLiteral("PC-спікер (pcspkr)"), group);
        for (QAction *a : {audio_, pcspkr_}) {
            a->setCheckable(true);
            box->addAction(a);
        }
        box->setContextMenuPolicy(Qt::ActionsContextMenu);
        showStored();
        connect(group, &QActionGroup::triggered, this, [this](QAction *) { choose(); });
        connect(box, &QCheckBox::toggled, this, [this](bool on) { apply(on); });
        apply(box->isChecked());
    }

private:
    void choose() {
        // The output in use stays until the settings hold the new choice: a
        // choice they refuse shows the stored one again.
        const platform::SwitchSetting setting{settings_, Key::Main, kValue,
                                              pcspkr_->isChecked() ? kPcSpeaker : kAudio};
        if (!platform::storeSwitch(box_->window(), QStringLiteral("Вихід самоконтролю"), setting,
                                   [this] { showStored(); }))
            return;
        opened_ = false;
        tone_.setDevice(nullptr);
        apply(box_->isChecked());
    }

    // The choice the settings hold, checked.
    void showStored() {
        const QString stored =
            settings_ ? settings_->readString(Key::Main, kValue, kAudio) : kAudio;
        (stored == kPcSpeaker ? pcspkr_ : audio_)->setChecked(true);
    }

    void open() {
        opened_ = true;
        QString status;
        if (pcspkr_->isChecked()) {
            const QString path = platform::PcSpeaker::findDevice();
            if (path.isEmpty()) {
                status = QStringLiteral("PC-спікер: ядро не має пристрою pcspkr");
            } else {
                auto speaker = std::make_unique<platform::PcSpeaker>(path);
                if (speaker->isOpen()) {
                    tone_.setDevice(std::move(speaker));
                    box_->setToolTip(QStringLiteral("Самоконтроль: PC-спікер (%1)").arg(path));
                    return;
                }
                status = QStringLiteral("PC-спікер: ") + speaker->error();
            }
            status += QStringLiteral("; звук іде на звукову карту. ");
        }
        // The stream opens on its own thread: the window goes on meanwhile,
        // and hears of it (and of a stream that ends) by the tone's signals.
        // Its feeding thread asks for real-time scheduling as the keyer
        // threads do (at their default item), so a loaded machine does not
        // starve the buffer. It asks once, as it starts, and gives the
        // request up when the stream is closed meanwhile: the close never
        // waits for the service.
        auto audio = std::make_unique<platform::AudioTone>([](const auto &closing) {
            keyer::RealtimeKit realtimeKit(closing);
            keyer::KeyerScheduler scheduler(&realtimeKit);
            return scheduler.apply(keyer::kDefaultKeyerPriority).describe();
        });
        platform::AudioTone *tone = audio.get();
        connect(tone, &platform::AudioTone::stateChanged, this,
                [this, tone, status] { showAudio(*tone, status); });
        connect(tone, &platform::AudioTone::silenced, this, [this](const QString &why) {
            // Once for each time the tone goes silent; it comes back by
            // itself.
            QWidget *window = box_ ? box_->window() : nullptr;
            platform::MessageBoxes::notify(
                window, QStringLiteral("Спікер"),
                QStringLiteral("Самоконтроль на звуковій карті не звучить: %1. Програма "
                               "під'єднається знову сама, щойно звук з'явиться.")
                    .arg(why),
                [window](QWidget *notice) {
                    if (window)
                        placeBeside(notice, window);
                });
        });
        showAudio(*tone, status);
        tone_.setDevice(std::move(audio));
    }

    // The tooltip of the box: the sound card's output or why it is silent.
    void showAudio(const platform::AudioTone &tone, const QString &before) {
        QString status = before + QStringLiteral("Самоконтроль: ") + tone.status();
        if (tone.running() && !tone.setupReport().isEmpty())
            status += QStringLiteral("; потік звуку: ") + tone.setupReport();
        if (box_)
            box_->setToolTip(status);
    }

    void apply(bool on) {
        // A station given its output already (tests) keeps it.
        if (on && !opened_ && !tone_.device())
            open();
        keyer_.setSpeaker(on);
        tone_.setEnabled(on);
    }

    QPointer<QCheckBox> box_;
    keyer::Keyer &keyer_;
    keyer::ToneSidetone &tone_;
    platform::SettingsRegistry *settings_;
    QAction *audio_ = nullptr;
    QAction *pcspkr_ = nullptr;
    bool opened_ = false;
};
} // namespace

QPoint noticePosition(const QSize &size, const QRect &window, const QList<QRect> &controls,
                      const QRect &screen) {
    constexpr int kGap = 8;
    const int w = size.width(), h = size.height();
    // Slid along the window's edge into the screen.
    const int x =
        std::clamp(window.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - w));
    const int y =
        std::clamp(window.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - h));
    const QPoint beside[] = {{window.right() + 1 + kGap, y},
                             {x, window.bottom() + 1 + kGap},
                             {window.left() - kGap - w, y},
                             {x, window.top() - kGap - h}};
    for (const QPoint &p : beside)
        if (screen.contains(QRect(p, size)))
            return p;
    // Over the window after all: the place that covers the least of its
    // controls, then of the window. A best place touches a control's edge
    // or the screen's: those are the places tried.
    const auto area = [](const QRect &r) { return qint64(r.width()) * r.height(); };
    QList<int> xs{screen.left(), screen.right() + 1 - w}, ys{screen.top(), screen.bottom() + 1 - h};
    for (const QRect &c : controls) {
        xs << c.right() + 1 << c.left() - w;
        ys << c.bottom() + 1 << c.top() - h;
    }
    const auto inRange = [](QList<int> &v, int lo, int hi) {
        for (int &a : v)
            a = std::clamp(a, lo, std::max(lo, hi));
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    inRange(xs, screen.left(), screen.right() + 1 - w);
    inRange(ys, screen.top(), screen.bottom() + 1 - h);
    QPoint best = screen.topLeft();
    std::pair<qint64, qint64> least{-1, -1};
    for (const int top : ys)
        for (const int left : xs) {
            const QRect r(QPoint(left, top), size);
            qint64 covered = 0;
            for (const QRect &c : controls)
                covered += area(r & c);
            const std::pair<qint64, qint64> cost{covered, area(r & window)};
            if (least.first < 0 || cost < least) {
                least = cost;
                best = r.topLeft();
            }
        }
    return best;
}

void wireSpeakerBox(QCheckBox *box, keyer::Station *station) {
    if (station)
        wireSpeakerBox(box, station->keyer(), station->sidetone(), station->settings());
}

void wireSpeakerBox(QCheckBox *box, keyer::Keyer &keyer, keyer::ToneSidetone &sidetone,
                    platform::SettingsRegistry *settings) {
    if (box)
        new SpeakerBox(box, keyer, sidetone, settings);
}

} // namespace keyerui
