#include "keyer/ui/speaker.h"

#include "keyer/priority.h"
#include "keyer/realtimekit.h"
#include "keyer/station.h"
#include "platform/audio/audiotone.h"
#include "platform/pcspeaker.h"
#include "platform/settings.h"
#include "platform/ui/storedswitch.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QPointer>

namespace keyerui {

namespace {
using Key = platform::SettingsRegistry::Key;
const QString kValue = QStringLiteral("SidetoneOutput");
const QString kPcSpeaker = QStringLiteral("pcspkr");
const QString kAudio = QStringLiteral("audio");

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
        // The stream's feeding thread asks for real-time scheduling as the
        // keyer threads do (at their default item), so a loaded machine
        // does not starve the buffer. It asks once, while the output opens.
        keyer::RealtimeKit realtimeKit;
        keyer::KeyerScheduler scheduler(&realtimeKit);
        keyer::SchedulingReport got;
        auto audio = std::make_unique<platform::AudioTone>(
            [&] { got = scheduler.apply(keyer::kDefaultKeyerPriority); });
        status += QStringLiteral("Самоконтроль: ") + audio->status();
        if (audio->running())
            status += QStringLiteral("; потік звуку: ") + got.describe();
        tone_.setDevice(std::move(audio));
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
