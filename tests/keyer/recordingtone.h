#pragma once
// A tone output for tests: records every switch with the time of the
// given clock.

#include "platform/tone.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

struct ToneEvent {
    std::chrono::nanoseconds time;
    bool on;
    int hz;
};

class RecordingTone final : public platform::ToneDevice {
public:
    using NowFn = std::function<std::chrono::nanoseconds()>;
    explicit RecordingTone(NowFn now) : now_(std::move(now)) {}

    void toneOn(int hz) override { add(true, hz); }
    void toneOff() override { add(false, 0); }

    std::vector<ToneEvent> events() const {
        std::lock_guard lock(m_);
        return events_;
    }

    // Tones as "hz:ms" and the silences between them as "-ms", up to `end`
    // (a repeated switch of the same kind continues what sounds).
    QStringList trace(std::chrono::nanoseconds end) const {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        QStringList out;
        std::chrono::nanoseconds last{0};
        bool sounding = false;
        int hz = 0;
        for (const ToneEvent &e : events()) {
            if (e.on == sounding)
                continue;
            const auto ms = duration_cast<milliseconds>(e.time - last).count();
            if (sounding)
                out << QStringLiteral("%1:%2").arg(hz).arg(ms);
            else if (ms > 0)
                out << QStringLiteral("-%1").arg(ms);
            sounding = e.on;
            hz = e.hz;
            last = e.time;
        }
        const auto ms = duration_cast<milliseconds>(end - last).count();
        if (sounding)
            out << QStringLiteral("%1:%2...").arg(hz).arg(ms);
        else if (ms > 0)
            out << QStringLiteral("-%1").arg(ms);
        return out;
    }

private:
    void add(bool on, int hz) {
        std::lock_guard lock(m_);
        events_.push_back({now_(), on, hz});
    }
    NowFn now_;
    mutable std::mutex m_;
    std::vector<ToneEvent> events_;
};
