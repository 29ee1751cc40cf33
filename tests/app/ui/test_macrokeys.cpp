// The macro keys, the CW line and keyboard CW through the real main window:
// keys go to the focused control; the station's lines are recorded on a
// virtual clock, so the text the keyer is handed and every PTT and CW edge
// it keys are checked exactly.

#include "test_macrokeys_fixture.h"

#include "common/qsofields.h"
#include "keyer/ui/tfmacros.h"
#include "platform/database.h"
#include "platform/dataset.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

using namespace macrotest;
using platform::MessageBoxes;

namespace {

constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// What a notice adds when a release (key up, PTT down) did not hold.
const QString kMayBeKeyed = QStringLiteral("\nПередавач може залишатися ввімкненим");

// A QSO typed into the entry row: call, serial received, locator.
void typeRow(TFMain &w, const QString &call, const QString &serial, const QString &loc) {
    w.Edit3->setText(call);
    w.Edit5->setText(serial);
    const std::array<QLineEdit *, 6> boxes{w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Edit10, w.Edit11};
    for (int i = 0; i < 6; ++i)
        boxes[std::size_t(i)]->setText(loc.mid(i, 1));
}

} // namespace

class TestMacroKeys : public QObject {
    Q_OBJECT
    Fixture f;

    // Presses `press` with the keyer held, checks the text it was handed,
    // then lets it key and checks the edges against the ideal schedule.
    void sendsExactly(const std::function<void()> &press, const QString &text) {
        f.hold();
        press();
        QVERIFY(f.pttOn());
        QCOMPARE(f.keyer()->macroText(), text);
        f.open();
        QVERIFY(f.waitIdle());
        QCOMPARE(edgesText(f.serial->edges()),
                 edgesText(schedule({text}, f.w->Edit18->text(), Fixture::kLeadMs)));
        QVERIFY(f.keyer()->macroText().isEmpty());
    }

private slots:
    void initTestCase() { TFMain::splashMs = 0; }
    void init() { f.init(); }
    void cleanup() { f.stop(); }

    void functionKeySendsItsMacro() {
        f.start();
        f.w->Edit3->setText("DL1ABC");
        f.w->Edit3->setFocus();
        sendsExactly([] { Fixture::key(Qt::Key_F1); }, "UT5ZZ UT5ZZ >>>TEST");
        // The speed marks held for this transmission only.
        QCOMPARE(app::mainUnit().CwTiming.times(), keyer::timesForFactor(3.0));
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit3"));
        // The button is clicked as well as the key pressed (with a modifier too).
        f.serial->clear();
        sendsExactly([this] { f.w->BtnF[3]->click(); }, "QRZ? UT5ZZ >>>TEST");
        f.serial->clear();
        sendsExactly([] { Fixture::key(Qt::Key_F9, Qt::ShiftModifier); }, "/? /?");
    }

    void answerGoesToTheSerialBoxFirst() {
        f.start();
        f.w->Edit3->setText("DL1ABC");
        FMacros->CheckBox1->setChecked(true); // "0 = T"
        const QString serial = f.w->Edit17->text();
        QCOMPARE(serial, QStringLiteral("001"));
        sendsExactly([] { Fixture::key(Qt::Key_F2); }, "DL1ABC >>>5NN<<< TT1");
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit5"));
        // After "<<<" the factor is 3.0000000000000004: letter gap 99 ms,
        // kept by the schedule; the finish step puts the box's speed back.
        QCOMPARE(app::mainUnit().CwTiming.speedFactor(), 3.0);
    }

    void saveMacroSavesAfterTheHandOver() {
        f.start();
        TFMain &w = *f.w;
        typeRow(w, "DL1ABC", "012", "JO62QM");
        const int before = w.ADOTable1->recordCount();
        // F6: "~[SAVE] R UR 5NN ~[MYNUM] ~[MYNUM]  ~[MYGRID] ~[MYGRID]".
        f.hold();
        Fixture::key(Qt::Key_F6);
        QVERIFY(f.pttOn());
        QCOMPARE(f.keyer()->macroText(), QStringLiteral(" R UR 5NN 001 001  KN29AA KN29AA"));
        QCOMPARE(w.ADOTable1->recordCount(), before + 1);
        QVERIFY(w.Edit3->text().isEmpty());
        QCOMPARE(w.Edit17->text(), QStringLiteral("002"));
        QVERIFY(w.BtnSave->isEnabled());
        f.open();
        QVERIFY(f.waitIdle());
        // "~[CALL]" carries the QSO being saved, not the cleared row: B4's
        // text is "~[CALL] QSO B4", sent from the row before a save.
        f.serial->clear();
        FMacros->textBox(5)->setText("~[CALL] ~[GRID]~[SAVE]");
        typeRow(w, "OK1KHL", "005", "JN79FX");
        sendsExactly([] { Fixture::key(Qt::Key_F6); }, "OK1KHL JN79FX");
        QCOMPARE(w.ADOTable1->recordCount(), before + 2);
    }

    // A band's serials reach 9999, the most NR_S holds: the QSO No box
    // proposes no serial, after the save and after a band switch alike, F2
    // keys none, and a save without one says in plain words that the serial
    // has at most four digits, the focus in the box.
    void noSerialIsProposedPast9999() {
        f.start();
        TFMain &w = *f.w;
        w.Edit17->setText(QStringLiteral("9999"));
        typeRow(w, "DL1ABC", "012", "JO62QM");
        const int before = w.ADOTable1->recordCount();
        w.BtnSave->click();
        QCOMPARE(w.ADOTable1->recordCount(), before + 1);
        QCOMPARE(w.Edit17->text(), QString());
        w.bandSelectors[2]->click();
        QCOMPARE(w.Edit17->text(), QStringLiteral("001"));
        w.bandSelectors[1]->click();
        QCOMPARE(w.Edit17->text(), QString());

        typeRow(w, "OK1KHL", "005", "JN79FX");
        w.Edit3->setFocus();
        sendsExactly([] { Fixture::key(Qt::Key_F2); }, "OK1KHL >>>5NN<<< ");
        MessageBoxes::clearShown();
        w.BtnSave->click();
        QCOMPARE(w.ADOTable1->recordCount(), before + 1);
        const auto &shown = MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, QStringLiteral("Недостатні дані"));
        QCOMPARE(shown[0].text, QStringLiteral("Номер QSO для передачі має бути числом не більше "
                                               "ніж з 4 цифр (до 9999): вкажіть його в полі QSO "
                                               "No!"));
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit17"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("OK1KHL"));
    }

    void tuAndB4() {
        f.start();
        f.w->Edit3->setText("DL1ABC");
        sendsExactly([] { Fixture::key(Qt::Key_U, kAlt); }, "TU UT5ZZ TEST");
        f.serial->clear();
        sendsExactly([] { Fixture::key(Qt::Key_B, kAlt); }, "DL1ABC QSO B4");
        // "~[SAVE]" is text to TU and B4: its letters are keyed, nothing is saved.
        f.serial->clear();
        FMacros->textBox(keyer::kMacroTU)->setText("~[SAVE]");
        const int before = f.w->ADOTable1->recordCount();
        sendsExactly([] { Fixture::key(Qt::Key_U, kAlt); }, "~[SAVE]");
        QCOMPARE(f.w->ADOTable1->recordCount(), before);
        QCOMPARE(f.w->Edit3->text(), QStringLiteral("DL1ABC"));
    }

    void secondPressAppendsWithoutDroppingPtt() {
        f.start();
        f.hold();
        Fixture::key(Qt::Key_F1);
        QVERIFY(f.pttOn());
        Fixture::key(Qt::Key_F1); // at once: the key is not held up by the button
        Fixture::key(Qt::Key_F11);
        QCOMPARE(f.keyer()->macroText(),
                 QStringLiteral("UT5ZZ UT5ZZ >>>TESTUT5ZZ UT5ZZ >>>TESTAGN?"));
        f.open();
        QVERIFY(f.waitIdle());
        QCOMPARE(edgesText(f.serial->edges()),
                 edgesText(schedule({"UT5ZZ UT5ZZ >>>TEST", "UT5ZZ UT5ZZ >>>TEST", "AGN?"}, "150",
                                    Fixture::kLeadMs)));
    }

    void cwLineSendsOnEnterAndEmptiesOnAltW() {
        f.start();
        Fixture::key(Qt::Key_S, kAlt);
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit19"));
        Fixture::type("cq ua");
        QCOMPARE(f.w->Edit19->text(), QStringLiteral("CQ UA"));
        Fixture::key(Qt::Key_Return);
        QVERIFY(f.waitIdle());
        QVERIFY(f.w->Edit19->text().isEmpty()); // each character left the box once sent
        QCOMPARE(edgesText(f.serial->edges()),
                 edgesText(schedule({"CQ UA"}, "150", Fixture::kLeadMs, false)));

        // Alt+W while the line waits for the transmitter: the line goes whole,
        // nothing of it is keyed, PTT drops.
        f.serial->clear();
        f.hold();
        Fixture::type("TEST");
        Fixture::key(Qt::Key_Return);
        QVERIFY(f.pttOn());
        Fixture::key(Qt::Key_Return); // no second keyer
        Fixture::key(Qt::Key_W, kAlt);
        QVERIFY(f.w->Edit19->text().isEmpty());
        f.open();
        QVERIFY(f.waitIdle(2));
        const QStringList edges = edgesText(f.serial->edges());
        QVERIFY2(edges.filter(QStringLiteral("CW")).isEmpty(), qPrintable(edges.join(", ")));
        QVERIFY2(!edges.isEmpty() && edges.last().contains(QStringLiteral("PTT off")),
                 qPrintable(edges.join(", ")));
    }

    void keyboardCwSendsWhatIsTyped() {
        f.start();
        Fixture::key(Qt::Key_K, kAlt);
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit19"));
        QVERIFY(f.pttOn());
        Fixture::type("ab 5");
        QTRY_VERIFY(f.keyer()->typeAheadText().isEmpty());
        QTRY_COMPARE(f.serial->edges().size(), std::size_t(1 + 2 * (2 + 4 + 5)));
        Fixture::key(Qt::Key_Escape);
        QVERIFY(f.waitIdle());
        auto expected = schedule({"AB 5"}, "150", Fixture::kLeadMs, false);
        auto got = f.serial->edges();
        // PTT drops at the Esc, whenever it came: compare all but its time.
        QCOMPARE(got.back().line, Line::Ptt);
        QCOMPARE(got.back().level, false);
        got.pop_back();
        expected.pop_back();
        QCOMPARE(edgesText(got), edgesText(expected));
        // Typing while keyboard CW is off sends nothing.
        f.serial->clear();
        Fixture::type("E");
        QVERIFY(f.keyer()->typeAheadText().isEmpty());
        QVERIFY(f.serial->edges().empty());
    }

    void macroWaitsBehindTheCwLine() {
        // One transmitter at a time: F1 pressed while the CW line sends is
        // keyed after it, in the same PTT period.
        f.start();
        Fixture::key(Qt::Key_S, kAlt);
        Fixture::type("EE");
        f.hold();
        Fixture::key(Qt::Key_Return);
        QVERIFY(f.pttOn());
        f.w->BtnF[10]->click(); // "AGN?"
        QCOMPARE(f.keyer()->macroText(), QStringLiteral("AGN?"));
        f.open();
        QVERIFY(f.waitIdle(2));
        QCOMPARE(edgesText(f.serial->edges()),
                 edgesText(schedule({"EE", "AGN?"}, "150", Fixture::kLeadMs)));
    }

    void keyerErrorIsReportedOnceWithPttOffAfterTheKeyUp() {
        f.start();
        f.serial->failCw(true);
        Fixture::key(Qt::Key_F1);
        QVERIFY(f.waitIdle());
        QTRY_COMPARE(MessageBoxes::shown().size(), 1);
        QVERIFY(!MessageBoxes::shown().first().modal);
        // The key-up failed too: the notice says the transmitter may still be keyed.
        const QString text = MessageBoxes::shown().first().text;
        QVERIFY2(text.startsWith(QStringLiteral("CW: the adapter is gone") + kMayBeKeyed),
                 qPrintable(text));
        // PTT stays on while the key-up fails, and goes off once it holds.
        QCOMPARE(edgesText(f.serial->edges()), QStringList({"0 PTT on"}));
        // The speed marks of the failed macro were undone.
        QCOMPARE(app::mainUnit().CwTiming.speedFactor(), 3.0);
        f.serial->failCw(false);
        QTRY_COMPARE(f.serial->edges().size(), std::size_t(2));
        QVERIFY(!f.serial->edges().back().level);
        f.serial->clear();
        sendsExactly([] { Fixture::key(Qt::Key_F12); }, "??");
        QCOMPARE(MessageBoxes::shown().size(), 1);
    }

    void pttThatFailsSendsNothing() {
        f.start();
        f.serial->failPtt(true);
        Fixture::key(Qt::Key_F1);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QVERIFY(!MessageBoxes::shown().first().modal);
        const QString text = MessageBoxes::shown().first().text;
        QVERIFY2(text.startsWith(QStringLiteral("PTT: the adapter is gone") + kMayBeKeyed),
                 qPrintable(text));
        QVERIFY(f.keyer()->allIdle());
        QTest::qWait(20);
        QVERIFY(f.serial->edges().empty());
        QCOMPARE(f.finished->count(), 0);
    }

    void oneWarningUntilTheReleaseHolds() {
        // PTT can be switched neither on nor off: the first F1 warns that
        // the transmitter may still be keyed, a second F1 on the dead port
        // adds no box, and the status line says when the release held.
        f.start();
        f.serial->failPtt(true);
        Fixture::key(Qt::Key_F1);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QVERIFY2(MessageBoxes::shown().first().text.contains(kMayBeKeyed),
                 qPrintable(MessageBoxes::shown().first().text));
        Fixture::key(Qt::Key_F1);
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QLabel *status = f.w->StatusBar1->panelLabel(6);
        QVERIFY(!status->text().contains(QStringLiteral("Передавач")));

        f.serial->failPtt(false); // the keyer's retry now holds
        QTRY_VERIFY2(status->text().endsWith(
                         QStringLiteral(" Передавач відпущено: ключ піднято, PTT вимкнено.")),
                     qPrintable(status->text()));
        QVERIFY(apptest::shownWhole(status)); // at the window's size
        QCOMPARE(MessageBoxes::shown().size(), 1);
        sendsExactly([] { Fixture::key(Qt::Key_F12); }, "??");

        // A release that fails at a change of the lines (the ports dialog,
        // a signal) is a new failure, warned of in the same words.
        f.serial->failPtt(true);
        f.keyer()->releaseLines();
        QTRY_COMPARE(MessageBoxes::shown().size(), 2);
        QVERIFY2(MessageBoxes::shown().last().text.startsWith(
                     QStringLiteral("PTT: the adapter is gone") + kMayBeKeyed),
                 qPrintable(MessageBoxes::shown().last().text));
        Fixture::key(Qt::Key_F1);
        QCOMPARE(MessageBoxes::shown().size(), 2);
        f.serial->failPtt(false);
    }

    // Files owed (a folder stands where the 144 MHz EDI file goes, so a
    // save leaves it unwritten), then a release that held: the notice line
    // shows the release beside the files still owed, both whole; once the
    // release has had its time the files owed are told again as they were,
    // and the save that writes them clears the line.
    void aPassingNoticeLeavesTheFilesOwedOnTheLine() {
        const int passing = std::exchange(TFMain::passingNoticeMs, 300);
        const auto restore = qScopeGuard([passing] { TFMain::passingNoticeMs = passing; });
        f.start();
        TFMain *w = f.w;
        const QString edi = f.dir() + QStringLiteral("/Log/144/UT5ZZ.144");
        QVERIFY(QFile::remove(edi));
        QVERIFY(QDir().mkpath(edi));
        const auto save = [w](const QString &call, const QString &locator) {
            w->Edit3->setText(call);
            QLineEdit *boxes[] = {w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10, w->Edit11};
            for (int i = 0; i < 6; ++i)
                boxes[i]->setText(locator.mid(i, 1));
            w->Edit5->setText(QStringLiteral("5"));
            w->BtnSaveClick();
        };
        save(QStringLiteral("UR5ABC"), QStringLiteral("KN39AB"));
        QLabel *line = w->StatusBar1->panelLabel(6);
        const QString owed = line->text();
        QVERIFY2(owed.contains(QStringLiteral("UT5ZZ.144")), qPrintable(owed));
        QVERIFY(apptest::shownWhole(line));

        f.serial->failPtt(true);
        Fixture::key(Qt::Key_F1);
        QTRY_VERIFY(!MessageBoxes::shown().isEmpty());
        f.serial->failPtt(false);
        const QString released = QStringLiteral("Передавач відпущено: ключ піднято, PTT вимкнено.");
        QTRY_VERIFY2(line->text().contains(released), qPrintable(line->text()));
        QVERIFY2(line->text().endsWith(owed), qPrintable(line->text()));
        QVERIFY(apptest::shownWhole(line));

        QTRY_COMPARE(line->text(), owed);
        QTRY_VERIFY(f.keyer()->allIdle());
        QVERIFY(QDir(edi).removeRecursively());
        save(QStringLiteral("UT7QQ"), QStringLiteral("KO50CD"));
        QCOMPARE(line->text(), QString());
    }

    void speedMarksStopAtTheFloor() {
        f.start();
        f.w->Edit18->setText("20");
        FMacros->textBox(11)->setText("<<<<E>E");
        f.hold();
        Fixture::key(Qt::Key_F12);
        QVERIFY(f.pttOn());
        f.open();
        QVERIFY(f.waitIdle());
        // 20 characters per minute, four marks down: held at 10 (factor 0.2).
        const keyer::CwTimes floor = keyer::timesForFactor(keyer::factorForCpm(10));
        const keyer::CwTimes raised = keyer::timesForFactor(keyer::factorForCpm(10) + 0.4);
        const auto e = edgesText(f.serial->edges());
        QCOMPARE(e.size(), 6);
        QCOMPARE(e.at(2), QStringLiteral("%1 CW off").arg(300 + floor.dot));
        const int second = 300 + floor.dot + floor.elementGap + floor.letterGap;
        QCOMPARE(e.at(3), QStringLiteral("%1 CW on").arg(second));
        QCOMPARE(e.at(4), QStringLiteral("%1 CW off").arg(second + raised.dot));
        QCOMPARE(app::mainUnit().CwTiming.speedFactor(), keyer::factorForCpm(20));
    }

    void editorLabelsTheKeysWhenItCloses() {
        f.start();
        QTimer::singleShot(0, [] {
            FMacros->captionBox(0)->setText("CQ");
            FMacros->textBox(3)->setText("QRZ ~[MYCALL]");
            FMacros->captionBox(11)->setText("");
            FMacros->Button1->click();
        });
        f.w->MMacrosClick();
        QCOMPARE(f.w->BtnF[0]->text(), QStringLiteral("F1CQ"));
        QCOMPARE(f.w->BtnF[0]->toolTip(), QStringLiteral("~[MYCALL] ~[MYCALL] >>>TEST"));
        QCOMPARE(f.w->BtnF[3]->toolTip(), QStringLiteral("QRZ ~[MYCALL]"));
        QCOMPARE(f.w->BtnF[11]->text(), QStringLiteral("F12"));
        QCOMPARE(f.w->BtnF[4]->text(), QStringLiteral("F5::CL"));
        // A text that looks like markup is hinted as it stands.
        QTimer::singleShot(0, [] {
            FMacros->textBox(5)->setText("<b>5NN</b>  TU");
            FMacros->Button1->click();
        });
        f.w->MMacrosClick();
        QTextDocument hint;
        hint.setHtml(f.w->BtnF[5]->toolTip());
        QCOMPARE(hint.toPlainText(), QStringLiteral("<b>5NN</b>  TU"));
        // The close box keeps the edits: the next press sends them.
        QTimer::singleShot(0, [] {
            FMacros->textBox(3)->setText("QRZ?");
            FMacros->reject();
        });
        f.w->MMacrosClick();
        QCOMPARE(f.w->BtnF[3]->toolTip(), QStringLiteral("QRZ?"));
        sendsExactly([this] { f.w->BtnF[3]->click(); }, "QRZ?");
    }

    // F2 with a logged QSO picked in the grid answers the caller: the macro
    // is keyed and no cell is edited. Keys typed with the grid focused go to
    // the call box, the first one too, and none reaches the log.
    void gridLeavesTheLogToItsKeys() {
        f.start();
        TFMain &w = *f.w;
        typeRow(w, "DL1ABC", "012", "JO62QM");
        w.BtnSaveClick();
        QCOMPARE(w.ADOTable1->recordCount(), 1);
        QTableView *grid = w.DBGrid1;
        const auto logged = [&] {
            QStringList row;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                row << grid->model()->index(0, c).data().toString();
            platform::Statement st(*w.database(), "SELECT CALL, NR_R, QRA FROM CONTEST");
            while (st.step())
                row << st.text(0) << st.text(1) << st.text(2);
            return row;
        };
        const QStringList before = logged();
        QVERIFY(before.contains(QStringLiteral("DL1ABC")));
        const auto pickCall = [&] {
            const QRect cell = grid->visualRect(grid->model()->index(0, quill::Call));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        };
        const auto editing = [&] {
            const auto editors = grid->findChildren<QLineEdit *>();
            return std::any_of(editors.begin(), editors.end(),
                               [](const QLineEdit *e) { return e->isVisible(); });
        };

        w.Edit3->setText("OK1KHL");
        pickCall();
        sendsExactly([] { Fixture::key(Qt::Key_F2); }, "OK1KHL >>>5NN<<< 002");
        QVERIFY(!editing());
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit5")); // as from the call box
        QCOMPARE(logged(), before);

        w.Edit3->clear();
        pickCall();
        for (const QChar c : QStringLiteral("ur5abc"))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCOMPARE(w.Edit3->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(Fixture::focusName(), QStringLiteral("Edit3"));
        QVERIFY(!editing());
        QCOMPARE(logged(), before);
    }

    void damagedMacrosKeyStillStarts() {
        f.withSettings([](platform::SettingsRegistry &reg) {
            using K = platform::SettingsRegistry::Key;
            reg.openKey(K::Macros);
            reg.writeString(K::Macros, "Left", "x");
            reg.writeString(K::Macros, "0T", "on");
            reg.writeString(K::Macros, "F2Caption", "ANS");
            reg.writeString(K::Macros, "F2Str", "~[CALL] 5NN");
        });
        f.start();
        QCOMPARE(f.w->BtnF[0]->text(), QStringLiteral("F1::CQ"));
        QCOMPARE(f.w->BtnF[1]->text(), QStringLiteral("F2ANS"));
        QVERIFY(!FMacros->CheckBox1->isChecked());
        QCOMPARE(FMacros->textBox(keyer::kMacroB4)->text(), QStringLiteral("~[CALL] QSO B4"));
        QCOMPARE(FMacros->pos(), QPoint(200, 120));
        f.w->Edit3->setText("DL1ABC");
        sendsExactly([] { Fixture::key(Qt::Key_F2); }, "DL1ABC 5NN");
    }
};

QTEST_MAIN(TestMacroKeys)
#include "test_macrokeys.moc"
