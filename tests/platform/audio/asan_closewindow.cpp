// Closing the window while the sidetone sounds, built with AddressSanitizer:
// a window with the speaker box "Спікер" over a keyer that keys on
// recording lines and sounds its tone on the sound card (a private null
// sink). The window goes as the main window does, keyer first, then the
// sidetone with its stream, then the box; ticking the box off and on and
// switching the output while the tone sounds replaces the stream under the
// keyer. Any use of a freed stream, generator or sink shows as a sanitizer
// report, which fails the test.

#include "keyer/cwtiming.h"
#include "keyer/keyer.h"
#include "keyer/keyerclock.h"
#include "keyer/keylines.h"
#include "keyer/sidetone.h"
#include "keyer/ui/speaker.h"
#include "platform/audio/nullsink.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The keying equipment of the window, in the order the main window lets it
// go: the keyer (its threads joined) before the sidetone it sounds.
class KeyerWindow : public QWidget {
public:
    KeyerWindow() {
        setAttribute(Qt::WA_DeleteOnClose);
        timing.recomputeFromSpeedText(QStringLiteral("150"), QLocale::c());
        keyer = std::make_unique<keyer::Keyer>(lines, timing, clock);
        keyer->setPttLeadMs(0);
        keyer->setSidetone(&sidetone);
        box = new QCheckBox(QStringLiteral("Спікер"), this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(box);
        keyerui::wireSpeakerBox(box, *keyer, sidetone, nullptr);
    }
    ~KeyerWindow() override {
        keyer.reset();
        sidetone.setDevice(nullptr);
    }

    keyer::CwTiming timing;
    keyer::PreciseClock clock;
    keyer::RecordingLines lines{[this] { return clock.now(); }};
    keyer::ToneSidetone sidetone;
    std::unique_ptr<keyer::Keyer> keyer;
    QCheckBox *box = nullptr;
};

} // namespace

class TestCloseWindow : public QObject {
    Q_OBJECT
    NullSink sink_;
    QString sinkError_;
    bool noServer_ = false;

    // True once the recording holds tone after sample `from`.
    bool soundsAfter(size_t from) {
        const auto &s = sink_.samples();
        return std::any_of(s.begin() + qsizetype(std::min(from, s.size())), s.end(),
                           [](qint16 v) { return v != 0; });
    }
    // A window keying without end, its tone on the sound card.
    QPointer<KeyerWindow> sounding() {
        auto *w = new KeyerWindow;
        w->show();
        w->box->setChecked(true);
        w->keyer->startKeyboard();
        for (const QChar c : QStringLiteral("PARIS PARIS PARIS PARIS PARIS PARIS PARIS"))
            w->keyer->typeAhead(c);
        return w;
    }

private slots:
    void initTestCase() {
        sinkError_ = sink_.start(&noServer_);
        if (noServer_)
            QSKIP("no PulseAudio server here");
        QVERIFY2(sinkError_.isEmpty(), qPrintable(sinkError_));
    }

    void closeWhileSounding() {
        for (int round = 0; round < 3; ++round) {
            const size_t from = sink_.samples().size();
            QPointer<KeyerWindow> w = sounding();
            QTRY_VERIFY2_WITH_TIMEOUT(soundsAfter(from), qPrintable(w->box->toolTip()), 10000);
            w->close();
            QTRY_VERIFY(w.isNull());
        }
    }

    void speakerBoxWhileSounding() {
        QPointer<KeyerWindow> w = sounding();
        for (int round = 0; round < 3; ++round) {
            size_t from = sink_.samples().size();
            QTRY_VERIFY_WITH_TIMEOUT(soundsAfter(from), 10000);
            // Off and on: the stream stays, the tone stops and comes back.
            w->box->setChecked(false);
            w->box->setChecked(true);
            from = sink_.samples().size();
            QTRY_VERIFY_WITH_TIMEOUT(soundsAfter(from), 10000);
            // Another output chosen: the stream is replaced under the keyer
            // (without a PC speaker the sound card again).
            const auto actions = w->box->actions();
            QCOMPARE(actions.size(), 2);
            actions.at(round % 2 == 0 ? 1 : 0)->trigger();
        }
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    void cleanupTestCase() { sink_.stop(); }
};

QTEST_MAIN(TestCloseWindow)
#include "asan_closewindow.moc"
