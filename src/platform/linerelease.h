#pragma once
// The last resort for the transmitter: every open keying port registers
// here how to bring its lines to idle (key up, then PTT down) with plain
// system calls on its own descriptor. When the program must end while its
// window does not answer (see signalwatch.h), the watch thread runs them all
// and the process ends.
//
// Threading contract: add() and remove() are called by the port's owner
// (any thread); releaseAll() from the watch thread. A port removes itself
// before it closes its descriptor: remove() waits for a releaseAll() that
// is running, so a release never touches a closed or reused descriptor.
// The release functions take no lock of the program's own.

#include <QtGlobal>

#include <functional>

namespace platform {

namespace linerelease {

// Brings one port's lines to idle; true when every call held.
using Release = std::function<bool()>;

// Registers a port's release; the id to remove it with.
quint64 add(Release release);
void remove(quint64 id);
// Freezes the lines (see frozen()), then runs every registered release,
// twice: the second pass undoes a key-down that was already under way when
// the lines froze. False when a release of the second pass did not hold,
// or when the registry stays busy for longer than a moment (then nothing is
// run, so the caller can still end the process): the caller warns that the
// transmitter may still be keyed.
bool releaseAll();
// True once releaseAll() has begun: the ports switch no line on any more,
// the process is about to end.
bool frozen();

} // namespace linerelease

} // namespace platform
