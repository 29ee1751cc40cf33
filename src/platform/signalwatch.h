#pragma once
// The end of the program by a signal: SIGTERM, SIGINT, SIGHUP and SIGQUIT
// (a logout, `kill`, Ctrl+C or Ctrl+\ in a terminal) end it like its own
// close, with the transmitter released first.
//
// The signal handler only writes the signal's number into a pipe (write is
// safe in a handler). A watch thread reads it and hands the first signal to
// the main thread's event loop, where `onSignal` releases the lines and
// starts the normal shutdown. The release must not depend on a window that
// is busy: when the main thread has not taken the signal within the grace
// time, or a second signal comes, the watch thread calls `emergency` itself
// (which releases the lines with plain system calls, see linerelease.h) and
// ends the process at once with 128 + the signal's number.
//
// Threading contract: made and destroyed on the main thread, one at a time.
// `onSignal` runs on the thread of `context`; `emergency` on the watch
// thread. The destructor puts the previous handlers back and joins the
// watch thread.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <thread>

namespace platform {

class SignalWatch {
public:
    static constexpr int kDefaultGraceMs = 1000;

    SignalWatch(QObject *context, std::function<void(int signal)> onSignal,
                std::function<void()> emergency, int graceMs = kDefaultGraceMs);
    ~SignalWatch();
    SignalWatch(const SignalWatch &) = delete;
    SignalWatch &operator=(const SignalWatch &) = delete;

    bool active() const { return thread_.joinable(); }

private:
    void watch();
    [[noreturn]] void endNow(int signal);

    QPointer<QObject> context_;
    std::function<void(int)> onSignal_;
    std::function<void()> emergency_;
    int graceMs_;
    std::atomic<bool> answered_{false};
    std::thread thread_;
};

} // namespace platform
