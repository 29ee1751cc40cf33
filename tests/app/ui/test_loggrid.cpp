// The log grid always lists the view of the log the window stands on: a QSO
// moved to another band by a grid edit leaves the band's view at once and
// joins the new band's in log order, as the band's files list it; after the
// log is cleared or a new contest started no blank row is left; and a call
// typed and abandoned (or still typed) never keeps the grid from following
// a band switch. Each check compares what the grid's view lays out and
// reads with the table as the database holds it.

#include "test_commands_fixture.h"

#include "common/bands.h"
#include "common/qsofields.h"
#include "common/qtext.h"
#include "logging/reg1test.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"
#include "setup/ui/tfnew.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

// 144 MHz runs ahead of 432 MHz: UR3CCC's serial 003 is above every 432
// serial logged after it.
QList<Qso> twoBandLog() {
    return {
        {"", "10:00", "144", "UR1AAA", "001", "KO50AA", "120", "120", "KO50"},
        {"", "10:01", "144", "UR2BBB", "002", "KO51BB", "300", "300", "KO51"},
        {"", "10:02", "144", "UR3CCC", "003", "KO52CC", "200", "200", "KO52"},
        {"", "10:03", "432", "SP1AAA", "001", "JO90AA", "600", "2400", "JO90"},
        {"", "10:04", "144", "UR4DDD", "004", "KO50DD", "150", "150", ""},
        {"", "10:05", "432", "SP2BBB", "002", "JO91BB", "650", "2600", "JO91"},
    };
}

const int k144 = 1, k432 = 2;

} // namespace

class TestLogGrid : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    // The calls of the window's log view as the database holds it, in log
    // order: the current band's records with the band filter down, else all.
    QStringList tableCalls() {
        const bool band = f.w->SpFlt->isChecked();
        platform::Statement st(*f.w->database(),
                               band ? "SELECT CALL FROM CONTEST WHERE BAND = ? ORDER BY rowid"
                                    : "SELECT CALL FROM CONTEST ORDER BY rowid");
        if (band)
            st.bind(1, quill::qs(quill::kBands[std::size_t(f.w->currentBandIndex())].value));
        QStringList calls;
        while (st.step())
            calls << st.text(0);
        return calls;
    }

    // Empty when the grid lays out and reads exactly the table's view (and,
    // with `cursor`, stands on the table's current record); else what differs.
    QString gridOutOfStep(bool cursor = true) {
        QTableView *grid = f.w->DBGrid1;
        const QAbstractItemModel *m = grid->model();
        const platform::DataSet *t = f.w->ADOTable1;
        QStringList problems;
        const QStringList calls = tableCalls();
        if (m->rowCount() != calls.size())
            problems << QString("model: %1 rows for %2 QSOs").arg(m->rowCount()).arg(calls.size());
        if (grid->verticalHeader()->count() != calls.size())
            problems << QString("grid: %1 rows laid out for %2 QSOs")
                            .arg(grid->verticalHeader()->count())
                            .arg(calls.size());
        QStringList shown;
        for (int r = 0; r < m->rowCount(); ++r) {
            shown << m->index(r, quill::Call).data().toString();
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() != t->viewText(r, c))
                    problems << QString("row %1 column %2 reads \"%3\", the table \"%4\"")
                                    .arg(r)
                                    .arg(c)
                                    .arg(m->index(r, c).data().toString(), t->viewText(r, c));
        }
        if (shown != calls)
            problems << "grid " + shown.join(',') + ", table " + calls.join(',');
        if (cursor && !calls.isEmpty() && grid->currentIndex().row() != t->recNo())
            problems << QString("row %1 current in the grid, %2 in the table")
                            .arg(grid->currentIndex().row())
                            .arg(t->recNo());
        if (cursor && !calls.isEmpty() && !grid->selectionModel()->isSelected(grid->currentIndex()))
            problems << "the current cell is not marked";
        return problems.join('\n');
    }

    // The calls of the band's EDI records, in the order the file lists them.
    QStringList ediCalls(int band) {
        QStringList lines, calls;
        platform::readLines(setup::bandPaths(f.dir(), band, f.w->stationModel()->callName()).edi,
                            &lines, nullptr);
        for (const QStringList &r : reg1test::read(lines).records)
            calls << r.value(2);
        return calls;
    }

    void typeCall(const QString &call) {
        f.w->activateWindow();
        f.w->Edit3->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.w->Edit3));
        QTest::keyClicks(QApplication::focusWidget(), call);
        QCOMPARE(f.w->Edit3->text(), call);
    }

    // A cell of the grid edited as the operator edits one: a double-click,
    // the text typed over the old one, Enter.
    void editCell(int row, int column, const QString &text) {
        QTableView *grid = f.w->DBGrid1;
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // The program on the two-band log, the band filter down or released.
    void startOnTheLog(bool bandFilter) {
        f.addQsos(twoBandLog());
        f.start();
        if (QTest::currentTestFailed())
            return;
        if (!bandFilter)
            QTest::mouseClick(f.w->SpFlt, Qt::LeftButton);
        QCOMPARE(f.w->SpFlt->isChecked(), bandFilter);
    }

    // A band switch as the operator makes it: the view's last record current.
    void switchTo(int band) {
        QTest::mouseClick(f.w->bandSelectors[std::size_t(band)], Qt::LeftButton);
        QVERIFY(f.w->bandSelectors[std::size_t(band)]->isChecked());
        QCOMPARE(f.w->currentBandIndex(), band);
        QCOMPARE(f.w->ADOTable1->recNo(), f.w->ADOTable1->viewRowCount() - 1);
    }

    // The figures beside the grid are the listed band's: its QSO count.
    void expectFiguresOfTheList() {
        platform::Statement st(*f.w->database(),
                               "SELECT COUNT(*) FROM CONTEST WHERE BAND = ? AND NOTES <> 'DUPE'");
        st.bind(1, quill::qs(quill::kBands[std::size_t(f.w->currentBandIndex())].value));
        QVERIFY(st.step());
        QCOMPARE(f.w->StatusBar1->panel(5), QString::number(st.int64(0)));
    }

private slots:
    void init() { f.init(); }
    void cleanup() { f.stop(); }

    // A grid edit of BAND on the 144 MHz view: the QSO goes from that view
    // at once and shows on 432 MHz where the log and the EDI file have it.
    void bandEditMovesTheQso_data() {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<bool>("callTyped"); // the grid held by a call typed
        QTest::addColumn<QStringList>("left144");
        QTest::addColumn<QStringList>("on432");
        const QStringList middle144{"UR1AAA", "UR2BBB", "UR4DDD"},
            middle432{"UR3CCC", "SP1AAA", "SP2BBB"};
        QTest::newRow("nothing typed") << "UR3CCC" << false << middle144 << middle432;
        QTest::newRow("a call typed") << "UR3CCC" << true << middle144 << middle432;
        QTest::newRow("the band's last, a call typed")
            << "UR4DDD" << true << QStringList{"UR1AAA", "UR2BBB", "UR3CCC"}
            << QStringList{"SP1AAA", "UR4DDD", "SP2BBB"};
    }
    void bandEditMovesTheQso() {
        QFETCH(QString, moved);
        QFETCH(bool, callTyped);
        QFETCH(QStringList, left144);
        QFETCH(QStringList, on432);
        startOnTheLog(true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gridOutOfStep(false), QString());
        if (callTyped)
            typeCall("UR9ZZ");
        const int row = tableCalls().indexOf(moved);
        QVERIFY(row >= 0);

        // The editor is closed before its row goes: the view has no word
        // to say about it, and the grid stands on the QSO that followed (or
        // on the new last one).
        QTest::failOnWarning(QRegularExpression("editor"));
        editCell(row, quill::BandF, "432");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(tableCalls(), left144);
        QCOMPARE(gridOutOfStep(), QString());
        QCOMPARE(
            f.w->DBGrid1->currentIndex(),
            f.w->DBGrid1->model()->index(std::min(row, int(left144.size()) - 1), quill::BandF));
        QCOMPARE(f.w->Edit3->text(), callTyped ? QStringLiteral("UR9ZZ") : QString());

        switchTo(k432);
        QCOMPARE(tableCalls(), on432);
        QCOMPARE(gridOutOfStep(), QString());
        QCOMPARE(ediCalls(k432), tableCalls());
        expectFiguresOfTheList();
        switchTo(k144);
        QCOMPARE(gridOutOfStep(), QString());
        QCOMPARE(ediCalls(k144), tableCalls());
    }

    // No blank row after the log is emptied, whether a call was typed
    // before or not; the next band's view is whole too.
    void noBlankRowsAfterClearing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("bandFilter"); // SpFlt down before
        QTest::addColumn<bool>("callTyped");
        for (const bool typed : {false, true}) {
            const char *t = typed ? ", a call typed" : "";
            QTest::addRow("QSOs of the band cleared%s", t) << "clear" << true << typed;
            QTest::addRow("every QSO cleared%s", t) << "clear" << false << typed;
            QTest::addRow("new contest%s", t) << "new" << true << typed;
        }
    }
    void noBlankRowsAfterClearing() {
        QFETCH(QString, how);
        QFETCH(bool, bandFilter);
        QFETCH(bool, callTyped);
        startOnTheLog(bandFilter);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gridOutOfStep(!bandFilter), QString());
        if (callTyped)
            typeCall("UR9ZZ");

        if (how == "clear") {
            bool seen = false;
            whenShown(
                FDelRec, [] { QTest::mouseClick(FDelRec->Button1, Qt::LeftButton); }, &seen);
            f.w->MDelRecs->trigger();
            QVERIFY(seen);
        } else {
            f.w->MNew->trigger();
            QTRY_VERIFY(FNew->isVisible());
            QTest::mouseClick(FNew->Button1, Qt::LeftButton);
            QVERIFY(!FNew->isVisible());
            if (FTitle)
                FTitle->hide();
        }
        QCOMPARE(tableCalls(), QStringList{});
        QCOMPARE(gridOutOfStep(), QString());

        // The other band: its QSOs when only the band was cleared.
        if (!f.w->SpFlt->isChecked())
            QTest::mouseClick(f.w->SpFlt, Qt::LeftButton);
        switchTo(k432);
        QCOMPARE(tableCalls().size(), how == "clear" && bandFilter ? 2 : 0);
        QCOMPARE(gridOutOfStep(), QString());
    }

    // A call typed and abandoned with X (the button or Alt+D), or left
    // typed: every band switch lists the new band's QSOs at once, beside the
    // band's figures, with the last QSO current.
    void bandSwitchAfterACall_data() {
        QTest::addColumn<QString>("abandon");
        QTest::addColumn<bool>("bandFilter");
        for (const char *how : {"X", "Alt+D", "left typed"}) {
            QTest::addRow("%s, band view", how) << how << true;
            QTest::addRow("%s, whole log", how) << how << false;
        }
    }
    void bandSwitchAfterACall() {
        QFETCH(QString, abandon);
        QFETCH(bool, bandFilter);
        startOnTheLog(bandFilter);
        if (QTest::currentTestFailed())
            return;
        typeCall("UR9ZZ");
        if (abandon == "X")
            QTest::mouseClick(f.w->BtnDel, Qt::LeftButton);
        else if (abandon == "Alt+D")
            MainWindowFixture::key(Qt::Key_D, Qt::AltModifier);
        QCOMPARE(f.w->Edit3->text(), abandon == "left typed" ? QStringLiteral("UR9ZZ") : QString());

        for (const int band : {k432, k144, k432, 0}) {
            switchTo(band);
            QVERIFY2(gridOutOfStep().isEmpty(),
                     qPrintable(QString("%1 MHz: %2")
                                    .arg(quill::qs(quill::kBands[std::size_t(band)].value),
                                         gridOutOfStep())));
            expectFiguresOfTheList();
        }
    }

    // The highlighted row is the row "-" deletes, whatever the click that
    // picked it: one row marked, the current one, and the question names
    // that QSO. (Ctrl once marked a second cell beside the current one, or
    // unmarked the current row itself.)
    void theMarkedRowIsTheRowDeleted_data() {
        QTest::addColumn<int>("first");  // the row picked by a plain click; -1: none
        QTest::addColumn<int>("second"); // -1: no click
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::newRow("no click: the row the window opens on")
            << -1 << -1 << Qt::KeyboardModifiers();
        QTest::newRow("plain click") << 0 << 2 << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+click on another row")
            << 0 << 2 << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+click on the marked row")
            << 1 << 1 << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Shift+click") << 0 << 3 << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Shift+click upwards")
            << 3 << 1 << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void theMarkedRowIsTheRowDeleted() {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(Qt::KeyboardModifiers, held);
        startOnTheLog(true);
        if (QTest::currentTestFailed())
            return;
        QTableView *grid = f.w->DBGrid1;
        const auto click = [grid](int row, int column, Qt::KeyboardModifiers mods) {
            const QModelIndex cell = grid->model()->index(row, column);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods,
                              grid->visualRect(cell).center());
        };
        QCOMPARE(gridOutOfStep(), QString()); // the table's record marked from the start
        if (first >= 0)
            click(first, quill::Call, {});
        if (second >= 0)
            click(second, quill::Qra, held);
        else
            second = f.w->ADOTable1->recNo();

        QList<int> marked;
        for (const QModelIndex &r : grid->selectionModel()->selectedRows())
            marked << r.row();
        QCOMPARE(marked, QList<int>{second});
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), grid->model()->columnCount());
        QCOMPARE(grid->currentIndex().row(), second);
        QCOMPARE(gridOutOfStep(), QString());

        const QString call = grid->model()->index(second, quill::Call).data().toString();
        const QString time = grid->model()->index(second, quill::Time).data().toString();
        QStringList left = tableCalls();
        left.removeAt(second);
        bool seen = false;
        QString question;
        whenShown(
            FDelRec,
            [&] {
                question = FDelRec->Label2->text();
                QTest::mouseClick(FDelRec->Button1, Qt::LeftButton);
            },
            &seen);
        QTest::mouseClick(f.w->BtnDelRec, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY2(question.contains(call) && question.contains(time), qPrintable(question));
        QCOMPARE(tableCalls(), left);
        QCOMPARE(gridOutOfStep(), QString());
    }
};

QTEST_MAIN(TestLogGrid)
#include "test_loggrid.moc"
