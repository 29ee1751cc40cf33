// The main window's keyboard commands through the real input path: keys go
// to the focused control, the window's key preview acts and the key goes on.
// Letters also come as the Cyrillic letters of the same keys.

#include "test_commands_fixture.h"

#include "common/qsofields.h"
#include "keyer/ui/tfports.h"
#include "platform/ui/formtimer.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Modifiers are kept as KeyboardModifiers so they can be combined with | (kAlt | kCtrl) and then
// stored in the int data columns with int(...).
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Cyrillic letters of the Ukrainian and Russian layouts on the keys named.
constexpr int kCyrA = 0x0410;    // А on F
constexpr int kCyrV = 0x0412;    // В on D
constexpr int kCyrI = 0x0406;    // І on S (Ukrainian)
constexpr int kCyrY = 0x042B;    // Ы on S (Russian)
constexpr int kCyrT = 0x0422;    // Т on N
constexpr int kCyrSh = 0x0428;   // Ш on I
constexpr int kCyrJ = 0x0419;    // Й on Q
constexpr int kCyrU = 0x0423;    // У on E
constexpr int kCyrCh = 0x0427;   // Ч on X
constexpr int kCyrL = 0x041B;    // Л on K
constexpr int kCyrSoft = 0x042C; // Ь on M

} // namespace

// Every test calls f.start() and returns at once if the start already failed, so later steps never
// touch a window that did not come up.
class TestShortcuts : public QObject {
    Q_OBJECT
    MainWindowFixture f;

private slots:
    // init runs before each test function and each data row, and cleanup after it, so every row
    // starts with a fresh fixture.
    void init() { f.init(); }
    void cleanup() { f.stop(); }

    // Each row gives the line edit focused first, the key code, the modifier bits as an int, the
    // name of the widget expected to hold the focus afterwards, and the expected Panel12 text.
    void focusJumps_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cwMode");
        QTest::newRow("Alt+C") << "Edit19" << int(Qt::Key_C) << int(kAlt) << "Edit3"
                               << "Макрос";
        QTest::newRow("Alt+N") << "Edit3" << int(Qt::Key_N) << int(kAlt) << "Edit5"
                               << "Макрос";
        QTest::newRow("Alt+G") << "Edit3" << int(Qt::Key_G) << int(kAlt) << "Edit6"
                               << "Макрос";
        QTest::newRow("Alt+I") << "Edit3" << int(Qt::Key_I) << int(kAlt) << "Edit11"
                               << "Макрос";
        // Alt+S is the only row whose expected Panel12 text differs from the others; the Cyrillic
        // letters on the S key (І and Ы) expect the same.
        QTest::newRow("Alt+S") << "Edit3" << int(Qt::Key_S) << int(kAlt) << "Edit19"
                               << "Буфер";
        QTest::newRow("Alt+H") << "Edit3" << int(Qt::Key_H) << int(kAlt) << "Edit1"
                               << "Макрос";
        // With Ctrl added, H does not move the focus to Edit1; it stays in Edit3, where the row
        // started.
        QTest::newRow("Ctrl+Alt+H ends in the call")
            << "Edit3" << int(Qt::Key_H) << int(kAlt | kCtrl) << "Edit3"
            << "Макрос";
        QTest::newRow("Alt+Т") << "Edit3" << kCyrT << int(kAlt) << "Edit5"
                               << "Макрос";
        QTest::newRow("Alt+Ш") << "Edit3" << kCyrSh << int(kAlt) << "Edit11"
                               << "Макрос";
        QTest::newRow("Alt+І") << "Edit3" << kCyrI << int(kAlt) << "Edit19"
                               << "Буфер";
        QTest::newRow("Alt+Ы") << "Edit3" << kCyrY << int(kAlt) << "Edit19"
                               << "Буфер";
    }
    // Only three columns are fetched; "to" and "cwMode" are compared straight from the data row by
    // QTEST.
    void focusJumps() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, mods);
        f.start();
        if (QTest::currentTestFailed())
            return;
        QLineEdit *box = f.w->findChild<QLineEdit *>(from);
        box->setFocus();
        const QString before = box->text();
        f.key(key, Qt::KeyboardModifiers(mods));
        QTEST(f.focusName(), "to");
        // Panel12 holds the mode text expected for each key.
        QTEST(f.w->Panel12->text(), "cwMode");
        // A command letter types nothing into the box it was pressed in.
        QCOMPARE(box->text(), before);
    }

    // Alt+H shows GroupBox2 without checking MPos, and triggering MPos checks it while GroupBox2
    // stays shown; Ctrl+H then unchecks MPos, swaps to GroupBox3 and leaves the focus in Edit3.
    void groupsAndTimeCorrector() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        f.key(Qt::Key_H, kAlt);
        QVERIFY(f.w->GroupBox2->isVisible());
        QVERIFY(!f.w->GroupBox3->isVisible());
        QVERIFY(!f.w->MPos->isChecked());
        f.w->MPos->trigger(); // checks the item and shows the group already shown
        QVERIFY(f.w->MPos->isChecked());
        QVERIFY(f.w->GroupBox2->isVisible());
        f.key(Qt::Key_H, kCtrl);
        QVERIFY(!f.w->MPos->isChecked());
        QVERIFY(f.w->GroupBox3->isVisible());
        QVERIFY(!f.w->GroupBox2->isVisible());
        QCOMPARE(f.focusName(), QStringLiteral("Edit3"));

        // Alt+O shows Panel15, Edit20 and UpDown1 together without checking MTos; Ctrl+O hides all
        // three.
        f.key(Qt::Key_O, kAlt);
        QVERIFY(f.w->Panel15->isVisible() && f.w->Edit20->isVisible() && f.w->UpDown1->isVisible());
        QVERIFY(!f.w->MTos->isChecked());
        f.key(Qt::Key_O, kCtrl);
        QVERIFY(!f.w->Panel15->isVisible() && !f.w->Edit20->isVisible() &&
                !f.w->UpDown1->isVisible());
    }

    // Alt puts a switch down and Ctrl lifts it; its font turns clNavy when down and clBlack when
    // up.
    void switches() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        f.w->Edit5->setFocus();
        // Pressed from Edit5, the key also moves the focus to Edit3.
        f.key(kCyrJ, kAlt); // Alt+Q under a Cyrillic layout
        QVERIFY(w->SpCQ->isChecked());
        QCOMPARE(TFMain::fontColor(w->SpCQ), clNavy);
        QCOMPARE(f.focusName(), QStringLiteral("Edit3"));
        f.key(Qt::Key_Q, kCtrl);
        QVERIFY(!w->SpCQ->isChecked());
        QCOMPARE(TFMain::fontColor(w->SpCQ), clBlack);
        // In SSB and FM the button is disabled; the key still puts it down.
        w->SpCQ->setEnabled(false);
        f.key(Qt::Key_Q, kAlt);
        QVERIFY(w->SpCQ->isChecked());

        f.key(Qt::Key_A, kAlt); // the estimate mode is off: nothing
        QVERIFY(!w->SpTH->isChecked());
        // With SpWL down, Alt+A now puts SpTH down, and Label9 turns clBlue until Ctrl+A.
        f.key(Qt::Key_L, kAlt);
        QVERIFY(w->SpWL->isChecked());
        QCOMPARE(TFMain::fontColor(w->SpWL), clNavy);
        f.key(Qt::Key_A, kAlt);
        QVERIFY(w->SpTH->isChecked());
        QCOMPARE(TFMain::fontColor(w->Label9), clBlue);
        f.key(Qt::Key_A, kCtrl);
        QVERIFY(!w->SpTH->isChecked());
        QCOMPARE(TFMain::fontColor(w->Label9), clBlack);
        // SpTH is lifted before SpWL, reversing the order in which they were put down.
        f.key(Qt::Key_L, kCtrl);
        QVERIFY(!w->SpWL->isChecked());
        QCOMPARE(TFMain::fontColor(w->SpWL), clBlack);
    }

    // Each key moves the speed by 5 within 20 to 400: 150 goes to 155 or 145, 22 goes down to 17
    // and is raised to 20, 20 and 400 stay put.
    void speedKeys_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PgUp") << "150" << int(Qt::Key_PageUp) << 0 << "155";
        QTest::newRow("Shift+PgUp")
            << "150" << int(Qt::Key_PageUp) << int(Qt::ShiftModifier) << "155";
        QTest::newRow("Ctrl+U") << "150" << int(Qt::Key_U) << int(kCtrl) << "155";
        QTest::newRow("PgDn") << "150" << int(Qt::Key_PageDown) << 0 << "145";
        QTest::newRow("Ctrl+D") << "150" << int(Qt::Key_D) << int(kCtrl) << "145";
        QTest::newRow("Ctrl+В") << "150" << kCyrV << int(kCtrl) << "145";
        QTest::newRow("never below 20") << "20" << int(Qt::Key_PageDown) << 0 << "20";
        QTest::newRow("from 22") << "22" << int(Qt::Key_PageDown) << 0 << "20";
        QTest::newRow("never above 400") << "400" << int(Qt::Key_PageUp) << 0 << "400";
        // A text that is not a whole number stays unchanged.
        QTest::newRow("not a whole number") << "abc" << int(Qt::Key_PageUp) << 0 << "abc";
    }
    void speedKeys() {
        QFETCH(QString, speed);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, expected);
        f.start();
        if (QTest::currentTestFailed())
            return;
        // Set without its change action, as a text typed but not yet taken.
        const QSignalBlocker block(f.w->Edit18);
        f.w->Edit18->setText(speed);
        // Clearing the shown boxes makes the count below cover only this key press.
        platform::MessageBoxes::clearShown();
        f.key(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(f.w->Edit18->text(), expected);
        // A speed that is no number is refused with the conversion error.
        QCOMPARE(platform::MessageBoxes::shown().size(),
                 expected == speed && speed == "abc" ? 1 : 0);
    }

    // PgUp from 95 gives 100, and the keyer timing is read back straight after, so the new times
    // must already be set when the key returns.
    void speedKeysRecomputeTheTimes() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        f.w->Edit18->setText("95");
        f.key(Qt::Key_PageUp);
        QCOMPARE(f.w->Edit18->text(), QStringLiteral("100"));
        const keyer::CwTimes t = app::mainUnit().CwTiming.times();
        QCOMPARE(t, (keyer::CwTimes{175, 50, 50, 150, 200}));
    }

    void macroKeys() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        // QSignalSpy cannot be copied, so each spy is held by a shared_ptr in the list; fn[i]
        // watches the button for F(i+1).
        QList<std::shared_ptr<QSignalSpy>> fn;
        for (QPushButton *b : w->BtnF)
            fn << std::make_shared<QSignalSpy>(b, &QAbstractButton::clicked);
        QSignalSpy reload(w->MReBase, &QAction::triggered);
        QSignalSpy tu(w->BtnTU, &QAbstractButton::clicked);
        QSignalSpy b4(w->BtnB4, &QAbstractButton::clicked);
        QSignalSpy del(w->BtnDel, &QAbstractButton::clicked);

        f.key(Qt::Key_F1);
        f.key(Qt::Key_F12, kCtrl);
        f.key(Qt::Key_F5, Qt::ShiftModifier);
        // QTRY_COMPARE keeps the event loop running until the clicks arrive or the timeout passes.
        QTRY_COMPARE(fn[0]->size(), 1);
        QTRY_COMPARE(fn[11]->size(), 1);
        QTRY_COMPARE(fn[4]->size(), 1);
        // Ctrl+F5 is the menu's snapshot reload, not the F5 macro.
        f.key(Qt::Key_F5, kCtrl);
        QCOMPARE(reload.size(), 1);
        // The F5 macro count stays at 1 from the Shift+F5 press.
        QCOMPARE(fn[4]->size(), 1);

        // Alt+U clicks BtnTU and Alt+B clicks BtnB4, each once.
        f.key(Qt::Key_U, kAlt);
        f.key(Qt::Key_B, kAlt);
        QCOMPARE(tu.size(), 1);
        QCOMPARE(b4.size(), 1);
        // Alt+D is pressed with the focus in Edit19 and must still click BtnDel.
        f.w->Edit19->setFocus();
        f.key(Qt::Key_D, kAlt);
        QCOMPARE(del.size(), 1);
    }

    // Alt+T puts SpAC down, shows Edel and gives it the focus, clicks F1 once and starts Timer4;
    // with Edel at 10.0 the interval is 15000 ms.
    void autoCq() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        w->Edel->setText("10.0");
        QSignalSpy f1(w->BtnF[0], &QAbstractButton::clicked);
        f.key(Qt::Key_T, kAlt);
        QVERIFY(w->SpAC->isChecked());
        QVERIFY(w->Edel->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Edel));
        QCOMPARE(f1.size(), 1);
        QVERIFY(w->Timer4->enabled());
        QCOMPARE(w->Timer4->interval(), 15000);
        f.key(Qt::Key_T, kAlt); // already on: nothing more
        QCOMPARE(f1.size(), 1);

        // Ctrl+T lifts SpAC, hides Edel and stops Timer4 with its interval set to 0.
        f.key(Qt::Key_T, kCtrl);
        QVERIFY(!w->SpAC->isChecked());
        QVERIFY(!w->Edel->isVisible());
        QVERIFY(!w->Timer4->enabled());
        QCOMPARE(w->Timer4->interval(), 0);

        // Ctrl+Alt+T while off: started, then stopped at once.
        f.key(Qt::Key_T, kAlt | kCtrl);
        QCOMPARE(f1.size(), 2);
        QVERIFY(!w->SpAC->isChecked());
        QCOMPARE(w->Timer4->interval(), 0);
    }

    // Two of the three contacts are on 144 and one is on 432, and their dates cross a year end, so
    // the unfiltered order shows whether rows follow the order logged rather than the date text.
    void bandFilterKeys() {
        f.addQsos({{"28.12.26", "10:00", "144", "UR1AAA", "001", "KO50AA", "10", "10", ""},
                   {"03.01.27", "09:00", "432", "UR2BBB", "001", "KO51AA", "10", "40", ""},
                   {"03.01.27", "09:05", "144", "UR3CCC", "002", "KO52AA", "10", "10", ""}});
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        // The caption and the serial colour are saved first so they can be checked as unchanged
        // after both keys.
        const QString caption = w->mnemonicCaption(w->SpFlt);
        const QColor serialColour = TFMain::fontColor(w->Edit17);
        f.key(Qt::Key_F, kCtrl);
        QVERIFY(!w->SpFlt->isChecked());
        QCOMPARE(TFMain::fontColor(w->SpFlt), clBlack);
        QVERIFY(!w->ADOTable1->filtered());
        QCOMPARE(w->ADOTable1->indexFieldNames(), QString());
        QCOMPARE(w->ADOTable1->recordCount(), 3);
        // In the order logged, across the turn of the year.
        QStringList calls;
        for (int r = 0; r < 3; ++r)
            calls << w->ADOTable1->viewText(r, quill::Call);
        QCOMPARE(calls, (QStringList{"UR1AAA", "UR2BBB", "UR3CCC"}));
        // After Ctrl+F the current record is 2.
        QCOMPARE(w->ADOTable1->recNo(), 2);

        f.key(kCyrA, kAlt); // Alt+F under a Cyrillic layout
        QVERIFY(w->SpFlt->isChecked());
        QCOMPARE(TFMain::fontColor(w->SpFlt), clNavy);
        QVERIFY(w->ADOTable1->filtered());
        // Alt+F filters on BAND = '144', leaving the two 144 contacts, and moves the focus to
        // Edit3.
        QCOMPARE(w->ADOTable1->filterText(), QStringLiteral("BAND = '144'"));
        QCOMPARE(w->ADOTable1->recordCount(), 2);
        QCOMPARE(f.focusName(), QStringLiteral("Edit3"));
        // The keys leave the button's caption and the serial's colour alone.
        QCOMPARE(w->mnemonicCaption(w->SpFlt), caption);
        QCOMPARE(TFMain::fontColor(w->Edit17), serialColour);
    }

    void keyboardCw() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        auto *w = f.w;
        auto *k = f.keyer();
        QVERIFY(k);
        QVERIFY(FPorts);
        // CheckBox3 is checked first so the test can see Alt+K clear it and disable it.
        FPorts->CheckBox3->setChecked(true);

        // Alt+K switches to manual keying: Panel12 shows its manual text, Edit19 is emptied and
        // focused, and the keyboard keyer is no longer idle.
        f.key(Qt::Key_K, kAlt);
        QCOMPARE(w->Panel12->text(), QStringLiteral("Вручну"));
        QCOMPARE(f.focusName(), QStringLiteral("Edit19"));
        QCOMPARE(w->Edit19->text(), QString());
        QVERIFY(!k->keyboardIdle());
        QVERIFY(!FPorts->CheckBox3->isChecked());
        QVERIFY(!FPorts->CheckBox3->isEnabled());
        // Typed characters are sent; the box shows them too.
        QTest::keyClicks(QApplication::focusWidget(), "test");
        // The keys typed in lower case show up in upper case in Edit19.
        QCOMPARE(w->Edit19->text(), QStringLiteral("TEST"));
        // A second Alt+K leaves the running keyer and its line alone.
        f.key(kCyrL, kAlt);
        QVERIFY(!k->keyboardIdle());
        QCOMPARE(w->Edit19->text(), QStringLiteral("TEST"));

        // Alt+M ends manual keying: the keyer goes idle, the panel shows the macro text again, the
        // focus returns to Edit3 and CheckBox3 is enabled again.
        f.key(kCyrSoft, kAlt); // Alt+M
        QVERIFY(k->keyboardIdle());
        QCOMPARE(w->Panel12->text(), QStringLiteral("Макрос"));
        QCOMPARE(f.focusName(), QStringLiteral("Edit3"));
        QVERIFY(FPorts->CheckBox3->isEnabled());

        // Esc stops every keyer.
        f.key(Qt::Key_K, kAlt);
        // A macro is queued on top of the keyboard keyer so that Esc has two keyers to stop.
        k->sendMacro(QStringLiteral("TEST TEST"));
        QVERIFY(!k->keyboardIdle());
        QVERIFY(!k->macroIdle());
        f.key(Qt::Key_Escape);
        QCOMPARE(w->Panel12->text(), QStringLiteral("Макрос"));
        QVERIFY(k->keyboardIdle());
        // The keyboard keyer is idle as soon as Esc returns, but the macro keyer is only polled
        // until idle, for up to 10 seconds; the type-ahead text must be empty after that.
        QTRY_VERIFY_WITH_TIMEOUT(k->macroIdle(), 10000);
        QCOMPARE(k->typeAheadText(), QString());
    }

    void menuLettersUnderCyrillic() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        int chosen = 0;
        // The log file chooser is replaced by a lambda that only counts its calls, so no dialog
        // opens.
        f.w->chooseLogFile = [&] { return ++chosen, QString(); };
        // Ctrl+У and Ctrl+E each open the chooser once.
        f.key(kCyrU, kCtrl); // Ctrl+E
        QCOMPARE(chosen, 1);
        f.key(Qt::Key_E, kCtrl);
        QCOMPARE(chosen, 2);
        QSignalSpy exit(f.w->MExit, &QAction::triggered);
        // Ctrl+Ч triggers MExit once, and the main window is hidden afterwards.
        f.key(kCyrCh, kCtrl); // Ctrl+X
        QCOMPARE(exit.size(), 1);
        QVERIFY(!f.w->isVisible());
    }

    // A bare Alt and then F10 are sent to Edit5; afterwards the focus must still be there, with no
    // menu bar action active and no focus on the menu bar.
    void altAndF10LeaveTheMenuBarAlone() {
        f.start();
        if (QTest::currentTestFailed())
            return;
        f.w->Edit5->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        QCOMPARE(f.focusName(), QStringLiteral("Edit5"));
        QVERIFY(!f.w->menuBar()->activeAction());
        QVERIFY(!f.w->menuBar()->hasFocus());
    }
};

// QTEST_MAIN builds the application object and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestShortcuts)
#include "test_shortcuts.moc"
