#include "platform/signalwatch.h"

#include "platform/linerelease.h"

#include <QMetaObject>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array<int, 4> kSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// Bytes in the pipe besides signal numbers.
constexpr unsigned char kStop = 0;
constexpr unsigned char kAnswered = 255;

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignals.size()];

extern "C" void onSignalHandler(int signal) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signal);
    // The write end does not block: a full pipe already holds a signal.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

void put(unsigned char b) {
    while (::write(g_pipe[1], &b, 1) < 0 && errno == EINTR) {
    }
}

// The next byte, waiting at most timeoutMs (-1: for ever); -1 on timeout.
int next(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            wait = int(std::max<qint64>(left.count(), 0));
        }
        pollfd p{g_pipe[0], POLLIN, 0};
        const int rc = ::poll(&p, 1, wait);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return -1;
        unsigned char b = 0;
        const ssize_t n = ::read(g_pipe[0], &b, 1);
        if (n == 1)
            return b;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return kStop; // the pipe is gone: nothing more to watch
    }
}

} // namespace

SignalWatch::SignalWatch(QObject *context, std::function<void(int)> onSignal,
                         std::function<void()> emergency, int graceMs)
    : context_(context), onSignal_(std::move(onSignal)), emergency_(std::move(emergency)),
      graceMs_(graceMs) {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC) != 0) {
        return; // another watch is active, or no pipe: the default handling stays
    }
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    thread_ = std::thread(&SignalWatch::watch, this);
    struct sigaction sa {};
    sa.sa_handler = &onSignalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &sa, &g_previous[i]);
}

SignalWatch::~SignalWatch() {
    if (!thread_.joinable())
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    put(kStop);
    thread_.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalWatch::endNow(int signal) {
    if (emergency_)
        emergency_();
    ::_exit(128 + signal);
}

void SignalWatch::watch() {
    int first = kStop;
    do {
        first = next(-1);
    } while (first == kAnswered);
    if (first == kStop)
        return;
    const bool posted = context_ && QMetaObject::invokeMethod(
                                        context_.data(),
                                        [this, first] {
                                            if (onSignal_)
                                                onSignal_(first);
                                            answered_ = true;
                                            put(kAnswered);
                                        },
                                        Qt::QueuedConnection);
    if (!posted)
        endNow(first);
    // The grace time for the main thread: a second signal or silence ends
    // the process from here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs_);
    while (!answered_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            endNow(first);
        const int b = next(int(left.count()));
        if (b == kStop)
            return;
        if (b > 0 && b != kAnswered)
            endNow(b);
    }
    // Answered: the shutdown is under way; a further signal ends it at once.
    for (;;) {
        const int b = next(-1);
        if (b == kStop)
            return;
        if (b != kAnswered && b > 0)
            endNow(b);
    }
}

} // namespace platform
