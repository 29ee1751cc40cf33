#pragma once
// A sound server of the test's own: a PulseAudio daemon with one null sink
// ("quilltest", 48 kHz mono 16-bit, so a stream of that format reaches it
// unchanged) and a recording of that sink's monitor. Its socket, runtime and
// state folders, the cookie and the client set-up of this process all lie in
// a private temporary folder, and it autospawns nothing, so copies of the
// suite run side by side never meet each other's server, and the user's home
// is never written.
//
// Start it before the first stream opens (a stream connects to the server
// PULSE_SERVER names as it opens). It may be stopped and started again
// (a desktop's sound restart) and held up for a while (a stalled server).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <thread>
#include <vector>

class NullSink {
public:
    static constexpr int kRate = 48000;
    // The real-time priority of the server and the recorder: above the
    // priorities the keyer threads ask for (up to FIFO 10), which other
    // tests run on the same machine busy-wait at, and above what the tests
    // give the stream (kClientPriority).
    static constexpr int kPriority = 30;
    static constexpr int kClientPriority = 20;

    NullSink() = default;
    NullSink(const NullSink &) = delete;
    NullSink &operator=(const NullSink &) = delete;
    ~NullSink() { stop(); }

    // Empty when the server runs and records; else why not. `skip` is set
    // when the machine has no PulseAudio at all. Without `record`, nothing
    // reads the sink's monitor (the server's own work is then the stream's).
    QString start(bool *skip = nullptr, bool record = true) {
        const QString server = QStandardPaths::findExecutable("pulseaudio");
        const QString recorder = QStandardPaths::findExecutable("parecord");
        if (skip)
            *skip = server.isEmpty() || recorder.isEmpty();
        if (server.isEmpty() || recorder.isEmpty())
            return QStringLiteral("no PulseAudio server here");
        if (!dir_.isValid())
            return QStringLiteral("no temporary folder");
        const QString socket = dir_.filePath("native");
        QFile::remove(socket); // a server stopped before may leave it
        const QString clientConf = dir_.filePath("client.conf");
        {
            QFile f(clientConf);
            if (!f.open(QIODevice::WriteOnly) || f.write("autospawn = no\n") < 0)
                return QStringLiteral("cannot write ") + clientConf;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const std::pair<const char *, QString> own[] = {
            {"HOME", dir_.path()},
            {"XDG_RUNTIME_DIR", dir_.path()},
            {"XDG_CONFIG_HOME", dir_.filePath("config")},
            {"XDG_STATE_HOME", dir_.filePath("state")},
            {"PULSE_RUNTIME_PATH", dir_.filePath("runtime")},
            {"PULSE_STATE_PATH", dir_.filePath("state")},
            {"PULSE_CLIENTCONFIG", clientConf},
            // A client makes its cookie where none is found: here, never in
            // the user's home.
            {"PULSE_COOKIE", dir_.filePath("cookie")},
            {"PULSE_SERVER", "unix:" + socket},
            // No session bus: the daemon would claim its name there.
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
        };
        for (const auto &[name, value] : own)
            env.insert(QString::fromLatin1(name), value);
        // Both end with this process, whatever ends it.
        for (QProcess *p : {&server_, &rec_})
            p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.start(server,
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                       "--disable-shm=yes", "--realtime=yes", "--high-priority=yes",
                       "--log-level=error", "--log-target=stderr", "-L",
                       "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                       "module-null-sink sink_name=quilltest rate=48000 channels=1 "
                       "format=s16le"});
        if (!server_.waitForStarted())
            return QStringLiteral("pulseaudio does not start");
        serverPid_ = server_.processId();
        if (!QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000))
            return QStringLiteral("pulseaudio opens no socket");
        // The whole server at real-time priority, as a desktop's sound
        // server is, not only its sink's thread: its main thread carries
        // the stream's samples into the sink, and a loaded machine held it
        // up past the stream's buffer. Only once it listens: it sets its
        // own scheduling back to normal while it starts.
        realtime(server_.processId());
        // This process's own client: the private server, no autospawn.
        for (const char *name :
             {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH", "PULSE_COOKIE"})
            qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
        if (!record)
            return {};

        rec_.setProcessEnvironment(env);
        rec_.start(recorder, {"--raw", "--device=quilltest.monitor", "--rate=48000", "--channels=1",
                              "--format=s16le", "--latency-msec=20"});
        const size_t before = samples().size();
        raw_.clear(); // a half sample of a recorder stopped before
        if (!rec_.waitForStarted())
            return QStringLiteral("parecord does not start");
        // The recorder too: a recording held up on a loaded machine would
        // be a fault of the test, not of the tone.
        realtime(rec_.processId());
        // The recording runs once its first tenth of a second is in.
        if (!QTest::qWaitFor([&] { return samples().size() >= before + size_t(kRate / 10); },
                             10000))
            return QStringLiteral("nothing is recorded");
        return {};
    }

    // The recording so far.
    const std::vector<qint16> &samples() {
        if (rec_.state() != QProcess::NotRunning)
            raw_ += rec_.readAllStandardOutput();
        const qsizetype whole = raw_.size() / 2 * 2;
        for (qsizetype i = 0; i < whole; i += 2)
            s_.push_back(qint16(quint16(quint8(raw_[i])) | quint16(quint8(raw_[i + 1])) << 8));
        raw_.remove(0, whole);
        return s_;
    }

    // The server's process (0 when it is not running).
    qint64 serverPid() const { return serverPid_; }

    // Holds the server up for `ms` (it stops, as a server starved of the
    // processor does), then lets it go on. Any thread.
    void hold(int ms) {
        const pid_t pid = pid_t(serverPid_.load());
        if (pid <= 0)
            return;
        kill(pid, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(pid, SIGCONT);
    }

    // Suspends the sink for `ms`, then resumes it: its device stands still
    // meanwhile and does not catch up afterwards, as a device the server
    // let go of. Returns the least and the most time it stood still, in ms
    // (the server's answer to each request widens it); negative when the
    // server refused. Any thread.
    std::pair<double, double> suspend(int ms) {
        using Clock = std::chrono::steady_clock;
        pa_mainloop *loop = pa_mainloop_new();
        pa_context *c = pa_context_new(pa_mainloop_get_api(loop), "nullsink");
        const auto cleanup = qScopeGuard([&] {
            pa_context_disconnect(c);
            pa_context_unref(c);
            pa_mainloop_free(loop);
        });
        const auto until = [&](auto done) {
            const auto limit = Clock::now() + std::chrono::seconds(10);
            while (!done() && Clock::now() < limit)
                if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
                    return false;
            return done();
        };
        if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || !until([&] {
                const auto st = pa_context_get_state(c);
                return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
            }) ||
            pa_context_get_state(c) != PA_CONTEXT_READY)
            return {-1, -1};
        // 0 waiting, 1 done, -1 refused.
        const auto set = [&](int on, Clock::time_point *before, Clock::time_point *after) {
            int result = 0;
            *before = Clock::now();
            pa_operation *o = pa_context_suspend_sink_by_name(
                c, "quilltest", on,
                [](pa_context *, int ok, void *r) { *static_cast<int *>(r) = ok ? 1 : -1; },
                &result);
            if (!o)
                return false;
            const bool answered = until([&] { return result != 0; });
            pa_operation_unref(o);
            *after = Clock::now();
            return answered && result == 1;
        };
        Clock::time_point a, b, d, e;
        if (!set(1, &a, &b))
            return {-1, -1};
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (!set(0, &d, &e))
            return {-1, -1};
        const auto msOf = [](Clock::duration x) {
            return std::chrono::duration<double, std::milli>(x).count();
        };
        return {msOf(d - b), msOf(e - a)};
    }

    // The recorder first, then the server.
    void stop() {
        serverPid_ = 0;
        for (QProcess *p : {&rec_, &server_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

private:
    // Every thread of the process at real-time priority kPriority (where
    // the system lets it; the threads it starts later keep it).
    static void realtime(qint64 pid) {
        sched_param rt{};
        rt.sched_priority = kPriority;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            sched_setscheduler(pid_t(task.toLongLong()), SCHED_RR, &rt);
    }

    QTemporaryDir dir_;
    std::atomic<qint64> serverPid_{0};
    QProcess server_;
    QProcess rec_;
    QByteArray raw_;
    std::vector<qint16> s_;
};
