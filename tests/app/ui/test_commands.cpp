// The main window's show, its menu commands, small buttons and clicks: the
// windows they open, the documents, the band filter button, the deletion
// dialog and the full recount.

#include "test_commands_fixture.h"

#include "app/ui/smallwindows.h"
#include "cluster/ui/tfclust.h"
#include "common/qsofields.h"
#include "keyer/cwtiming.h"
#include "keyer/ui/tflpt.h"
#include "keyer/ui/tfmacros.h"
#include "keyer/ui/tfports.h"
#include "logging/reg1test.h"
#include "logging/snapshot.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"
#include "setup/stationmodel.h"
#include "setup/ui/setupwindows.h"
#include "setup/ui/tfinfo.h"
#include "stats/ui/statwindows.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Drives the started main window through its menu actions, shortcut keys, mouse clicks and
// dialogs, then checks the widgets, tables, files and settings each one leaves behind. Each slot
// adds any QSOs to the log before starting the fixture, and most slots return early if the start
// failed. Modal dialogs are answered from inside their own loops by callbacks run once they show.
// Message boxes take their answers from a queue and are read back from a list of those shown.
// mixedLog gives four 144 QSOs, one a zero-point dupe and one with no locator, plus one 432 QSO.
QList<Qso> mixedLog() {
    return {
        {"", "", "144", "UR1AAA", "001", "KO50AA", "120", "120", ""},
        {"", "", "144", "UR2BBB", "002", "KO50BB", "300", "300", ""},
        {"", "", "144", "UR1AAA", "003", "KO51AA", "120", "0", "DUPE"},
        {"", "", "144", "UR4DDD", "004", "", "7", "7", ""},
        {"", "", "432", "UR5EEE", "001", "KN09AA", "60", "240", ""},
    };
}

} // namespace

// Qt runs init before each slot and cleanup after it, so each test gets a freshly initialised
// fixture that is stopped afterwards.
class TestCommands : public QObject {
    Q_OBJECT
    MainWindowFixture f;

private slots:
    void init() { f.init(); }
    void cleanup() { f.stop(); }

    void firstShow() {
        // The window is built but not yet shown, so the macro texts and speed set below are in
        // place before the show puts them on the keys and into the keyer.
        f.start(false);
        auto *w = f.w;
        FMacros->edit(1)->setText("CQ");
        FMacros->edit(4)->setText("CQ TEST ~[MYCALL]");
        FMacros->edit(7)->setText("R&R");
        FMacros->edit(16)->setText("TU ~[MYCALL]");
        w->Edit18->setText("100");
        app::mainUnit().CwTiming.setSpeedFactor(1.0);
        // The show is what copies the macro captions onto the F-keys and sets the keyer timing
        // from the speed of 100 in Edit18 with factor 1.0.
        w->show();
        // Focus only arrives once events are processed, hence the retrying compare.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edit3));
        QCOMPARE(w->BtnF[0]->text(), QStringLiteral("F1CQ"));
        QCOMPARE(w->BtnF[0]->toolTip(), QStringLiteral("CQ TEST ~[MYCALL]"));
        QCOMPARE(w->BtnF[1]->text(), QStringLiteral("F2::UR")); // the first run's caption
        QCOMPARE(w->BtnF[3]->text(), QStringLiteral("F4R&&R")); // shown as "F4R&R"
        QCOMPARE(w->BtnF[3]->toolTip(), QStringLiteral("TU ~[MYCALL]"));
        QCOMPARE(w->BtnF[11]->text(), QStringLiteral("F12::?"));
        QCOMPARE(app::mainUnit().CwTiming.times(), (keyer::CwTimes{175, 50, 50, 150, 200}));
        for (QLineEdit *e : {w->Edit3, w->Edit5, w->Edit8, w->Edit9, w->Edit17})
            QCOMPARE(e->font().family(), QStringLiteral("Veravuz Ezuvuri"));
        // Edit4 is left out of the font given to the entry fields above.
        QCOMPARE(w->Edit4->font().family() == QStringLiteral("Veravuz Ezuvuri"), false);

        // The macro editor's captions reach the keys when it closes.
        bool seen = false;
        // Edit 2 is changed and the editor rejected from inside its modal loop, so the check below
        // shows that closing by reject still carries the captions to the keys.
        whenShown(
            FMacros,
            [] {
                FMacros->edit(2)->setText("QRZ?");
                FMacros->reject();
            },
            &seen);
        w->MMacros->trigger();
        QVERIFY(seen);
        QCOMPARE(w->BtnF[1]->text(), QStringLiteral("F2QRZ?"));
    }

    void splash() {
        f.start(false);
        // A splash made just now, so that a slow start does not use up its time.
        delete FLoad.data();
        // The fixture's splash is deleted before the new one replaces it, so only one splash is
        // alive when the show runs.
        FLoad = new TFLoad(1000);
        QPointer<TFLoad> splash = FLoad;
        // The splash runs its own modal loop inside the show; look from there.
        bool modal = false;
        QString caption, text;
        // The splash is the timer's context, so if it is already gone at 50 ms the lambda never
        // runs and modal stays false.
        QTimer::singleShot(50, splash, [&] {
            modal = splash->isVisible() && QApplication::activeModalWidget() == splash;
            caption = splash->windowTitle();
            text = splash->findChild<QLabel *>()->text();
        });
        f.w->show();
        // It closes itself and is freed; the window's show then goes on.
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 10000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.w->Edit3));
        QVERIFY(modal);
        QCOMPARE(caption, QStringLiteral("   Quillborovance"));
        QCOMPARE(text, QStringLiteral("Ініціалізація логу. Зачекайте будь ласка.."));
    }

    void splashTimeAlreadyUp() {
        f.start(false);
        QVERIFY(FLoad);
        QPointer<TFLoad> splash = FLoad;
        bool shown = false;
        // finished is only emitted if the splash actually runs as a dialog.
        connect(splash, &QDialog::finished, this, [&] { shown = true; });
        f.w->show();
        QTRY_VERIFY(splash.isNull());
        // The splash made during start has used up its time by the show, so it is freed without
        // ever running.
        QVERIFY(!shown);
    }

    void aboutWindow() {
        f.start();
        // A failed check inside the fixture's start only returns from start, so the slot must stop
        // here itself.
        if (QTest::currentTestFailed())
            return;
        f.w->MAbout->trigger();
        QVERIFY(FApp->isVisible());
        QCOMPARE(FApp->windowTitle(), QStringLiteral(" About Quillborovance"));
        QVERIFY(FApp->findChild<QLabel *>("Label2"));
        QCOMPARE(FApp->findChild<QLabel *>("Label2")->text(),
                 QStringLiteral("IARU Region 1 FieldDay Contest Logging Program"));
        // The platform named is this program's own.
        QCOMPARE(FApp->findChild<QLabel *>("Label3")->text(), QStringLiteral("for Linux"));
        // A click on the label closes the window.
        QTest::mouseClick(FApp->findChild<QLabel *>("Label2"), Qt::LeftButton);
        QVERIFY(!FApp->isVisible());
        // The same FApp object shows again, so hiding did not destroy it.
        f.w->MAbout->trigger(); // only hidden: shown again
        QVERIFY(FApp->isVisible());
    }

    void windowsOpen_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        // A modal window is checked from inside its own loop; any other window is checked by its
        // visibility after the command returns.
        QTest::addColumn<bool>("modal");
        QTest::newRow("new contest") << "MNew"
                                     << "FNew" << false;
        QTest::newRow("LPT state") << "MLpt"
                                   << "FLpt" << false;
        QTest::newRow("QSO statistics") << "MInfo"
                                        << "FInfo" << false;
        QTest::newRow("locator statistics") << "MLoc"
                                            << "FStat" << false;
        QTest::newRow("DX cluster") << "MClust"
                                    << "FClust" << false;
        QTest::newRow("station data") << "MTitle"
                                      << "FTitle" << false;
        QTest::newRow("import") << "MImp"
                                << "FImp" << true;
        QTest::newRow("macros") << "MMacros"
                                << "FMacros" << true;
        QTest::newRow("ports") << "MPort"
                               << "FPorts" << true;
    }
    void windowsOpen() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(bool, modal);
        f.start();
        if (QTest::currentTestFailed())
            return;
        QWidget *win = nullptr;
        // Windows are found by object name among the top-level widgets; the last match wins.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == window)
                win = t;
        QVERIFY(win);
        // No window is visible before its command runs.
        QVERIFY(!win->isVisible());
        if (window == QLatin1String("FInfo")) // stays above the main window
            QCOMPARE(win->parentWidget(), static_cast<QWidget *>(FMain.data()));
        bool seen = false;
        // A modal dialog would block the trigger, so it is rejected from inside its own loop once
        // it shows.
        if (modal)
            whenShown(
                qobject_cast<QDialog *>(win), [win] { qobject_cast<QDialog *>(win)->reject(); },
                &seen);
        f.w->findChild<QAction *>(item)->trigger();
        if (modal) {
            QVERIFY(seen);
        } else {
            QVERIFY(win->isVisible());
            // Over the main window and whole on the screen, wherever the
            // window manager would have put it.
            const QRect avail = f.w->screen()->availableGeometry();
            if (window != "FStat") // the band-locator dialog keeps its own place
                QVERIFY(qAbs(win->geometry().center().x() - f.w->frameGeometry().center().x()) <=
                            1 ||
                        win->width() >= avail.width());
            // The message gives the window's name and geometry when it sticks out of the available
            // area.
            QVERIFY2(avail.contains(win->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                    .arg(window)
                                    .arg(win->x())
                                    .arg(win->y())
                                    .arg(win->width())
                                    .arg(win->height())));
        }
    }

    void documents() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        QStringList opened;
        bool opens = true;
        // The comma operator records the path and then returns opens, so the test can make the
        // desktop's open fail.
        w->openDocument = [&](const QString &p) { return opened << p, opens; };
        QString chosen;
        w->chooseLogFile = [&] { return chosen; };
        platform::writeLines(f.dir() + "/help.txt", {"help"}, nullptr);
        // A reference to the list of shown boxes, so its size grows as each box appears.
        const auto &boxes = platform::MessageBoxes::shown();

        w->MTutor->trigger(); // by absolute path from the contest folder
        QCOMPARE(opened, QStringList{f.dir() + "/help.txt"});
        w->MHistory->trigger(); // missing: reported, nothing opened
        QCOMPARE(opened.size(), 1);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.last().text.contains(f.dir() + "/history.txt"));

        // chosen is still empty here, which stands for a cancelled file choice.
        w->MOpLog->trigger(); // a cancelled choice opens nothing
        QCOMPARE(opened.size(), 1);
        QCOMPARE(boxes.size(), 1);
        chosen = f.dir() + "/Log/sum.log";
        // With a path now chosen, Ctrl+E opens that file.
        f.key(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(opened.last(), chosen);

        f.key(Qt::Key_B, Qt::ControlModifier);
        // Ctrl+B opens the database file itself, by its absolute path.
        QCOMPARE(opened.last(), w->database()->filePath());
        QVERIFY(QFileInfo(opened.last()).isAbsolute());

        opens = false; // the desktop could not open it: reported
        w->MTutor->trigger();
        // Only the failed open added a box: the count goes from 1 to 2.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.last().icon, platform::MessageBoxes::Icon::Error);
    }

    void bandFilterButton() {
        // Two 144 QSOs and one 432 QSO, with dates on both sides of a year end.
        f.addQsos({{"28.12.26", "23:50", "144", "UR1AAA", "001", "KO50AA", "10", "10", ""},
                   {"01.01.27", "00:10", "432", "UR2BBB", "001", "KO51AA", "10", "40", ""},
                   {"01.01.27", "00:20", "144", "UR3CCC", "002", "KO52AA", "10", "10", ""}});
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        // The band filter is on after start, so the first click turns it off.
        QTest::mouseClick(w->SpFlt, Qt::LeftButton);
        QVERIFY(!w->SpFlt->isChecked());
        QCOMPARE(w->mnemonicCaption(w->SpFlt), QStringLiteral("Всі"));
        QCOMPARE(TFMain::fontColor(w->Edit17), clRed);
        QVERIFY(!w->ADOTable1->filtered());
        // In the order logged: "01.01.27" sorts before "28.12.26" as text.
        QStringList calls;
        for (int r = 0; r < w->ADOTable1->recordCount(); ++r)
            calls << w->ADOTable1->viewText(r, quill::Call);
        QCOMPARE(calls, (QStringList{"UR1AAA", "UR2BBB", "UR3CCC"}));
        // The current record is the last of the three.
        QCOMPARE(w->ADOTable1->recNo(), 2);

        QTest::mouseClick(w->SpFlt, Qt::LeftButton);
        QVERIFY(w->SpFlt->isChecked());
        QCOMPARE(w->mnemonicCaption(w->SpFlt), QStringLiteral("Ді&апазон"));
        QCOMPARE(TFMain::fontColor(w->Edit17), clNavy);
        // Filtered to band 144 with no index order: two records, and the current one is UR3CCC,
        // the last 144 QSO.
        QCOMPARE(w->ADOTable1->filterText(), QStringLiteral("BAND = '144'"));
        QCOMPARE(w->ADOTable1->indexFieldNames(), QString());
        QCOMPARE(w->ADOTable1->recordCount(), 2);
        QCOMPARE(w->ADOTable1->fieldText("CALL"), QStringLiteral("UR3CCC"));
    }

    void toggleButtonsFocusTheCall() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        // Focus is moved off the call field first, so the check proves that the click itself
        // returns focus to Edit3.
        f.w->Edit19->setFocus();
        QTest::mouseClick(f.w->SpWL, Qt::LeftButton);
        QVERIFY(f.w->SpWL->isChecked());
        QCOMPARE(f.focusName(), QStringLiteral("Edit3"));
        f.w->Edit19->setFocus();
        QTest::mouseClick(f.w->SpCQ, Qt::LeftButton);
        QVERIFY(f.w->SpCQ->isChecked());
        QCOMPARE(f.focusName(), QStringLiteral("Edit3"));
    }

    void positionItem() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        // Each trigger toggles the item, swaps which of the two group boxes is visible and moves
        // focus to that box's field.
        f.w->MPos->trigger();
        QVERIFY(f.w->MPos->isChecked());
        QVERIFY(f.w->GroupBox2->isVisible());
        QVERIFY(!f.w->GroupBox3->isVisible());
        QCOMPARE(f.focusName(), QStringLiteral("Edit1"));
        f.w->MPos->trigger();
        QVERIFY(!f.w->MPos->isChecked());
        QVERIFY(!f.w->GroupBox2->isVisible());
        QVERIFY(f.w->GroupBox3->isVisible());
        QCOMPARE(f.focusName(), QStringLiteral("Edit3"));
    }

    void clicksGiveTheGridBack() {
        f.addQsos(mixedLog());
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *t = f.w->ADOTable1;
        // Holding the controls stands for a pending call change; a click on a grid cell must
        // release them.
        t->holdControls();
        const QModelIndex cell = f.w->DBGrid1->model()->index(0, 0);
        QTest::mouseClick(f.w->DBGrid1->viewport(), Qt::LeftButton, {},
                          f.w->DBGrid1->visualRect(cell).center());
        QVERIFY(!t->controlsHeld());
        t->holdControls();
        // A click on the central widget at a fixed point also releases the controls.
        QTest::mouseClick(f.w->centralWidget(), Qt::LeftButton, {}, QPoint(630, 20));
        QVERIFY(!t->controlsHeld());
    }

    void callClickClearsTheDupeMark() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        w->Edit3->setText("UR1AAA");
        // The call and the serial are both marked red, as they are for a dupe.
        w->markCall(clRed);
        TFMain::setFontColor(w->Edit5, clRed);
        QTest::mouseClick(w->Edit3, Qt::LeftButton);
        QCOMPARE(TFMain::fontColor(w->Edit3), clNavy);
        QCOMPARE(TFMain::fontColor(w->Edit5), clNavy);
        QCOMPARE(w->Edit3->text(), QStringLiteral("UR1AAA"));
        // Only the red mark is cleared: a navy call leaves the serial as it is.
        TFMain::setFontColor(w->Edit5, clRed);
        QTest::mouseClick(w->Edit3, Qt::LeftButton);
        QCOMPARE(TFMain::fontColor(w->Edit5), clRed);
    }

    void deletion_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("qsosLeft");
        QTest::addColumn<int>("qraLeft");
        // "keep" means Edit17 must still show the serial it had before the command; clearing every
        // QSO resets it to "001".
        QTest::addColumn<QString>("nextSerial");
        QTest::newRow("one QSO") << "BtnDelRec"
                                 << " Вилучення записів" << true << 1099 << 3 << "keep";
        QTest::newRow("one QSO, no") << "BtnDelRec"
                                     << " Вилучення записів" << false << 1100 << 3 << "keep";
        QTest::newRow("every QSO") << "MDelRecs"
                                   << " Очищення бази QSO" << true << 0 << 3 << "001";
        QTest::newRow("every QSO, no") << "MDelRecs"
                                       << " Очищення бази QSO" << false << 1100 << 3 << "keep";
        QTest::newRow("every locator") << "MDelQra"
                                       << " Очищення бази QRA" << true << 1100 << 0 << "keep";
    }
    void deletion() {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(bool, yes);
        QFETCH(int, qsosLeft);
        QFETCH(int, qraLeft);
        QFETCH(QString, nextSerial);
        QList<Qso> log;
        // 1100 QSOs, all on 144, each with its own call and serial.
        for (int i = 1; i <= 1100; ++i)
            log << Qso{
                "",   "",   "144", QStringLiteral("UR%1A").arg(i), QString::number(i), "KO50AA",
                "10", "10", ""};
        f.addQsos(log);
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        // Two locator records are appended so that the QRA table has records for its clearing to
        // remove.
        for (const QString call : {"UR1A", "UR2A"}) {
            w->ADOTable2->append();
            w->ADOTable2->setFieldText("CALL", call);
            w->ADOTable2->post();
        }
        // The whole log in view, the deletions take every band.
        f.key(Qt::Key_F, Qt::ControlModifier);
        const QString serialBefore = w->Edit17->text();

        bool seen = false;
        QString shownCaption;
        whenShown(
            FDelRec,
            [&] {
                shownCaption = FDelRec->windowTitle();
                QCOMPARE(FDelRec->Label1->text(), QStringLiteral("Ви впевнені у своєму бажанні?"));
                // Button1 answers yes and Button2 answers no, as set by the data row.
                QTest::mouseClick(yes ? FDelRec->Button1 : FDelRec->Button2, Qt::LeftButton);
            },
            &seen);
        if (command == QLatin1String("BtnDelRec"))
            QTest::mouseClick(w->BtnDelRec, Qt::LeftButton);
        else
            w->findChild<QAction *>(command)->trigger();
        QVERIFY(seen);
        QCOMPARE(shownCaption, caption);
        // Either answer closes the dialog.
        QVERIFY(!FDelRec->isVisible());
        QCOMPARE(w->ADOTable1->recordCount(), qsosLeft);
        QCOMPARE(w->ADOTable2->recordCount(), qraLeft);
        QCOMPARE(w->Edit17->text(),
                 nextSerial == QLatin1String("keep") ? serialBefore : nextSerial);
        // A QSO deletion brings the band's EDI file along with the table at once.
        if (yes && command != QLatin1String("MDelQra")) {
            QStringList edi;
            // The band's EDI file is read from the band 1 path under the station's call; it must
            // hold as many records as the table has left.
            QVERIFY(platform::readLines(
                setup::bandPaths(f.dir(), 1, w->stationModel()->callName()).edi, &edi, nullptr));
            QCOMPARE(reg1test::read(edi).records.size(), qsosLeft);
        }
    }

    void deletingWithTheNewContestOpen() {
        const QString sum = "Log/sum.log";
        f.addQsos(mixedLog());
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        QStringList before;
        QVERIFY(platform::readLines(f.dir() + "/" + sum, &before, nullptr));
        // The new-contest window is left open during the deletion.
        w->MNew->trigger();
        QVERIFY(FNew->isVisible());
        const QString serial = w->Edit17->text();
        bool seen = false;
        whenShown(
            FDelRec, [] { FDelRec->Button1->click(); }, &seen);
        // click fires at once without the event loop; the dialog is answered from inside its loop.
        w->BtnDelRec->click();
        QVERIFY(seen);
        // One record less; no new contest: the serial and the log stay, and
        // sum.log (its header kept; start-up wrote it from the log's five
        // QSOs) holds the four QSOs left.
        QCOMPARE(w->ADOTable1->recordCount(), 3);
        QCOMPARE(w->Edit17->text(), serial);
        QVERIFY(FNew->isVisible());
        QStringList after;
        QVERIFY(platform::readLines(f.dir() + "/" + sum, &after, nullptr));
        QCOMPARE(after.mid(0, 5), before.mid(0, 5));
        // Worked numbers: 5 header lines, 5 QSOs and 3 more lines make 13 before, and 12 after one
        // deletion.
        QCOMPARE(before.size(), 5 + 5 + 3);
        QCOMPARE(after.size(), before.size() - 1);
    }

    void deletingThePickedQso_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("callTyped"); // the grid's updates held back by a call change
        QTest::newRow("first") << 0 << false;
        QTest::newRow("middle") << 1 << false;
        QTest::newRow("middle, after a call") << 1 << true;
        // Row 3 is the last of the band's four QSOs, so no record follows it.
        QTest::newRow("last") << 3 << false;
    }
    void deletingThePickedQso() {
        QFETCH(int, row);
        QFETCH(bool, callTyped);
        f.addQsos(mixedLog());
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        const QStringList calls{"UR1AAA", "UR2BBB", "UR1AAA", "UR4DDD"}; // 144 MHz, by serial
        const int callCol = w->ADOTable1->fieldIndex("CALL");
        if (callTyped) {
            // Typing a call holds back the grid's updates; the grid click must still pick the row.
            QTest::keyClicks(w->Edit3, "UR9");
            QVERIFY(w->ADOTable1->controlsHeld());
        }
        const QModelIndex cell = w->DBGrid1->model()->index(row, callCol);
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {},
                          w->DBGrid1->visualRect(cell).center());
        QCOMPARE(w->ADOTable1->recNo(), row);
        // Rows follow the serials, so row 1 holds "002".
        QCOMPARE(w->ADOTable1->fieldText("NR_S"), QStringLiteral("00%1").arg(row + 1));

        bool seen = false;
        whenShown(
            FDelRec, [] { QTest::mouseClick(FDelRec->Button1, Qt::LeftButton); }, &seen);
        QTest::mouseClick(w->BtnDelRec, Qt::LeftButton);
        QVERIFY(seen);
        QStringList left;
        for (int r = 0; r < w->ADOTable1->viewRowCount(); ++r)
            left << w->ADOTable1->viewText(r, w->ADOTable1->fieldIndex("NR_S"));
        QStringList expected{"001", "002", "003", "004"};
        expected.removeAt(row);
        QCOMPARE(left, expected);
        // The grid stands on the table's record, the one after the deleted QSO.
        QCOMPARE(w->DBGrid1->currentIndex().row(), w->ADOTable1->recNo());
        // Worked: after deleting row 0 the current QSO is UR2BBB, row 1's successor is calls.at(2)
        // "UR1AAA", and deleting row 3 falls back to calls.at(2), also "UR1AAA".
        const QString next = row + 1 < calls.size() ? calls.at(row + 1) : calls.at(row - 1);
        QCOMPARE(w->ADOTable1->fieldText("CALL"), next);
    }

    void recount() {
        f.addQsos(mixedLog());
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        // Every panel is set to "x" first, so only a recount can put the figures back.
        for (QLabel *l : {w->Panel9, w->Panel10})
            l->setText("x");
        w->StatusBar1->setPanel(4, "x");
        w->StatusBar1->setPanel(5, "x");
        // The band filter on: the view is the band's.
        QTest::mouseClick(w->Panel10, Qt::LeftButton);
        QCOMPARE(w->StatusBar1->panel(5), QStringLiteral("3")); // valid QSOs, the dupe apart
        QCOMPARE(w->PanelDUP->text(), QStringLiteral("1"));
        QCOMPARE(w->Panel10->text(), QStringLiteral("1")); // the dupe's square is not counted
        // Worked: 120 + 300 + 7 = 427 points, since the dupe's 0 adds nothing.
        QCOMPARE(w->Panel9->text(), QStringLiteral("427"));
        // 300 is the largest QRB among the band's QSOs.
        QCOMPARE(w->StatusBar1->panel(4), QStringLiteral("300 км"));

        f.key(Qt::Key_F, Qt::ControlModifier); // the whole log
        QTest::mouseClick(w->Panel10, Qt::LeftButton);
        // With the filter off, the figures stay the same as the band's.
        QCOMPARE(w->StatusBar1->panel(5), QStringLiteral("3"));
        QCOMPARE(w->Panel10->text(), QStringLiteral("1")); // the dupe's square is not counted
        // The recount shows no message box.
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
    }

    // The reload asks first, naming both counts; a snapshot that lacks QSOs
    // of the database says so, and nothing is deleted without the answer.
    void snapshotReload() {
        f.addQsos(mixedLog());
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        using Boxes = platform::MessageBoxes;
        auto count = [w] {
            // Counts every row of the table, with no band filter.
            platform::Statement st(*w->database(), "SELECT COUNT(*) FROM CONTEST");
            st.step();
            return int(st.int64(0));
        };
        const int all = count();
        const QString path = logging::snapshotPath(f.dir());
        QString error;
        // The snapshot is taken before the table is emptied, so it holds all the rows.
        QVERIFY2(logging::saveSnapshot(*w->database(), path, &error), qPrintable(error));
        w->database()->exec("DELETE FROM \"CONTEST\"");
        w->ADOTable1->refresh();
        QCOMPARE(w->ADOTable1->recordCount(), 0);

        Boxes::clearShown();
        // The answer is queued before Ctrl+F5 asks its question.
        Boxes::queueAnswer(Boxes::IdYes);
        f.key(Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(Boxes::shown().size(), 1);
        QCOMPARE(Boxes::shown()[0].icon, Boxes::Icon::Question);
        QVERIFY2(Boxes::shown()[0].text.contains(
                     QStringLiteral("У копії QSO: %1. У базі QSO: 0.").arg(all)),
                 qPrintable(Boxes::shown()[0].text));
        // An empty database lacks nothing from the snapshot, so the text has no such line.
        QVERIFY(!Boxes::shown()[0].text.contains(QStringLiteral("немає")));
        QCOMPARE(w->ADOTable1->recordCount(), 4); // the band's, under the filter
        // The band filter stays on after the reload, and the current record is the last of the
        // four.
        QCOMPARE(w->ADOTable1->recNo(), 3);
        QCOMPARE(count(), all);

        // A QSO committed after the snapshot was written: "No" keeps it.
        w->database()->exec("INSERT INTO CONTEST (DATE, TIME, BAND, MODE, CALL, QRA, QRB, PTS) "
                            "VALUES ('01.01.25', '01:00', '144', 'CW', 'UT9ZZ', 'KN39AB', '10', "
                            "'10')");
        Boxes::clearShown();
        Boxes::queueAnswer(Boxes::IdNo);
        w->MReBase->trigger();
        QCOMPARE(Boxes::shown().size(), 1);
        QVERIFY2(Boxes::shown()[0].text.contains(
                     QStringLiteral("У копії QSO: %1. У базі QSO: %2.").arg(all).arg(all + 1)),
                 qPrintable(Boxes::shown()[0].text));
        QVERIFY2(
            Boxes::shown()[0].text.contains(QStringLiteral("У копії немає 1 QSO, які є в базі")),
            qPrintable(Boxes::shown()[0].text));
        QCOMPARE(count(), all + 1);

        // Unanswered (Enter), the question answers "Ні".
        Boxes::clearShown();
        // No answer is queued, so the default button answers.
        w->MReBase->trigger();
        QCOMPARE(Boxes::shown().size(), 1);
        QCOMPARE(Boxes::shown()[0].buttons, Boxes::Buttons::YesNoDefaultNo);
        QCOMPARE(count(), all + 1);

        // No snapshot: reported, and the table keeps what it has.
        QVERIFY(QFile::remove(path));
        Boxes::clearShown();
        w->MReBase->trigger();
        QCOMPARE(Boxes::shown().size(), 1);
        QCOMPARE(Boxes::shown()[0].icon, Boxes::Icon::Error);
        QCOMPARE(count(), all + 1);
    }

    // A speed typed with a decimal comma is kept in the form the next start
    // reads: the keyer runs at that speed again.
    void speedWithACommaSurvivesARestart() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        f.w->Edit18->setFocus();
        // Selecting all makes the typed text replace the old speed.
        f.w->Edit18->selectAll();
        QTest::keyClicks(f.w->Edit18, QStringLiteral("120,5"));
        // Moving focus off Edit18 commits the typed speed before the exit.
        f.w->Edit3->setFocus();
        f.key(Qt::Key_X, Qt::ControlModifier);
        // The windows and the main unit are torn down, so the ini read next holds what the exit
        // wrote.
        DestroyWindows();
        app::MainUnitExit();
        platform::SettingsRegistry reg(f.ini());
        QCOMPARE(reg.readString(platform::SettingsRegistry::Key::Main, "CWSpeed"),
                 QStringLiteral("120.5"));

        f.start();
        QCOMPARE(f.w->Edit18->text(), QStringLiteral("120.5"));
        // The keyer factor comes from the speed read back as 120.5.
        QCOMPARE(app::mainUnit().CwTiming.speedFactor(), keyer::factorForCpm(120.5));
    }

    void exitWritesTheSettings() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        // Worked: PageUp raises the speed of 100 by 5, and the exit stores 105.
        f.w->Edit18->setText("100");
        f.key(Qt::Key_PageUp);
        f.key(Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!f.w->isVisible());
        const QString ini = f.ini();
        // The ini path is taken before the windows are destroyed.
        DestroyWindows();
        platform::SettingsRegistry reg(ini);
        QCOMPARE(reg.readString(platform::SettingsRegistry::Key::Main, "CWSpeed"),
                 QStringLiteral("105"));
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
