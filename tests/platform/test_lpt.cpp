#include "platform/lpt.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// An empty plain file where a device node would stand.
bool makeEmptyFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// A port in memory: registers, and a count of every write the port received.
struct FakePort {
    quint8 regs[3] = {0, 0, 0};
    std::atomic<int> writes{0};
    bool failWrites = false;
};

class FakeIo final : public LptIo {
public:
    explicit FakeIo(FakePort *p) : p_(p) {}
    bool read(quint8 reg, quint8 *value) override {
        if (reg > 2)
            return false;
        *value = p_->regs[reg];
        return true;
    }
    bool write(quint8 reg, quint8 value) override {
        if (p_->failWrites || reg == LPT_STATE_REG || reg > 2)
            return false;
        p_->regs[reg] = value;
        ++p_->writes;
        return true;
    }

private:
    FakePort *p_;
};

// Opens "/fake/good*" on the fake port and fails every other path.
struct FakeOpener {
    FakePort *port;
    QStringList *opened;
    LptOpenResult operator()(const QString &path) const {
        opened->append(path);
        LptOpenResult r;
        if (path.startsWith(QLatin1String("/fake/good")))
            r.io = std::make_unique<FakeIo>(port);
        else {
            r.errorCode = EACCES;
            r.error = path + QStringLiteral(": denied");
        }
        return r;
    }
};

// How many descriptors of this process are open on a file, as the kernel
// sees them.
int descriptorsOn(const QString &path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            ++n;
    return n;
}

// Another program's hold on a port: every claim sleeps until it lets go.
// The claims run on threads that the opener detaches, so what they wait on
// is shared with them and lives as long as the last of them; and the hold
// is let go when the test leaves it, passed or failed, so no claim is left
// waiting on a test that has ended. The threads that ran its claims are
// known by their ids, so a count of them is never disturbed by a thread of
// anything else in the process.
class HeldPort {
public:
    HeldPort() = default;
    ~HeldPort() { release(); }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    void release() {
        {
            std::lock_guard lock(s_->m);
            s_->released = true;
        }
        s_->cv.notify_all();
    }
    // A claim that returns `result`, after the other program lets go when
    // `waits`, at once otherwise.
    LptClaim claim(bool waits = true, int result = 0) const {
        return [s = s_, waits, result](int fd) {
            ++s->claims;
            s->fd = fd;
            std::unique_lock lock(s->m);
            s->threads.push_back(::gettid());
            if (waits)
                s->cv.wait(lock, [&] { return s->released; });
            return result;
        };
    }
    int claims() const { return s_->claims; }
    int lastFd() const { return s_->fd; } // the descriptor of the last claim
    // How many of the threads that ran this hold's claims still run.
    int claimThreadsAlive() const {
        std::lock_guard lock(s_->m);
        return int(std::count_if(s_->threads.begin(), s_->threads.end(), [](pid_t tid) {
            return QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(tid));
        }));
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
        std::atomic<int> claims{0};
        std::atomic<int> fd{-1};
        std::vector<pid_t> threads; // under m
    };
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

} // namespace

class TestLpt : public QObject {
    Q_OBJECT
private slots:
    void noPortIsInert() {
        FakePort port;
        QStringList opened;
        TLptPortConnection c(QStringList{}, FakeOpener{&port, &opened});
        QVERIFY(!c.Ready());
        QCOMPARE(c.lastErrorCode(), 0); // no port at all is not an error
        QVERIFY(c.lastError().isEmpty());
        QCOMPARE(c.ReadPort(LPT_DATA_REG), quint8(0));
        QCOMPARE(c.ReadPort(LPT_STATE_REG), quint8(0));
        QVERIFY(!c.WritePort(LPT_DATA_REG, 0xFF));
        QVERIFY(!c.updateBits(LPT_CONTROL_REG, INIT, INIT));
        QCOMPARE(port.writes.load(), 0);
    }

    void firstPortThatOpensIsChosen() {
        FakePort port;
        QStringList opened;
        TLptPortConnection c({"/fake/denied0", "/fake/good1", "/fake/good2"},
                             FakeOpener{&port, &opened});
        QVERIFY(c.Ready());
        QCOMPARE(c.devicePath(), QStringLiteral("/fake/good1"));
        QCOMPARE(opened, QStringList({"/fake/denied0", "/fake/good1"}));
        QVERIFY(c.lastError().isEmpty());

        QStringList opened2;
        TLptPortConnection denied({"/fake/denied0"}, FakeOpener{&port, &opened2});
        QVERIFY(!denied.Ready());
        QCOMPARE(denied.lastErrorCode(), EACCES);
        QVERIFY(denied.lastError().contains("denied0"));
    }

    void oneDescriptorPerDevice() {
        FakePort port;
        QStringList opened;
        {
            TLptPortConnection a({"/fake/good-shared"}, FakeOpener{&port, &opened});
            TLptPortConnection b({"/fake/good-shared"}, FakeOpener{&port, &opened});
            QCOMPARE(opened.size(), 1); // claimed once, shared
            QVERIFY(a.updateBits(LPT_DATA_REG, 0x01, 0x01));
            QCOMPARE(b.ReadPort(LPT_DATA_REG), quint8(0x01)); // one shadow for both
        }
        TLptPortConnection c({"/fake/good-shared"}, FakeOpener{&port, &opened});
        QCOMPARE(opened.size(), 2); // released with the last user, opened anew
    }

    void shadowsAndReadModifyWrite() {
        FakePort port;
        port.regs[LPT_DATA_REG] = 0xA5;
        port.regs[LPT_STATE_REG] = 0x78;
        port.regs[LPT_CONTROL_REG] = 0x30;
        QStringList opened;
        TLptPortConnection c({"/fake/good-rmw"}, FakeOpener{&port, &opened});
        // Claimed, the port is brought to idle: the keying pins low (pin 1
        // high, pin 17 low), the other control bits kept.
        QCOMPARE(c.ReadPort(LPT_DATA_REG), quint8(0x00));
        QCOMPARE(c.ReadPort(LPT_CONTROL_REG), quint8(0x38));
        QCOMPARE(port.regs[LPT_CONTROL_REG], quint8(0x38));
        QVERIFY(c.WritePort(LPT_DATA_REG, 0xA5));
        QVERIFY(c.WritePort(LPT_CONTROL_REG, 0x30));
        QCOMPARE(c.ReadPort(LPT_DATA_REG), quint8(0xA5));
        QCOMPARE(c.ReadPort(LPT_CONTROL_REG), quint8(0x30));
        QCOMPARE(c.ReadPort(LPT_STATE_REG), quint8(0x78));
        port.regs[LPT_STATE_REG] = 0x80; // the status register is read from the port each time
        QCOMPARE(c.ReadPort(LPT_STATE_REG), quint8(0x80));

        QVERIFY(c.updateBits(LPT_DATA_REG, 0xF0, 0xF0)); // PTT pins high, CW pins kept
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0xF5));
        QVERIFY(c.updateBits(LPT_CONTROL_REG, INIT | SELECTIN, INIT));
        QCOMPARE(port.regs[LPT_CONTROL_REG], quint8(0x34)); // bits 4 and 5 untouched
        const int writes = port.writes;
        QVERIFY(c.updateBits(LPT_DATA_REG, 0xF0, 0xF0)); // nothing changes: nothing written
        QCOMPARE(port.writes.load(), writes);

        QVERIFY(!c.WritePort(LPT_STATE_REG, 0)); // read-only
        port.failWrites = true;
        QVERIFY(!c.updateBits(LPT_DATA_REG, 0x01, 0x00));
        QCOMPARE(c.ReadPort(LPT_DATA_REG), quint8(0xF5)); // a failed write leaves the shadow
    }

    void concurrentChangesAreNotLost() {
        // A keyer thread keys the CW bits while another changes the PTT bits
        // of the same register; no change may undo the other's.
        FakePort port;
        QStringList opened;
        TLptPortConnection c({"/fake/good-race"}, FakeOpener{&port, &opened});
        auto toggle = [&c](quint8 mask) {
            for (int i = 0; i < 20000; ++i)
                c.updateBits(LPT_DATA_REG, mask, (i & 1) ? 0 : mask);
            c.updateBits(LPT_DATA_REG, mask, mask);
        };
        {
            std::jthread a(toggle, quint8(0x0F));
            std::jthread b(toggle, quint8(0xF0));
        }
        QCOMPARE(port.regs[LPT_DATA_REG], quint8(0xFF));
    }

    void toggleFlipsUnderTheLock() {
        // The monitor's toggle of pin 14 while a keyer keys the other
        // control bits: each toggle flips its bit once, no keying edge lost.
        FakePort port;
        QStringList opened;
        TLptPortConnection c({"/fake/good-toggle"}, FakeOpener{&port, &opened});
        bool toggled = true;
        {
            // Joined before the connection goes, also when a toggle fails.
            std::jthread keyer([&c] {
                for (int i = 0; i < 20000; ++i)
                    c.updateBits(LPT_CONTROL_REG, STROBE | SELECTIN, (i & 1) ? STROBE : SELECTIN);
            });
            for (int i = 0; i < 20001; ++i)
                toggled = c.toggleBits(LPT_CONTROL_REG, AUTOFEED) && toggled;
        }
        QVERIFY(toggled);
        QCOMPARE(port.regs[LPT_CONTROL_REG], quint8(AUTOFEED | STROBE));
        QVERIFY(!c.toggleBits(LPT_STATE_REG, BUSY)); // inputs cannot be written
    }

    void problemsInTheOperatorsWords_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("contains");
        QTest::newRow("no device") << "" << 0 << "паралельного порту немає";
        QTest::newRow("gone") << "/dev/parport0" << ENOENT << "паралельного порту немає";
        QTest::newRow("busy") << "/dev/parport0" << EBUSY << "зайнятий іншою програмою";
        QTest::newRow("other") << "/dev/parport0" << EIO << "/dev/parport0: ";
        QTest::newRow("denied, unknown owner")
            << "/nonexistent/parport0" << EACCES << "немає дозволу на /nonexistent/parport0";
    }
    void problemsInTheOperatorsWords() {
        QFETCH(QString, path);
        QFETCH(int, error);
        QFETCH(QString, contains);
        const QString text = lptProblemText(path, error);
        QVERIFY2(text.contains(contains), qPrintable(text));
        QVERIFY(!text.contains("code"));
    }

    void deniedNamesAGroupOnlyWhereJoiningHelps_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("rootGroup");
        QTest::addColumn<bool>("named");
        QTest::newRow("group may read and write") << 0660 << false << true;
        QTest::newRow("mode 000") << 0000 << false << false;
        QTest::newRow("group may only read") << 0640 << false << false;
        QTest::newRow("owned by group root") << 0660 << true << false;
    }
    void deniedNamesAGroupOnlyWhereJoiningHelps() {
        QFETCH(int, mode);
        QFETCH(bool, rootGroup);
        QFETCH(bool, named);
        // The group is looked up from the device itself.
        QTemporaryDir dir;
        const QString path = dir.filePath("parport0");
        QVERIFY(makeEmptyFile(path));
        const QByteArray native = QFile::encodeName(path);
        gid_t gid = rootGroup ? 0 : ::getgid();
        if (!rootGroup && gid == 0) { // run by root: some other group
            const group *lp = ::getgrnam("lp");
            gid = lp ? lp->gr_gid : 7;
        }
        if (::chown(native.constData(), uid_t(-1), gid) != 0)
            QSKIP("the file's group cannot be set here");
        QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0);
        const QString text = lptProblemText(path, EACCES);
        QVERIFY2(text.startsWith(QStringLiteral("немає дозволу на ") + path), qPrintable(text));
        QCOMPARE(text.contains("adduser"), named);
        QCOMPARE(accessGroup(path).isEmpty(), !named);
        if (named)
            QVERIFY2(text.contains(QStringLiteral("групі «%1»").arg(fileGroup(path))) &&
                         text.contains(QStringLiteral("adduser $USER %1").arg(fileGroup(path))),
                     qPrintable(text));
        else
            QVERIFY2(text.contains("недоступний цьому користувачеві"), qPrintable(text));
    }

    void problemOfAConnection() {
        QStringList opened;
        FakePort port;
        TLptPortConnection denied({"/fake/denied0"}, FakeOpener{&port, &opened});
        QCOMPARE(denied.failedPath(), QString("/fake/denied0"));
        QVERIFY(lptProblem(denied).contains("немає дозволу на /fake/denied0"));
        TLptPortConnection good({"/fake/good-problem"}, FakeOpener{&port, &opened});
        QCOMPARE(lptProblem(good), QString());
        TLptPortConnection none(QStringList{}, FakeOpener{&port, &opened});
        QVERIFY(lptProblem(none).contains("паралельного порту немає"));
    }

    void portHeldByAnotherProgram_data() {
        QTest::addColumn<bool>("waits"); // the claim sleeps until the other program lets go
        QTest::addColumn<int>("claimError");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<bool>("held");
        QTest::newRow("claimed") << false << 0 << 0 << false;
        QTest::newRow("claim times out") << true << 0 << EBUSY << true;
        QTest::newRow("claim refused: busy") << false << EBUSY << EBUSY << true;
        QTest::newRow("claim refused: no port") << false << ENOTTY << ENOTTY << false;
    }
    void portHeldByAnotherProgram() {
        QFETCH(bool, waits);
        QFETCH(int, claimError);
        QFETCH(int, errorCode);
        QFETCH(bool, held);
        QTemporaryDir dir;
        const QString path = dir.filePath("parport0");
        QVERIFY(makeEmptyFile(path));
        // The other program's hold: the claim returns once it lets go.
        HeldPort hold;
        const LptClaim claim = hold.claim(waits, claimError);
        const auto open = [&](const QString &p) {
            return openAndClaim(p, claim, waits ? 50 : 5000);
        };
        LptOpenResult r = open(path);
        QCOMPARE(r.io != nullptr, errorCode == 0);
        QCOMPARE(r.errorCode, errorCode);
        // What the ports dialog and the monitor tell the operator.
        TLptPortConnection c({path}, open);
        QCOMPARE(c.Ready(), errorCode == 0);
        QCOMPARE(c.lastErrorCode(), errorCode);
        QVERIFY2(lptProblem(c).contains(path + " зайнятий іншою програмою") == held,
                 qPrintable(lptProblem(c)));
        hold.release();
        if (waits) // a claim that came too late is let go: its descriptor closes
            QVERIFY(QTest::qWaitFor([&] { return ::fcntl(hold.lastFd(), F_GETFD) == -1; }, 5000));
    }

    void retriesShareOneWaitingClaim_data() {
        QTest::addColumn<bool>("retryWaiting"); // a try waits when the other program lets go
        QTest::newRow("let go while a try waits") << true;
        QTest::newRow("let go while none waits") << false;
    }
    void retriesShareOneWaitingClaim() {
        // The operator ticks "LPT" again and again while another program
        // holds the port: one claim waits, with one thread and one
        // descriptor, and it ends when the port is let go.
        QFETCH(bool, retryWaiting);
        QTemporaryDir dir;
        const QString path = dir.filePath("parport0");
        QVERIFY(makeEmptyFile(path));
        HeldPort hold;
        for (int i = 0; i < 5; ++i) {
            const LptOpenResult r = openAndClaim(path, hold.claim(), 20);
            QVERIFY(!r.io);
            QCOMPARE(r.errorCode, EBUSY);
            TLptPortConnection c(
                {path}, [&](const QString &p) { return openAndClaim(p, hold.claim(), 20); });
            QVERIFY(!c.Ready());
            QVERIFY2(lptProblem(c).contains("зайнятий іншою програмою"), qPrintable(lptProblem(c)));
        }
        QCOMPARE(hold.claims(), 1);
        QCOMPARE(descriptorsOn(path), 1);
        QCOMPARE(hold.claimThreadsAlive(), 1);

        if (retryWaiting) {
            LptOpenResult r;
            {
                std::jthread retry([&] { r = openAndClaim(path, hold.claim(), 10000); });
                hold.release();
            }
            QVERIFY(r.io); // the port is this program's now
            QCOMPARE(r.errorCode, 0);
            QVERIFY(hold.claims() <= 2); // the waiting claim, or one after it ended
            QCOMPARE(descriptorsOn(path), 1);
            r.io.reset();
        } else {
            hold.release();
        }
        // Let go: the claim thread has ended and no descriptor is left.
        QTRY_COMPARE(descriptorsOn(path), 0);
        QTRY_COMPARE(hold.claimThreadsAlive(), 0);
        // The port is free: the next try claims it anew, at once.
        const int claims = hold.claims();
        LptOpenResult again = openAndClaim(path, hold.claim(), 5000);
        QVERIFY(again.io);
        QCOMPARE(hold.claims(), claims + 1);
    }

    void ppdevRefusesWhatIsNoPort() {
        QTemporaryDir dir;
        const QString plain = dir.filePath("parport0");
        QVERIFY(makeEmptyFile(plain));
        LptOpenResult r = openPpdev(plain);
        QVERIFY(!r.io);
        QVERIFY(r.errorCode != 0); // the claim is refused: a plain file is no parallel port
        r = openPpdev(dir.filePath("missing"));
        QVERIFY(!r.io);
        QCOMPARE(r.errorCode, ENOENT);
        TLptPortConnection c(plain);
        QVERIFY(!c.Ready());
        QVERIFY(c.lastErrorCode() != 0);
    }

    void aFreePortIsAlwaysClaimed() {
        // A claim that returns at once, however soon after it starts, is
        // handed to the opener that started it, never let go unseen.
        QTemporaryDir dir;
        const QString path = dir.filePath("parport0");
        QVERIFY(makeEmptyFile(path));
        for (int i = 0; i < 300; ++i) {
            LptOpenResult r = openAndClaim(
                path, [](int) { return 0; }, 5000);
            QVERIFY2(r.io, qPrintable(r.error));
        }
        QCOMPARE(descriptorsOn(path), 0);
    }

    void failedWriteGivesTheSystemsReason() {
        // A descriptor that takes no port requests (a plain file claimed by
        // a stand-in): the write fails, and the system's errno comes back.
        QTemporaryDir dir;
        const QString plain = dir.filePath("parport0");
        QVERIFY(makeEmptyFile(plain));
        TLptPortConnection c({plain}, [](const QString &p) {
            return openAndClaim(
                p, [](int) { return 0; }, 5000);
        });
        QVERIFY(c.Ready());
        int err = -1;
        QVERIFY(!c.updateBits(LPT_DATA_REG, 0x10, 0x10, &err));
        QCOMPARE(err, ENOTTY);
    }

    void devicePathsAndLabels() {
        QTemporaryDir dev;
        for (const char *n : {"parport10", "parport2", "parport0", "parportx", "lp0"})
            QVERIFY(makeEmptyFile(dev.filePath(n)));
        QCOMPARE(lptDevicePaths(dev.path()),
                 QStringList({dev.filePath("parport0"), dev.filePath("parport2"),
                              dev.filePath("parport10")}));

        QTemporaryDir proc;
        QVERIFY(QDir(proc.path()).mkpath("parport0"));
        QFile base(proc.filePath("parport0/base-addr"));
        QVERIFY(base.open(QIODevice::WriteOnly));
        base.write("888\t1912\n");
        base.close();
        QCOMPARE(lptPortLabel("/dev/parport0", proc.path()), QStringLiteral("$378"));
        QCOMPARE(lptPortLabel("/dev/parport1", proc.path()), QStringLiteral("/dev/parport1"));
    }
};

QTEST_APPLESS_MAIN(TestLpt)
#include "test_lpt.moc"
