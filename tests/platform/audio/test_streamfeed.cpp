// The sidetone's feed against a simulated sound server: a device with a
// clock of its own that reads the stream in blocks, a server that asks for
// samples in blocks and answers where its device plays, and the ways they
// go wrong: a device that stands still (and does not catch up), a server
// held up whose sink then catches up (reading the stalled stretch at once,
// past what was written), a feeding thread held up, a server late to ask
// for samples (its read runs on past the write), a device clock 200 ppm off.
// The feeding thread keeps the real one's rhythm: a top-up every 4 ms, or,
// while the tone is silent, rests that a key change or the server's request
// for samples ends. The real generator renders the tone; what the device
// plays is kept by its time, so every element's delay and length is
// measured exactly.

#include "platform/audio/streamfeed.h"

#include "platform/audio/toneshape.h"

#include <QtTest>

#include <cmath>
#include <deque>
#include <optional>

using platform::StreamFeed;
using platform::ToneGenerator;
using Nanos = std::chrono::nanoseconds;

namespace {

constexpr int kRate = 48000;
constexpr qint64 kDepth = 2880; // 60 ms, as a PulseAudio server gives for 80 asked
constexpr qint64 kBlock = 960;  // the server asks, and its sink reads, 20 ms at a time
constexpr double kTickMs = 0.25;
constexpr double kFeedMs = 4;

Nanos at(double ms) {
    return Nanos(qint64(std::llround(ms * 1e6)));
}

// The delay every element must keep: the depth and the generator's guard.
constexpr double kDelayMs = (kDepth * 1000.0 / kRate) + ToneGenerator::kGuardMs;

// A stretch of simulated time, [from, to) in ms.
struct Span {
    double from = 0, to = 0;
    bool contains(double t) const { return t >= from && t < to; }
};

struct Trouble {
    std::optional<Span> standStill; // the device stands still
    std::optional<Span> serverHeld; // the server stops; its sink catches up after
    double catchUpMs = 15;          // after the held server answers again
    std::optional<Span> feederHeld; // the feeding thread is held up
    double lateEveryMs = 0;         // the server asks for nothing ...
    double lateForMs = 0;           // ... for this long in every such period
    double ppm = 0;                 // the device's clock against the monotonic one
    double holdsMs = 0;             // what the sink holds ahead beyond a block
};

struct Element {
    double on, off; // ms
};

class Simulation {
public:
    explicit Simulation(const Trouble &t) : t_(t), feed_(gen_) {}

    // Runs until `endMs`, keying `elements`.
    void run(const std::vector<Element> &elements, double endMs) {
        std::vector<std::pair<double, bool>> edges;
        for (const Element &e : elements) {
            edges.push_back({e.on, true});
            edges.push_back({e.off, false});
        }
        size_t nextEdge = 0;
        double nextFeed = 0;
        for (double now = 0; now < endMs; now += kTickMs) {
            // The keyer: each edge at its own time, as the monotonic clock says.
            while (nextEdge < edges.size() && edges[nextEdge].first <= now) {
                gen_.key(edges[nextEdge].second, 800, at(edges[nextEdge].first));
                ++nextEdge;
            }
            device(now);
            server(now);
            const bool held = t_.feederHeld && t_.feederHeld->contains(now);
            // As the feeding thread: a rest ends when a key change (or a
            // reading) calls for quick top-ups, or at the server's request
            // once half of it has passed.
            if (resting_ && !held &&
                (feed_.restInterval().count() == 0 ||
                 (requested_ && now - restFrom_ >= restMs_ / 2)))
                nextFeed = now;
            if (now >= nextFeed && held) {
                nextFeed += kFeedMs;
            } else if (now >= nextFeed) {
                topUp(now);
                requested_ = false;
                restMs_ = std::chrono::duration<double, std::milli>(feed_.restInterval()).count();
                resting_ = restMs_ > kFeedMs;
                restFrom_ = now;
                nextFeed = resting_ ? now + restMs_ : std::max(nextFeed + kFeedMs, now);
                restedMs_ += resting_ ? restMs_ : 0;
            }
        }
    }

    // The device's time at which stream sample `q` played (ms).
    double playedAt(qint64 q) const {
        auto it = std::lower_bound(track_.begin(), track_.end(), double(q),
                                   [](const auto &p, double v) { return p.second < v; });
        if (it == track_.end())
            return 1e12;
        if (it == track_.begin())
            return it->first;
        const auto &[t1, p1] = *it;
        const auto &[t0, p0] = *(it - 1);
        return p1 == p0 ? t1 : t0 + (t1 - t0) * (double(q) - p0) / (p1 - p0);
    }
    const std::vector<float> &played() const { return out_; }

    // The furthest from its place (ms) that a sample written at or after
    // `fromMs` played; one that lands behind the server's read is not played.
    double furthestOff(double fromMs) const {
        double worst = 0;
        for (size_t q = 0; q < heard_.size(); ++q) {
            const double t = playedAt(qint64(q));
            if (heard_[q] && meant_[q].first >= fromMs && t < track_.back().first)
                worst = std::max(worst, std::abs(t - meant_[q].second - kDelayMs));
        }
        return worst;
    }
    const StreamFeed &feed() const { return feed_; }
    int underruns() const { return underruns_; }
    double restedMs() const { return restedMs_; }
    int rampSamples() const { return gen_.rampSamples(); }

private:
    bool serverHeld(double now) const { return t_.serverHeld && t_.serverHeld->contains(now); }
    bool standing(double now) const { return t_.standStill && t_.standStill->contains(now); }
    bool catchingUp(double now) const {
        return t_.serverHeld && now >= t_.serverHeld->to && now < t_.serverHeld->to + t_.catchUpMs;
    }

    // The device plays on with its clock; the sink reads a block whenever
    // it has played all it read. Held, the sink reads nothing, and reads
    // the whole stretch as it catches up.
    void device(double now) {
        if (!started_)
            return;
        if (!standing(now))
            pos_ += kRate * kTickMs / 1000 * (1 + t_.ppm * 1e-6);
        track_.push_back({now, pos_});
        if (serverHeld(now))
            return;
        // Waking, the sink first takes the one block it was due when it
        // stopped, and only a moment later the whole stretch.
        const bool waking = catchingUp(now);
        if (waking && woke_)
            return;
        woke_ |= waking;
        while (pos_ + t_.holdsMs * kRate / 1000 >= double(read_)) {
            bool dry = false;
            for (qint64 q = read_; q < read_ + kBlock; ++q) {
                dry |= q >= qint64(data_.size());
                out_.push_back(q < qint64(data_.size()) ? data_[size_t(q)] : 0.0f);
                heard_.push_back(q < qint64(data_.size()));
            }
            underruns_ += dry;
            read_ += kBlock;
            missing_ += kBlock;
            if (waking)
                break;
        }
    }

    // Asks for what its sink took, a block at least; answers a question
    // about the play position (none while it stands still: not playing).
    void server(double now) {
        if (serverHeld(now) || !started_)
            return;
        // A late server asks for what its sink took that long after.
        const bool late =
            t_.lateEveryMs > 0 && std::fmod(now, t_.lateEveryMs) >= t_.lateEveryMs - t_.lateForMs;
        if (missing_ >= kBlock) {
            const double when =
                std::max(late ? now + t_.lateForMs : now, asks_.empty() ? now : asks_.back().first);
            asks_.push_back({when, missing_});
            missing_ = 0;
        }
        while (!asks_.empty() && asks_.front().first <= now) {
            room_ += asks_.front().second;
            asks_.pop_front();
            requested_ = true;
        }
        if (asked_ && !standing(now)) {
            // Right after a stall the server answers before its sink has
            // caught up: the read is where it stopped.
            const qint64 lead = std::max<qint64>(0, read_ - qint64(pos_));
            feed_.played(read_ - lead, lead, at(askedAt_), at(now + kTickMs));
            asked_ = false;
        } else if (asked_ && standing(now)) {
            asked_ = false;
        }
    }

    void topUp(double now) {
        qint64 n = 0;
        if (!started_) {
            started_ = true;
            room_ = kDepth;
            n = feed_.start(at(now), room_);
        } else {
            n = feed_.topUp(at(now), room_);
        }
        QVERIFY(n <= room_);
        // The time each sample stands for: the oldest of those due first.
        const qint64 due = gen_.due(at(now));
        for (qint64 j = 0; j < n; ++j)
            meant_.push_back({now, now - ToneGenerator::kGuardMs - double(due - j) * 1000 / kRate});
        const size_t from = data_.size();
        data_.resize(from + size_t(n));
        gen_.render(data_.data() + from, n);
        room_ -= n;
        if (!asked_ && feed_.wantsReading(at(now), at(askedAt_))) {
            asked_ = true;
            askedAt_ = now;
        }
    }

    Trouble t_;
    ToneGenerator gen_{kRate};
    StreamFeed feed_;
    bool started_ = false;
    double pos_ = 0;                             // the sample the device plays
    qint64 read_ = 0;                            // the server's read index
    qint64 missing_ = 0;                         // taken by the sink, not yet asked for
    qint64 room_ = 0;                            // asked for, not yet written
    std::deque<std::pair<double, qint64>> asks_; // (ms, samples) on their way
    bool woke_ = false;
    std::vector<float> data_;                      // written, by stream index
    std::vector<float> out_;                       // read by the sink, by stream index
    std::vector<bool> heard_;                      // read when it had been written
    std::vector<std::pair<double, double>> meant_; // (written, stands for) in ms
    std::vector<std::pair<double, double>> track_; // (ms, device position)
    bool asked_ = false;
    double askedAt_ = -1000;
    int underruns_ = 0;
    bool requested_ = false; // room came since the last top-up
    bool resting_ = false;
    double restFrom_ = 0, restMs_ = 0;
    double restedMs_ = 0; // the rests begun, in all
};

// Keying at 150 characters per minute, "PARIS " over and over from
// `fromMs` to `toMs`: dots and dashes with their gaps.
std::vector<Element> paris(double fromMs, double toMs) {
    const char *text = ".--. .- .-. .. ... ";
    std::vector<Element> out;
    double t = fromMs;
    for (;;) {
        for (const char *c = text; *c; ++c) {
            if (*c == ' ') {
                t += 100; // letter gap after the element gap
                continue;
            }
            const double len = *c == '.' ? 33 : 116;
            if (t + len >= toMs)
                return out;
            out.push_back({t, t + len});
            t += len + 33;
        }
        t += 100; // word gap
    }
}

// Empty when every element keyed in one of `checked` sounds once, whole,
// at the delay within `tolMs`; else what is wrong.
QString checkElements(const Simulation &sim, const std::vector<Element> &elements,
                      const std::function<bool(const Element &)> &checked, double tolMs,
                      double delayMs = kDelayMs) {
    const auto b = toneshape::bursts(sim.played());
    const double period = 1000.0 / 800;
    int n = 0;
    for (const Element &e : elements) {
        if (!checked(e))
            continue;
        ++n;
        // The bursts that sound while it should.
        std::vector<toneshape::Burst> heard;
        for (const toneshape::Burst &x : b)
            if (sim.playedAt(x.last) > e.on + delayMs - 10 &&
                sim.playedAt(x.first) < e.off + delayMs + 10)
                heard.push_back(x);
        const QString what = QStringLiteral("element keyed %1..%2 ms: ").arg(e.on).arg(e.off);
        if (heard.size() != 1)
            return what + QStringLiteral("%1 bursts").arg(heard.size());
        // The first sample of a rise is silent; the tone is keyed from the
        // sample before the first sounding one.
        const double down = sim.playedAt(heard[0].first - 1);
        const double length =
            (heard[0].last - heard[0].first + 2 - sim.rampSamples()) * 1000.0 / kRate;
        if (std::abs(down - e.on - delayMs) > tolMs)
            return what + QStringLiteral("delay %1 ms").arg(down - e.on);
        if (std::abs(length - (e.off - e.on)) > period)
            return what + QStringLiteral("sounded %1 ms").arg(length);
    }
    if (n == 0)
        return QStringLiteral("no element checked");
    return {};
}

} // namespace

class TestStreamFeed : public QObject {
    Q_OBJECT
private slots:
    // Keyed through a stall of the device, of the server or of the feeding
    // thread: the elements keyed after it sound at the depth's delay and
    // whole, and an element held down across it sounds on after it and
    // ends in its place. What the device made late is dropped; a server
    // that catches up, or a feeding thread held up, loses no place on the
    // timeline, so nothing is dropped by the feed.
    void stall_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("stallMs");
        QTest::addColumn<bool>("dropsTheStall");
        for (const double ms : {100.0, 1000.0, 3000.0, 10000.0}) {
            QTest::addRow("device stands still %g s", ms / 1000) << "device" << ms << true;
            QTest::addRow("server held %g s, its sink catches up", ms / 1000)
                << "server" << ms << false;
        }
        for (const double ms : {100.0, 1000.0})
            QTest::addRow("feeding thread held %g s", ms / 1000) << "feeder" << ms << false;
    }
    void stall() {
        QFETCH(QString, kind);
        QFETCH(double, stallMs);
        QFETCH(bool, dropsTheStall);
        const Span stall{2000, 2000 + stallMs};
        Trouble t;
        (kind == "device" ? t.standStill : kind == "server" ? t.serverHeld : t.feederHeld) = stall;
        // Keying before, a long element held down across the stall's end,
        // keying after.
        auto elements = paris(300, stall.from - 100);
        const Element held{stall.from - 50, stall.to + 300};
        elements.push_back(held);
        const auto after = paris(held.off + 133, held.off + 4000);
        elements.insert(elements.end(), after.begin(), after.end());
        Simulation sim(t);
        sim.run(elements, held.off + 4500);

        const QString before = checkElements(
            sim, elements, [&](const Element &e) { return e.off < stall.from - 100; }, 0.1);
        QVERIFY2(before.isEmpty(), qPrintable(before));
        const QString later = checkElements(
            sim, elements, [&](const Element &e) { return e.on > held.off; }, 2);
        QVERIFY2(later.isEmpty(), qPrintable(later));

        // The held element sounds after the stall and ends in its place.
        const auto b = toneshape::bursts(sim.played());
        const auto tail = std::find_if(b.begin(), b.end(), [&](const toneshape::Burst &x) {
            return sim.playedAt(x.last) > stall.to + kDelayMs;
        });
        QVERIFY(tail != b.end());
        QVERIFY2(sim.playedAt(tail->first) < stall.to + kDelayMs + 30,
                 qPrintable(QString::number(sim.playedAt(tail->first))));
        const double end = sim.playedAt(tail->last);
        QVERIFY2(std::abs(end - held.off - kDelayMs - 4) < 2, qPrintable(QString::number(end)));

        // Nothing written after the stall plays late (what the buffer held
        // when the device stopped does).
        QVERIFY2(sim.furthestOff(stall.to) < 2,
                 qPrintable(QString::number(sim.furthestOff(stall.to))));
        const double droppedMs = sim.feed().dropped() * 1000.0 / kRate;
        if (dropsTheStall)
            QVERIFY2(std::abs(droppedMs - stallMs) < 5, qPrintable(QString::number(droppedMs)));
        else
            QCOMPARE(droppedMs, 0.0);
    }

    // Keying after ten seconds of silence, which the feeding thread spends
    // resting between top-ups: the buffer never runs dry meanwhile, and
    // the elements keyed after it sound whole at the depth's delay, also
    // when the device stood still amid the silence (what it made late is
    // dropped), when the server was held and its sink caught up (the only
    // underruns), and when the device's clock ran off all along.
    void afterLongSilence_data() {
        QTest::addColumn<bool>("standStill");
        QTest::addColumn<bool>("serverHeld");
        QTest::addColumn<double>("ppm");
        QTest::addColumn<double>("tolMs");
        QTest::newRow("silence") << false << false << 0.0 << 0.1;
        QTest::newRow("device stands still 3 s amid it") << true << false << 0.0 << 2.0;
        QTest::newRow("server held 3 s amid it") << false << true << 0.0 << 2.0;
        QTest::newRow("device clock 200 ppm fast") << false << false << 200.0 << 3.0;
        QTest::newRow("device clock 200 ppm slow") << false << false << -200.0 << 3.0;
    }
    void afterLongSilence() {
        QFETCH(bool, standStill);
        QFETCH(bool, serverHeld);
        QFETCH(double, ppm);
        QFETCH(double, tolMs);
        const Span silence{2000, 12000};
        const Span stall{4000, 7000};
        Trouble t;
        if (standStill)
            t.standStill = stall;
        if (serverHeld)
            t.serverHeld = stall;
        t.ppm = ppm;
        auto elements = paris(300, silence.from);
        const auto after = paris(silence.to, silence.to + 3000);
        elements.insert(elements.end(), after.begin(), after.end());
        Simulation sim(t);
        sim.run(elements, silence.to + 3500);

        QVERIFY2(sim.restedMs() > 5000, qPrintable(QString::number(sim.restedMs())));
        const QString fault = checkElements(
            sim, elements, [&](const Element &e) { return e.on >= silence.to; }, tolMs);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(sim.furthestOff(stall.to) < tolMs,
                 qPrintable(QString::number(sim.furthestOff(stall.to))));
        if (!serverHeld)
            QCOMPARE(sim.underruns(), 0);
        const double droppedMs = sim.feed().dropped() * 1000.0 / kRate;
        QVERIFY2(std::abs(droppedMs - (standStill ? stall.to - stall.from : 0)) < 5,
                 qPrintable(QString::number(droppedMs)));
    }

    // A device whose clock runs 200 ppm off, keyed without a pause for two
    // minutes: the delay is pulled back in small steps between elements,
    // never changing one, and stays within a few ms of the depth.
    void clockDrift_data() {
        QTest::addColumn<double>("ppm");
        QTest::newRow("200 ppm fast") << 200.0;
        QTest::newRow("200 ppm slow") << -200.0;
    }
    void clockDrift() {
        QFETCH(double, ppm);
        Trouble t;
        t.ppm = ppm;
        const auto elements = paris(300, 120000);
        Simulation sim(t);
        sim.run(elements, 120500);
        const QString fault = checkElements(
            sim, elements, [](const Element &) { return true; }, 3);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(sim.furthestOff(0) < 3, qPrintable(QString::number(sim.furthestOff(0))));
        QCOMPARE(sim.feed().dropped(), qint64(0));
    }

    // A sink that holds more ahead of its device than the buffer's depth
    // allows for: the delay grows to what it holds, and its reads always
    // find samples, so the tone is whole and keeps one delay. Also after a
    // device that stood still for less than that delay: the lateness it
    // left is more than the samples due by then, so the mapping is moved
    // earlier by the rest, and the elements keyed after it sound at the
    // delay they had before, whole.
    void sinkHoldsMoreThanTheDepth_data() {
        QTest::addColumn<double>("stillMs"); // the device stands still at 6 s
        QTest::newRow("steady") << 0.0;
        QTest::newRow("device stands still 25 ms") << 25.0;
        QTest::newRow("device stands still 30 ms") << 30.0;
    }
    void sinkHoldsMoreThanTheDepth() {
        QFETCH(double, stillMs);
        Trouble t;
        t.holdsMs = 45;
        const Span still{6000, 6000 + stillMs};
        if (stillMs > 0)
            t.standStill = still;
        const auto elements = paris(300, 12000);
        Simulation sim(t);
        sim.run(elements, 12500);
        // The sink holds between 45 and 65 ms; the delay is what it was seen
        // to hold, the margin and the guard, the same for every element.
        const Element &first = *std::find_if(elements.begin(), elements.end(),
                                             [](const Element &e) { return e.on > 4000; });
        const auto b = toneshape::bursts(sim.played());
        const auto heard = std::find_if(b.begin(), b.end(), [&](const toneshape::Burst &x) {
            return sim.playedAt(x.first) > first.on;
        });
        QVERIFY(heard != b.end());
        const double delayMs = sim.playedAt(heard->first - 1) - first.on;
        const double least = t.holdsMs + StreamFeed::kLeadMarginMs + ToneGenerator::kGuardMs;
        QVERIFY2(delayMs >= least && delayMs <= least + kBlock * 1000.0 / kRate + 1,
                 qPrintable(QString::number(delayMs)));
        const QString fault = checkElements(
            sim, elements,
            [&](const Element &e) { return e.on > 4000 && (stillMs == 0 || e.off < still.from); },
            1, delayMs);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(sim.underruns() <= 2, qPrintable(QString::number(sim.underruns())));
        if (stillMs > 0) {
            const QString later = checkElements(
                sim, elements, [&](const Element &e) { return e.on > still.to + 200; }, 5, delayMs);
            QVERIFY2(later.isEmpty(), qPrintable(later));
        }
    }

    // A server that now and then asks for nothing for longer than the
    // buffer lasts: its read runs on past the write, and the tone keyed
    // meanwhile is lost. The stream keeps its place: the tone keyed after
    // each such stretch is whole and at the depth's delay, not chopped by
    // underruns that follow from a buffer that shrank.
    void serverLateToAsk() {
        Trouble t;
        t.lateEveryMs = 1500;
        t.lateForMs = 90;
        const auto elements = paris(300, 20000);
        Simulation sim(t);
        sim.run(elements, 20500);
        QVERIFY(sim.underruns() >= 10);
        const auto quiet = [&](const Element &e) {
            // Keyed and sounded well clear of a stretch without requests.
            const double on = std::fmod(e.on, t.lateEveryMs);
            return on > 150 && on + (e.off - e.on) < t.lateEveryMs - t.lateForMs - 100;
        };
        const QString fault = checkElements(sim, elements, quiet, 0.1);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(sim.furthestOff(0) < 0.5, qPrintable(QString::number(sim.furthestOff(0))));
        QCOMPARE(sim.feed().dropped(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestStreamFeed)
#include "test_streamfeed.moc"
