// Every question that deletes or replaces QSOs, shown for real in the running
// program and answered with the keys an operator's habits bring, sent to the
// focused widget as typed keys go: each closes the question and leaves the
// log and every file of the contest folder as they were. The destructive
// answer comes only from its own Alt+letter (or a click).

#include "test_commands_fixture.h"

#include "foldercontents.h"

#include "logging/snapshot.h"
#include "realbox.h"
#include "setup/ui/setupwindows.h"

#include <QAction>
#include <QPushButton>

namespace {

enum class Question { DeleteOne, ClearQso, ClearQra, Reload, NewContest };

const QList<std::pair<const char *, Question>> kQuestions{
    {"\"-\"", Question::DeleteOne},
    {"Очистити базу QSO", Question::ClearQso},
    {"Очистити базу QRA", Question::ClearQra},
    {"Ctrl+F5", Question::Reload},
    {"Новий контест", Question::NewContest},
};

struct Stroke {
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

QList<Qso> twoBandLog() {
    return {
        {"", "10:00", "144", "UR1AAA", "001", "KO50AA", "120", "120", "KO50"},
        {"", "10:01", "144", "UR2BBB", "002", "KO51BB", "300", "300", "KO51"},
        {"", "10:02", "144", "UR4DDD", "003", "KO50DD", "150", "150", ""},
        {"", "10:04", "432", "UR5EEE", "001", "KN09AA", "60", "240", "KN09"},
    };
}

} // namespace

Q_DECLARE_METATYPE(Question)
Q_DECLARE_METATYPE(QList<Stroke>)

class TestDestructiveKeys : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    int count(const char *table) {
        platform::Statement st(*f.w->database(),
                               QString("SELECT COUNT(*) FROM %1").arg(table).toUtf8().constData());
        st.step();
        return int(st.int64(0));
    }

    // The program on a log of two bands, a worked-locator table and a
    // snapshot without a QSO (what Ctrl+F5 would bring back).
    void startWithALog() {
        f.addQsos(twoBandLog());
        {
            auto db = platform::Database::openDataLink(f.dir() + QStringLiteral("/contest.udl"));
            db->exec("INSERT INTO WKDLOC (CALL, L1, L2, L3, L4, L5, L6) "
                     "VALUES ('UR1AAA', 'K', 'O', '5', '0', 'A', 'A')");
        }
        f.start();
        QDir().mkpath(f.tmp->path() + QStringLiteral("/empty"));
        auto empty =
            platform::Database::openDataLink(f.tmp->path() + QStringLiteral("/empty/contest.udl"));
        QString error;
        QVERIFY2(logging::saveSnapshot(*empty, logging::snapshotPath(f.dir()), &error),
                 qPrintable(error));
        QCOMPARE(count("CONTEST"), 4);
        QCOMPARE(count("WKDLOC"), 1);
    }

    // Puts `question` and, once it is the active window, types `strokes`
    // into its focused widget. True when they closed it; a question they
    // left open is closed by "Ні" so that the test goes on.
    bool answer(Question question, const QList<Stroke> &strokes) {
        bool closed = false;
        const auto type = [&](QWidget *box) {
            if (!QTest::qWaitForWindowActive(box))
                return;
            for (const Stroke &s : strokes)
                MainWindowFixture::key(s.key, s.mods);
            closed = QTest::qWaitFor([box] { return !box->isVisible(); }, 2000);
        };
        switch (question) {
        case Question::DeleteOne:
        case Question::ClearQso:
        case Question::ClearQra:
            QTimer::singleShot(0, FDelRec, [&] {
                type(FDelRec);
                if (FDelRec->isVisible())
                    FDelRec->reject();
            });
            if (question == Question::DeleteOne)
                QTest::mouseClick(f.w->BtnDelRec, Qt::LeftButton);
            else
                (question == Question::ClearQso ? f.w->MDelRecs : f.w->MDelQra)->trigger();
            break;
        case Question::Reload:
            realbox::showNextForReal([&](QWidget *box) {
                type(box);
                if (box->isVisible())
                    static_cast<QDialog *>(box)->reject();
            });
            MainWindowFixture::key(Qt::Key_F5, Qt::ControlModifier);
            break;
        case Question::NewContest:
            f.w->MNew->trigger();
            FNew->activateWindow();
            type(FNew);
            FNew->hide();
            break;
        }
        return closed;
    }

    static void addQuestionRows(const char *what, const QList<Stroke> &strokes) {
        for (const auto &[name, question] : kQuestions)
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(QString::fromUtf8(name), QString::fromUtf8(what))))
                << question << strokes;
    }

private slots:
    void init() { f.init(); }
    void cleanup() { f.stop(); }

    void keyHabitsAnswerNo_data() {
        QTest::addColumn<Question>("question");
        QTest::addColumn<QList<Stroke>>("strokes");
        addQuestionRows("Enter", {{Qt::Key_Return}});
        addQuestionRows("keypad Enter", {{Qt::Key_Enter, Qt::KeypadModifier}});
        addQuestionRows("Space", {{Qt::Key_Space}});
        addQuestionRows("Tab, Space", {{Qt::Key_Tab}, {Qt::Key_Space}});
        addQuestionRows("Tab, Enter", {{Qt::Key_Tab}, {Qt::Key_Return}});
        addQuestionRows("Shift+Tab, Space",
                        {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space}});
        addQuestionRows("Esc", {{Qt::Key_Escape}});
    }
    void keyHabitsAnswerNo() {
        QFETCH(Question, question);
        QFETCH(QList<Stroke>, strokes);
        startWithALog();
        const auto before = apptest::contents(f.dir());
        platform::MessageBoxes::clearShown();
        QVERIFY2(answer(question, strokes), "the keys left the question open");
        QCOMPARE(count("CONTEST"), 4);
        QCOMPARE(count("WKDLOC"), 1);
        const auto after = apptest::contents(f.dir());
        QVERIFY2(apptest::hashOf(after) == apptest::hashOf(before),
                 qPrintable(apptest::firstDifference(before, after)));
        if (question == Question::Reload) {
            QCOMPARE(platform::MessageBoxes::shown().size(), 1);
            QCOMPARE(platform::MessageBoxes::shown()[0].answer, int(platform::MessageBoxes::IdNo));
        } else {
            QVERIFY(platform::MessageBoxes::shown().isEmpty());
        }
        QVERIFY(!FTitle->isVisible()); // no new contest's header asked for
    }

    // The destructive answer's own key, as typed on a Ukrainian layout and
    // on the same key of a Latin one ("Так": Т on N; "Почати": П on G).
    void altLetterAnswersYes_data() {
        QTest::addColumn<Question>("question");
        QTest::addColumn<QList<Stroke>>("strokes");
        for (const bool latin : {false, true})
            for (const auto &[name, question] : kQuestions) {
                const bool start = question == Question::NewContest;
                const int key = latin ? (start ? Qt::Key_G : Qt::Key_N) : (start ? 0x041F : 0x0422);
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, Alt+%2").arg(QString::fromUtf8(name), QChar(key))))
                    << question << QList<Stroke>{{key, Qt::AltModifier}};
            }
    }
    void altLetterAnswersYes() {
        QFETCH(Question, question);
        QFETCH(QList<Stroke>, strokes);
        startWithALog();
        QVERIFY(answer(question, strokes));
        const QMap<Question, std::pair<int, int>> left{
            {Question::DeleteOne, {3, 1}},  {Question::ClearQso, {1, 1}}, // 432 MHz stays
            {Question::ClearQra, {4, 0}},   {Question::Reload, {0, 1}},
            {Question::NewContest, {0, 1}},
        };
        QCOMPARE(count("CONTEST"), left[question].first);
        QCOMPARE(count("WKDLOC"), left[question].second);
    }
};

QTEST_MAIN(TestDestructiveKeys)
#include "test_destructivekeys.moc"
