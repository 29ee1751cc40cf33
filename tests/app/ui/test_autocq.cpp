// Automatic CQ through the real main window: F1 at the start and then at
// the timer's period (a short one injected where repeats are counted), the
// pause as typed under a Ukrainian locale, and every way it stops.

#include "test_macrokeys_fixture.h"

#include "platform/ui/formtimer.h"

#include <QLabel>
#include <QTableView>
#include <QToolButton>

using namespace macrotest;
using platform::MessageBoxes;

namespace {

constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
// The F1 text that each automatic CQ keys in full.
const QString kF1 = QStringLiteral("UT5ZZ UT5ZZ >>>TEST");

// Each PTT rise starts one transmission, so counting rises counts the CQs sent.
int pttRises(const std::vector<LineEdge> &edges) {
    return int(std::count_if(edges.begin(), edges.end(),
                             [](const LineEdge &e) { return e.line == Line::Ptt && e.level; }));
}

} // namespace

class TestAutoCq : public QObject {
    Q_OBJECT
    Fixture f;

    // Off means all three hold: the button is up, the interval is reset to 0 and the timer has
    // stopped. A stopped timer that kept its interval does not count as off.
    bool isOff() const {
        return !f.w->SpAC->isChecked() && f.w->Timer4->interval() == 0 && !f.w->Timer4->isActive();
    }

private slots:
    void initTestCase() {
        // With no splash delay the window is ready at once; the Ukrainian locale makes "2,5" a
        // valid decimal pause.
        TFMain::splashMs = 0;
        QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    }
    void init() { f.init(); }
    void cleanup() { f.stop(); }

    void repeatsF1UntilCtrlT() {
        f.start();
        // A 20 ms period, set after start, lets several repeats happen within the test.
        f.w->autoCqRepeatMs = 20;
        Fixture::key(Qt::Key_T, kAlt);
        QVERIFY(f.w->SpAC->isChecked());
        QVERIFY(f.w->Edel->isVisible());
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edel"));
        QVERIFY(f.w->Timer4->isActive());
        QTRY_VERIFY(f.finished->count() >= 3);
        // Ctrl+T: no more repeats; the CQ under way is keyed to its end.
        Fixture::key(Qt::Key_T, kCtrl);
        QVERIFY(isOff());
        QVERIFY(!f.w->Edel->isVisible());
        // After the last CQ under way ends, 60 ms (three periods) must pass with no new PTT rise.
        QVERIFY(f.waitIdle(f.finished->count()));
        const int sent = pttRises(f.serial->edges());
        QVERIFY(sent >= 3);
        QTest::qWait(60);
        QCOMPARE(pttRises(f.serial->edges()), sent);
        // Each repeat is the whole F1 text: the first transmission keys it
        // exactly (a repeat may follow it before PTT drops).
        const auto all = f.serial->edges();
        // Only the first recorded edges, as many as one F1 schedule less its last edge, are
        // compared.
        auto one = schedule({kF1}, "150", Fixture::kLeadMs);
        one.pop_back();
        QCOMPARE(edgesText({all.begin(), all.begin() + std::ptrdiff_t(one.size())}),
                 edgesText(one));
    }

    void pauseAsTyped_data() {
        QTest::addColumn<QString>("pause");
        QTest::addColumn<int>("interval"); // 0: refused
        // The interval is the pause in seconds times 1000 plus 5000: 10.0 → 15000, 2,5 → 7500, 0 →
        // 5000.
        QTest::newRow("10.0") << "10.0" << 15000;
        QTest::newRow("2,5") << "2,5" << 7500;
        QTest::newRow("0") << "0" << 5000;
        // A negative pause and text that is not a number are both refused; 0 marks a refused row.
        QTest::newRow("-5") << "-5" << 0;
        QTest::newRow("abc") << "abc" << 0;
    }
    void pauseAsTyped() {
        QFETCH(QString, pause);
        QFETCH(int, interval);
        f.start();
        f.w->Edel->setText(pause);
        // A refused pause is tried both ways in turn; each try adds one box that is not modal, so
        // there are way + 1 boxes.
        for (int way = 0; way < 2; ++way) {
            // Alt+T, and a click on the button.
            if (way == 0)
                Fixture::key(Qt::Key_T, kAlt);
            else
                QTest::mouseClick(f.w->SpAC, Qt::LeftButton);
            if (interval) {
                QVERIFY(f.w->SpAC->isChecked());
                QCOMPARE(f.w->Timer4->interval(), interval);
                QVERIFY(f.w->Timer4->isActive());
                QVERIFY(f.waitIdle(1));
                QCOMPARE(edgesText(f.serial->edges()),
                         edgesText(schedule({kF1}, "150", Fixture::kLeadMs)));
                QVERIFY(MessageBoxes::shown().isEmpty());
                // An accepted pause is checked once, through Alt+T; the button click is tried only
                // in refused rows.
                return;
            }
            // Reported; off with the button up, no F1, no timer at 0.
            QVERIFY(isOff());
            QVERIFY(f.w->Edel->isVisible());
            QCOMPARE(MessageBoxes::shown().size(), way + 1);
            QVERIFY(!MessageBoxes::shown().last().modal);
            QVERIFY(MessageBoxes::shown().last().text.contains(pause));
            QTest::qWait(20);
            QVERIFY(f.serial->edges().empty());
            QCOMPARE(f.finished->count(), 0);
        }
    }

    void stops_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("cqCut");      // the CQ under way stops
        QTest::addColumn<bool>("pauseShown"); // Edel afterwards
        QTest::newRow("call typed") << "call" << true << true;
        QTest::newRow("speed typed") << "speed" << true << true;
        QTest::newRow("PgUp") << "PgUp" << true << true;
        QTest::newRow("PgDn") << "PgDn" << true << true;
        QTest::newRow("Ctrl+U") << "Ctrl+U" << true << true;
        QTest::newRow("Ctrl+D") << "Ctrl+D" << true << true;
        QTest::newRow("pause edited") << "pause" << true << true;
        QTest::newRow("button released") << "button" << true << false;
        QTest::newRow("Esc") << "Esc" << true << true;
        QTest::newRow("Ctrl+T") << "Ctrl+T" << false << false;
    }
    void stops() {
        QFETCH(QString, way);
        QFETCH(bool, cqCut);
        QFETCH(bool, pauseShown);
        f.start();
        // The stop is made between f.hold() and f.open(); the cqCut rows then expect only a PTT
        // rise and a fall, with nothing keyed.
        f.hold();
        Fixture::key(Qt::Key_T, kAlt);
        QVERIFY(f.pttOn());
        QVERIFY(f.w->SpAC->isChecked());
        if (way == "call") {
            f.w->Edit3->setFocus();
            Fixture::type("D");
        } else if (way == "speed") {
            f.w->Edit18->setFocus();
            f.w->Edit18->end(false);
            Fixture::key(Qt::Key_Backspace);
        } else if (way.startsWith("Pg") || (way.startsWith("Ctrl+") && way != "Ctrl+T")) {
            // From the log grid, where these keys edit no text.
            f.w->DBGrid1->setFocus();
        }
        if (way == "PgUp") {
            Fixture::key(Qt::Key_PageUp);
        } else if (way == "PgDn") {
            Fixture::key(Qt::Key_PageDown);
        } else if (way == "Ctrl+U") {
            Fixture::key(Qt::Key_U, kCtrl);
        } else if (way == "Ctrl+D") {
            Fixture::key(Qt::Key_D, kCtrl);
        } else if (way == "pause") {
            Fixture::type("5"); // Edel has the focus
        } else if (way == "button") {
            QTest::mouseClick(f.w->SpAC, Qt::LeftButton);
        } else if (way == "Esc") {
            Fixture::key(Qt::Key_Escape);
        } else if (way == "Ctrl+T") {
            Fixture::key(Qt::Key_T, kCtrl);
        }
        if (way != "Esc") {
            QVERIFY(isOff());
            QCOMPARE(f.w->Edel->isVisible(), pauseShown);
        } else {
            // Esc stops the keyers only; the repeat goes on.
            QVERIFY(f.w->SpAC->isChecked());
        }
        f.open();
        QVERIFY(f.waitIdle());
        // Only Ctrl+T lets the CQ under way finish, so its full F1 schedule is expected.
        if (cqCut) {
            // Stopped in its PTT lead: nothing keyed, PTT off again.
            const auto e = f.serial->edges();
            QCOMPARE(e.size(), std::size_t(2));
            QVERIFY(e[0].line == Line::Ptt && e[0].level);
            QVERIFY(e[1].line == Line::Ptt && !e[1].level);
        } else
            QCOMPARE(edgesText(f.serial->edges()),
                     edgesText(schedule({kF1}, "150", Fixture::kLeadMs)));
    }

    void enterInTheSpeedBoxKeepsItRunning() {
        f.start();
        Fixture::key(Qt::Key_T, kAlt);
        // Waits for the first F1 to end before Enter is pressed in the speed box.
        QVERIFY(f.waitIdle());
        f.w->Edit18->setFocus();
        Fixture::key(Qt::Key_Return);
        QVERIFY(f.w->SpAC->isChecked());
        // Enter there leaves the default pause of 10.0 in force: 10 × 1000 + 5000 = 15000.
        QCOMPARE(f.w->Timer4->interval(), 15000);
        QVERIFY(f.w->Timer4->isActive());
    }

    void enterInThePauseStartsAgain() {
        f.start();
        Fixture::key(Qt::Key_T, kAlt);
        QVERIFY(f.waitIdle());
        // Alt+T left the focus in Edel, so Backspace edits the pause, and any pause edit stops the
        // repeat.
        Fixture::key(Qt::Key_Backspace); // "10." : stops
        QVERIFY(isOff());
        Fixture::type("5"); // "10.5"
        Fixture::key(Qt::Key_Return);
        QVERIFY(f.w->SpAC->isChecked());
        // "10.5" gives 10500 + 5000 = 15500, and the focus goes back to the call box.
        QCOMPARE(f.w->Timer4->interval(), 15500);
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit3"));
        // Starting again sends F1 at once, so two transmissions finish in all.
        QVERIFY(f.waitIdle(2));
    }
};

QTEST_MAIN(TestAutoCq)
#include "test_autocq.moc"
