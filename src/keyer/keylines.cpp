/*
 * Implements the recording fake: each change takes the one mutex and counts a call for its line.
 * It then either fails from the configured call number on, with a message naming the line, or
 * appends an edge stamped by the injected clock.
 */
#include "keyer/keylines.h"

namespace keyer {

void RecordingLines::failFrom(Line line, int n) {
    std::lock_guard lock(m_);
    failFrom_[int(line)] = n;
}

int RecordingLines::calls(Line line) const {
    std::lock_guard lock(m_);
    return calls_[int(line)];
}

std::vector<LineEdge> RecordingLines::edges() const {
    std::lock_guard lock(m_);
    return edges_;
}

void RecordingLines::clear() {
    std::lock_guard lock(m_);
    edges_.clear();
    calls_[0] = calls_[1] = 0;
}

bool RecordingLines::record(Line line, bool level, QString *error) {
    std::lock_guard lock(m_);
    // The count rises before the failure test, so failed changes count too; with failFrom 3 the
    // first two calls succeed and every later one fails.
    const int n = ++calls_[int(line)];
    if (failFrom_[int(line)] > 0 && n >= failFrom_[int(line)]) {
        if (error)
            *error = line == Line::Ptt ? QStringLiteral("PTT line failed")
                                       : QStringLiteral("CW line failed");
        return false;
    }
    edges_.push_back({now_(), line, level});
    return true;
}

} // namespace keyer
