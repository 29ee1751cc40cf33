#pragma once
// The two outputs a transmitter is wired to: PTT (transmit on) and CW (key
// down), as the keyer sees them.
//
// Threading contract: one KeyLines object is owned by the keyer facade's
// owner and outlives the facade. setPtt, setCw and releaseKept are called
// from keyer threads (the facade's release retrier among them) and from the
// main thread; implementations serialise them themselves. A false result
// means the line could not be set (an unplugged adapter, a port error); the
// error text says why.

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace keyer {

class KeyLines {
public:
    virtual ~KeyLines() = default;
    // The lines in use only: a port given up is never touched here.
    virtual bool setPtt(bool on, QString *error) = 0;
    virtual bool setCw(bool down, QString *error) = 0;
    // Brings the ports given up while their release was owed (kept for it)
    // to rest, each key up first: true when none is kept any more. What
    // these ports do never changes what setPtt and setCw report, so only a
    // caller outside every transmission tries them.
    virtual bool releaseKept(QString *error) {
        (void)error;
        return true;
    }
};

enum class Line { Ptt, Cw };

// Whether a line's release (key up, PTT down) is still owed after a change
// of it: a release that failed is owed until a release of the line holds. A
// switch-on leaves it as it was, whether it held or not: its own release
// follows, and keying the line anew does not release a port that failed
// (one given up for another is still held until its release holds).
inline bool releaseOwedAfter(bool owedBefore, bool on, bool ok) {
    return on ? owedBefore : !ok;
}

// One line change as the recording fake saw it.
struct LineEdge {
    std::chrono::nanoseconds time; // on the clock given to the recorder
    Line line;
    bool level;
    friend bool operator==(const LineEdge &, const LineEdge &) = default;
};

// A KeyLines fake for tests and the benchmark: stores every change with the
// time of the given clock function. It can be told to fail from the n-th
// change of a line on (a pulled adapter).
class RecordingLines final : public KeyLines {
public:
    using NowFn = std::function<std::chrono::nanoseconds()>;
    explicit RecordingLines(NowFn now) : now_(std::move(now)) {}

    bool setPtt(bool on, QString *error) override { return record(Line::Ptt, on, error); }
    bool setCw(bool down, QString *error) override { return record(Line::Cw, down, error); }

    // Changes of `line` fail from its n-th call on (1-based); 0 never fails.
    void failFrom(Line line, int n);
    // The changes of `line` asked for since the last clear(), failed ones too.
    int calls(Line line) const;
    std::vector<LineEdge> edges() const;
    void clear();

private:
    bool record(Line line, bool level, QString *error);

    NowFn now_;
    mutable std::mutex m_;
    std::vector<LineEdge> edges_;
    int calls_[2] = {0, 0};
    int failFrom_[2] = {0, 0};
};

} // namespace keyer
