#pragma once
// The whole program on a station of fakes: the serial port's DTR and RTS
// (PTT and CW) recorded with the times of a virtual keyer clock, so every
// edge a macro keys can be compared with the ideal schedule. A gate holds
// the keyer before its first element, so a test can read the text it was
// handed before anything is keyed.

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/ui/programentry.h"
#include "app/ui/tfmain.h"
#include "keyer/cwtiming.h"
#include "keyer/fakeclock.h"
#include "keyer/keyer.h"
#include "keyer/morse.h"
#include "keyer/station.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"

#include "mainwindow_shown.h"
#include "stationsettings.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>
#include <thread>

namespace macrotest {

using keyer::Line;
using keyer::LineEdge;
using std::chrono::milliseconds;

// DTR keys PTT and RTS keys CW (the ports dialog's default roles).
class RecordingSerial final : public platform::SerialLines {
public:
    explicit RecordingSerial(FakeClock *clock) : clock_(clock) {}
    bool open(QString *) override { return opened_ = true; }
    void close() override { opened_ = false; }
    bool isOpen() const override { return opened_; }
    bool setDtr(bool on, QString *e) override { return record(Line::Ptt, on, e); }
    bool setRts(bool on, QString *e) override { return record(Line::Cw, on, e); }

    std::vector<LineEdge> edges() const {
        std::lock_guard lock(m_);
        return edges_;
    }
    void clear() {
        std::lock_guard lock(m_);
        edges_.clear();
    }
    // CW changes fail from now on (a pulled adapter); PTT still follows.
    void failCw(bool on) { failCw_ = on; }
    void failPtt(bool on) { failPtt_ = on; }

private:
    bool record(Line line, bool level, QString *e) {
        if ((line == Line::Cw && failCw_) || (line == Line::Ptt && failPtt_)) {
            *e = QStringLiteral("the adapter is gone");
            return false;
        }
        std::lock_guard lock(m_);
        // Only changes: the port brings its lines to rest now and then.
        bool last = false;
        for (auto it = edges_.rbegin(); it != edges_.rend(); ++it)
            if (it->line == line) {
                last = it->level;
                break;
            }
        if (level != last)
            edges_.push_back({clock_->now(), line, level});
        return true;
    }
    FakeClock *clock_;
    std::atomic<bool> opened_{false};
    std::atomic<bool> failCw_{false};
    std::atomic<bool> failPtt_{false};
    mutable std::mutex m_;
    std::vector<LineEdge> edges_;
};

inline QStringList edgesText(const std::vector<LineEdge> &edges) {
    // Times from the first edge on, so transmissions compare wherever the
    // virtual clock stood.
    QStringList out;
    const auto t0 = edges.empty() ? keyer::Nanos(0) : edges.front().time;
    for (const auto &e : edges)
        out << QStringLiteral("%1 %2 %3")
                   .arg(std::chrono::duration_cast<milliseconds>(e.time - t0).count())
                   .arg(e.line == Line::Ptt ? "PTT" : "CW")
                   .arg(e.level ? "on" : "off");
    return out;
}

// The ideal schedule of one transmission of `texts` (sent back to back) at
// the speed text, PTT leading by `leadMs`: each element down for its time,
// up for the element gap, then the letter gap; ">" and "<" change the speed.
inline std::vector<LineEdge> schedule(const QStringList &texts, const QString &speed, int leadMs,
                                      bool marks = true) {
    keyer::CwTiming t;
    t.recomputeFromSpeedText(speed, QLocale::c());
    std::vector<LineEdge> e;
    keyer::Nanos at{0};
    e.push_back({at, Line::Ptt, true});
    at += milliseconds(leadMs);
    for (const QString &text : texts)
        for (const QChar ch : text) {
            if (marks && t.applySpeedMark(ch))
                continue;
            const keyer::CwTimes ct = t.times();
            for (const char p : keyer::MorseCode(ch)) {
                e.push_back({at, Line::Cw, true});
                at += milliseconds(p == '.' ? ct.dot : ct.dash);
                e.push_back({at, Line::Cw, false});
                at += milliseconds(ct.elementGap);
            }
            at += milliseconds(ct.letterGap);
        }
    e.push_back({at, Line::Ptt, false});
    return e;
}

class Fixture {
public:
    std::unique_ptr<QTemporaryDir> tmp;
    TFMain *w = nullptr;
    FakeClock *clock = nullptr;
    RecordingSerial *serial = nullptr;
    std::unique_ptr<QSignalSpy> finished;
    std::atomic<bool> gateOpen{true};
    static constexpr int kLeadMs = 300;

    QString dir() const { return tmp->path() + QStringLiteral("/contest"); }
    QString ini() const { return tmp->path() + QStringLiteral("/settings.conf"); }

    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir());
        platform::MessageBoxes::setTestMode(true);
        platform::MessageBoxes::clearShown();
        platform::SettingsRegistry reg(ini());
        app::MainSettings s = apptest::ownStationSettings();
        s.cwSpeed = QStringLiteral("150");
        s.terminal.clear();
        app::writeFirstRunSettings(reg, s);
        reg.openKey(platform::SettingsRegistry::Key::Ports);
        reg.writeBool(platform::SettingsRegistry::Key::Ports, QStringLiteral("COM"), true);
        reg.writeInteger(platform::SettingsRegistry::Key::Ports, QStringLiteral("PTTDelay"),
                         kLeadMs);
        reg.sync();
    }

    // Settings a test writes before the program starts.
    void withSettings(const std::function<void(platform::SettingsRegistry &)> &f) {
        platform::SettingsRegistry reg(ini());
        f(reg);
        reg.sync();
    }

    void start() {
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(ini()));
        auto &u = app::mainUnit();
        auto c = std::make_unique<FakeClock>();
        clock = c.get();
        auto s = std::make_unique<RecordingSerial>(clock);
        serial = s.get();
        u.Station.reset();
        u.Station = std::make_unique<keyer::Station>(u.CwTiming, u.SettingsRegistry.get(),
                                                     std::move(s), std::move(c));
        clock->setHook([this](keyer::Nanos) {
            while (!gateOpen)
                std::this_thread::sleep_for(milliseconds(1));
        });
        CreateWindows();
        w = FMain.data();
        finished = std::make_unique<QSignalSpy>(keyer(), &keyer::Keyer::keyerFinished);
        apptest::showMainWindow(w);
        serial->clear();
    }

    void stop() {
        gateOpen = true;
        finished.reset();
        DestroyWindows();
        w = nullptr;
        app::MainUnitExit();
        tmp.reset();
    }

    keyer::Keyer *keyer() const { return &keyer::Station::instance()->keyer(); }

    // Holds the keyer in its PTT lead until open() is called.
    void hold() { gateOpen = false; }
    void open() { gateOpen = true; }

    // PTT has gone on for the held transmission.
    bool pttOn() const {
        return QTest::qWaitFor([this] {
            const auto e = serial->edges();
            return !e.empty() && e.back().line == Line::Ptt && e.back().level;
        });
    }

    // Every keyer has finished and `count` transmissions have ended.
    bool waitIdle(int count = 1) const {
        return QTest::qWaitFor([&] { return finished->count() >= count && keyer()->allIdle(); },
                               10000);
    }

    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    }
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static QString focusName() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
};

} // namespace macrotest
