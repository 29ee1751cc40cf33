// The QSO entry row typed key by key: modes, the walk through the boxes,
// the geometry panels, the call change with the dupe check and the
// worked-locator memory, and Enter driving the exchange.

#include "test_entry_fixture.h"

#include "entry/locator.h"
#include "keyer/cwtiming.h"

#include <QClipboard>
#include <QGroupBox>
#include <QStyle>

using namespace entrytest;

class TestEntry : public QObject {
    Q_OBJECT

    Fixture f_;

    // Call, Enter, a three-digit serial (which moves on to Edit6 by
    // itself), then the six locator characters.
    void typeQso(const QString &call, const QString &locator) {
        Fixture::type(call);
        Fixture::key(Qt::Key_Return);
        QCOMPARE(Fixture::focused(), f_.w->Edit5);
        Fixture::type(QStringLiteral("012"));
        QCOMPARE(Fixture::focused(), f_.w->Edit6);
        Fixture::type(locator);
    }

private slots:
    void initTestCase() {
        TFMain::splashMs = 0;
        platform::MessageBoxes::setTestMode(true);
    }
    void cleanup() { f_.stop(); }

    // Own KO00AA. The position texts and QRB as the operators know them;
    // QTF is the great-circle bearing truncated to whole degrees.
    void geometryTyped_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<QString>("qrb");
        QTest::addColumn<QString>("qtf");
        const QString own[2] = {u8("50°1'14'' N"), u8("20°2'29'' E")};
        QTest::newRow("same") << "KO00AA" << own[0] << own[1] << "1" << u8("0-360°");
        QTest::newRow("JO00AA") << "JO00AA" << u8("50°1'14'' N") << u8("0°2'30'' E") << "1423.77"
                                << u8("277°");
        QTest::newRow("IO90AA") << "IO90AA"
                                << "" << u8("1°57'30'' W") << "1565.15" << u8("278°");
        QTest::newRow("KN09AX") << "KN09AX" << u8("49°58'45'' N") << ""
                                << "4.63" << u8("180°");
        QTest::newRow("KO00AB") << "KO00AB"
                                << ""
                                << ""
                                << "" << u8("0°");
        QTest::newRow("KO00BA") << "KO00BA"
                                << ""
                                << ""
                                << "5.95" << u8("89°");
        QTest::newRow("KN99XX") << "KN99XX"
                                << ""
                                << ""
                                << "1418.49" << u8("82°");
        QTest::newRow("JO00CA") << "JO00CA"
                                << "" << u8("0°12'30'' E") << ""
                                << "";
    }
    void geometryTyped() {
        QFETCH(QString, station);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(QString, qrb);
        QFETCH(QString, qtf);
        TFMain &w = f_.start();
        QCOMPARE(Fixture::focused(), w.Edit3); // the first show puts the operator there
        TFMain::setFontColor(w.Panel5, clBlue);
        typeQso(QStringLiteral("UR5CAB"), station);
        QCOMPARE(f_.locator(), station);
        QCOMPARE(Fixture::focused(), w.BtnSave);
        QCOMPARE(w.Timer1->interval(), 200);
        QCOMPARE(TFMain::fontColor(w.Panel5), clBlack);

        QTRY_COMPARE(w.Timer1->interval(), 0);
        QCOMPARE(w.Panel3->text(), u8("50°1'14'' N"));
        QCOMPARE(w.Panel4->text(), u8("20°2'29'' E"));
        if (!lat.isEmpty())
            QCOMPARE(w.Panel7->text(), lat);
        if (!lon.isEmpty())
            QCOMPARE(w.Panel8->text(), lon);
        if (!qrb.isEmpty())
            QCOMPARE(w.Panel6->text(), qrb);
        if (!qtf.isEmpty())
            QCOMPARE(w.Panel5->text(), qtf);
        QVERIFY(!w.Panel7->text().isEmpty() && !w.Panel8->text().isEmpty());
        QCOMPARE(boxes(), QStringList());
    }

    // A locator typed in lower case is the upper-case one the boxes show:
    // the save stores it and refuses nothing.
    void lowerCaseLocatorIsSaved() {
        TFMain &w = f_.start();
        typeQso(QStringLiteral("ur5cab"), QStringLiteral("kn39ab"));
        QCOMPARE(f_.locator(), QStringLiteral("KN39AB"));
        QCOMPARE(w.session().grid(), QStringLiteral("KN39AB"));
        QCOMPARE(w.session().call(), QStringLiteral("UR5CAB"));
        Fixture::key(Qt::Key_Space); // the save button has the focus
        QCOMPARE(boxes(), QStringList());
        platform::Statement st(*w.database(), "SELECT CALL, QRA FROM CONTEST ORDER BY rowid DESC");
        QVERIFY(st.step());
        QCOMPARE(st.text(0), QStringLiteral("UR5CAB"));
        QCOMPARE(st.text(1), QStringLiteral("KN39AB"));
    }

    // "S" is a field letter beyond R: the timer stays armed and fires without
    // effect until the letter is corrected, then computes without a key in
    // the last box. (Typed into Edit6, it would also keep a key in Edit9 from
    // moving on: the estimate handler ends at a letter that does not map.)
    void letterCorrectedWhileArmed() {
        TFMain &w = f_.start();
        typeQso(QStringLiteral("UR5CAB"), QStringLiteral("KO00A"));
        w.Edit6->setText(QStringLiteral("S"));
        QCOMPARE(Fixture::focused(), w.Edit11);
        Fixture::type(QStringLiteral("A"));
        QSignalSpy fired(w.Timer1, &platform::FormTimer::timeout);
        QVERIFY(fired.wait(1000));
        QCOMPARE(w.Timer1->interval(), 200);
        QCOMPARE(w.Panel6->text(), QString());
        QCOMPARE(w.Panel7->text(), QString());

        w.Edit6->setFocus();
        Fixture::type(QStringLiteral("J"));
        QCOMPARE(w.Edit6->text(), QStringLiteral("J"));
        QTRY_COMPARE(w.Panel6->text(), QStringLiteral("1423.77"));
        QCOMPARE(w.Timer1->interval(), 0);
        QCOMPARE(fired.count() >= 1, true);
        QCOMPARE(boxes(), QStringList());
    }

    // Edit7 typed while Edit8..Edit11 are empty: with WW&L up and a
    // three-character serial the focus goes back to the empty Edit6.
    void secondLetterWithRestEmpty_data() {
        QTest::addColumn<bool>("wwl");
        QTest::newRow("WW&L up") << false;
        QTest::newRow("WW&L down") << true;
    }
    void secondLetterWithRestEmpty() {
        QFETCH(bool, wwl);
        TFMain &w = f_.start();
        Fixture::type(QStringLiteral("G4ABC"));
        w.SpWL->setChecked(wwl);
        w.Edit5->setText(QStringLiteral("123"));
        w.Edit7->setFocus();
        Fixture::type(QStringLiteral("O"));
        QCOMPARE(w.Edit7->text(), QStringLiteral("O"));
        QCOMPARE(Fixture::focused(), wwl ? static_cast<QWidget *>(w.Edit8) : w.Edit6);
    }

    // Entering the serial box marks a dupe of the call on the band: the
    // later of two QSOs in the line, red call, serial and line. Another band
    // or a stored call in lower case is no dupe, also with the whole log
    // shown.
    void dupeOnEnteringSerial_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("wholeLog");
        QTest::addColumn<QString>("line");
        const QString later = u8("13.12.26  10:30  144  CW  Sent: 007  Rcvd: 012  KN18AB");
        QTest::newRow("band view") << "UR5CAB" << false << later;
        QTest::newRow("whole log") << "UR5CAB" << true << later;
        QTest::newRow("other band") << "DL1ABC" << true << "";
        QTest::newRow("stored lower case") << "UT2XYZ" << false << "";
    }
    void dupeOnEnteringSerial() {
        QFETCH(QString, call);
        QFETCH(bool, wholeLog);
        QFETCH(QString, line);
        TFMain &w = f_.start({qso("UR5CAB", "144", "KN18AB", "10:00", "003"),
                              qso("DL1ABC", "432", "JO31AA", "10:10", "004"),
                              qso("ut2xyz", "144", "KN29AA", "10:20", "005"),
                              qso("UR5CAB", "144", "KN18AB", "10:30", "007"),
                              qso("UR5CAB", "432", "KN18AB", "10:40", "008")});
        if (wholeLog) {
            w.ADOTable1->setFiltered(false);
            w.ADOTable1->setIndexFieldNames(QStringLiteral("DATE,TIME"));
        }
        const int before = f_.storedCount();
        Fixture::type(call);
        Fixture::key(Qt::Key_Return);
        QCOMPARE(Fixture::focused(), w.Edit5);
        const bool dupe = !line.isEmpty();
        QCOMPARE(w.Panel11->text(), line);
        QCOMPARE(w.Edit5->text(), dupe ? QStringLiteral("dupe") : QString());
        QCOMPARE(TFMain::fontColor(w.Edit3), dupe ? clRed : clNavy);
        QCOMPARE(TFMain::fontColor(w.Edit5), dupe ? clRed : clNavy);
        if (!dupe)
            return;
        QCOMPARE(TFMain::fontColor(w.Panel11), clRed);

        // Enter never saves a dupe; Alt+W takes the marker and the red away.
        for (QLineEdit *b : f_.stationBoxes())
            b->setText(QStringLiteral("A"));
        Fixture::key(Qt::Key_Return);
        QCOMPARE(f_.storedCount(), before);
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        Fixture::key(Qt::Key_W, Qt::AltModifier);
        QCOMPARE(w.Edit5->text(), QString());
        QCOMPARE(TFMain::fontColor(w.Edit3), clNavy);
        QCOMPARE(TFMain::fontColor(w.Edit5), clNavy);
        QCOMPARE(Fixture::focused(), w.Edit5);
    }

    // A QSO of the call (here a call corrected in the grid) logged after the
    // call was typed is still found on entering the serial box. The typed
    // call holds the grid; the post ends the hold.
    void dupeLoggedAfterCallTyped() {
        TFMain &w = f_.start(
            {qso("DL1ABC", "144", "JO31AA"), qso("UR5CAX", "144", "KN18AB", "10:30", "002")});
        Fixture::type(QStringLiteral("UR5CAB"));
        QVERIFY(w.ADOTable1->controlsHeld());
        // The call of a logged QSO corrected in the grid to the one typed.
        platform::DataSet &log = *w.ADOTable1;
        QVERIFY(log.locate(QStringLiteral("CALL"), QStringLiteral("UR5CAX")));
        log.edit();
        log.setFieldText(QStringLiteral("CALL"), QStringLiteral("UR5CAB"));
        log.post();
        QVERIFY(!w.ADOTable1->controlsHeld());
        w.Edit3->setFocus();
        Fixture::key(Qt::Key_Return);
        QCOMPARE(w.Edit5->text(), QStringLiteral("dupe"));
        QCOMPARE(w.Panel11->text(), u8("13.12.26  10:30  144  CW  Sent: 002  Rcvd: 012  KN18AB"));
    }

    // A call typed while auto-CQ runs stops it.
    void callStopsAutoCq() {
        TFMain &w = f_.start();
        w.SpAC->setChecked(true);
        w.Timer4->setInterval(7000);
        w.Timer4->setEnabled(true);
        Fixture::type(QStringLiteral("U"));
        QVERIFY(!w.SpAC->isChecked());
        QCOMPARE(w.Timer4->interval(), 0);
        QVERIFY(!w.Timer4->enabled());
    }

    // A known call fills the locator from the worked-locator memory and
    // shows its geometry at once; a different locator typed over it is what
    // the save button gets. Prediction never replaces the remembered field.
    void knownCallThenOtherLocator() {
        TFMain &w = f_.start({}, {{"UR5CAB", "KO50AA"}});
        w.SpWL->setChecked(true); // its prefix predicts KN
        Fixture::type(QStringLiteral("UR5CAB"));
        QCOMPARE(f_.locator(), QStringLiteral("KO50AA"));
        const auto g = quill::locator::compute(u"KO00AA", u"KO50AA");
        QCOMPARE(w.Panel6->text(), g.qrbText);
        QCOMPARE(w.Panel5->text(), g.qtfText);
        QCOMPARE(w.Panel8->text(), g.stationLonText);

        Fixture::key(Qt::Key_Return);
        Fixture::type(QStringLiteral("012"));
        // With the subsquare filled a third serial character moves nothing.
        QCOMPARE(Fixture::focused(), w.Edit5);
        Fixture::key(Qt::Key_G, Qt::AltModifier);
        Fixture::type(QStringLiteral("KN18AB"));
        QCOMPARE(f_.locator(), QStringLiteral("KN18AB"));
        QCOMPARE(Fixture::focused(), w.BtnSave);
        w.Edit5->setFocus();
        Fixture::key(Qt::Key_Return);
        // The save path stored the QSO once, with what was typed.
        const platform::DataSet &log = *w.ADOTable1;
        QStringList stored;
        for (int r = 0; r < log.viewRowCount(); ++r)
            if (log.viewText(r, quill::Call) == QStringLiteral("UR5CAB"))
                stored << log.viewText(r, quill::Qra);
        QCOMPARE(stored, QStringList{QStringLiteral("KN18AB")});
    }

    // The call box takes a call, typed or pasted: letters upper-cased, only
    // A-Z, 0-9 and "/", at most the twelve characters of the CALL field. A
    // key or a paste it keeps nothing of changes nothing (no call change).
    void callBoxTakesOnlyACall_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted"); // after the typed text; "" for none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("changes");
        QTest::newRow("typed lower case") << "ur5cab"
                                          << ""
                                          << "UR5CAB" << 6;
        QTest::newRow("typed blank and hyphen") << "ur5-c ab"
                                                << ""
                                                << "UR5CAB" << 6;
        QTest::newRow("typed Cyrillic") << u8("ур5сав") << ""
                                        << "5" << 1;
        QTest::newRow("typed fifteen") << "oe/dl1abc/mmxyz"
                                       << ""
                                       << "OE/DL1ABC/MM" << 12;
        QTest::newRow("pasted with blanks") << ""
                                            << " dl1abc/p \n"
                                            << "DL1ABC/P" << 1;
        QTest::newRow("pasted 300 characters")
            << "" << QString(300, u'a') << QString(12, u'A') << 1;
        QTest::newRow("pasted Cyrillic") << "" << u8("УР5САВ") << "5" << 1;
        QTest::newRow("pasted after typed") << "dl1"
                                            << "abcdefghijklmn"
                                            << "DL1ABCDEFGHI" << 4;
        QTest::newRow("pasted into a full box") << "oe/dl1abc/mm"
                                                << "x"
                                                << "OE/DL1ABC/MM" << 12;
        QTest::newRow("pasted nothing it keeps") << "dl1" << u8(" — ") << "DL1" << 3;
    }
    void callBoxTakesOnlyACall() {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, changes);
        TFMain &w = f_.start();
        QCOMPARE(Fixture::focused(), w.Edit3);
        QSignalSpy changed(w.Edit3, &QLineEdit::textChanged);
        for (QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, Fixture::focused(), Qt::Key(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            Fixture::key(Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(w.Edit3->text(), shown);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(changed.last().at(0).toString(), shown);
        // The longest call is seen whole in the box.
        const int frame = w.Edit3->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        QVERIFY2(w.Edit3->fontMetrics().horizontalAdvance(shown) <=
                     w.Edit3->width() - 2 * frame - 4,
                 qPrintable(QStringLiteral("%1 in %2")
                                .arg(w.Edit3->fontMetrics().horizontalAdvance(shown))
                                .arg(w.Edit3->width())));
    }

    // Enter in the serial box with the row incomplete goes to the first
    // empty locator box; a gap or an empty call does nothing.
    void serialEnterMoves_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("typed"); // "." for an empty box
        QTest::addColumn<QString>("target");
        QTest::newRow("field typed") << "UR5CAB"
                                     << "KN...."
                                     << "Edit8";
        QTest::newRow("nothing typed") << "UR5CAB"
                                       << "......"
                                       << "Edit6";
        QTest::newRow("gap") << "UR5CAB"
                             << "K.1..."
                             << "Edit5";
        QTest::newRow("no call") << ""
                                 << "KN18AB"
                                 << "Edit5";
    }
    void serialEnterMoves() {
        QFETCH(QString, call);
        QFETCH(QString, typed);
        QFETCH(QString, target);
        TFMain &w = f_.start();
        w.Edit3->setText(call);
        w.Edit5->setText(QStringLiteral("12"));
        const auto b = f_.stationBoxes();
        for (int i = 0; i < 6; ++i)
            b[std::size_t(i)]->setText(typed[i] == u'.' ? QString() : typed.mid(i, 1));
        w.Edit5->setFocus();
        Fixture::key(Qt::Key_Return);
        QCOMPARE(Fixture::focused()->objectName(), target);
        QCOMPARE(f_.storedCount(), 0);
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
    }

    // Enter in the call box: in CW run mode F1 for an empty call, F2 for a
    // new one and B4 for a dupe; otherwise on to the serial box.
    void callEnter_data() {
        QTest::addColumn<bool>("run");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::newRow("S&P empty") << false << "RadioButton7"
                                   << ""
                                   << ""
                                   << "Edit5";
        QTest::newRow("run, empty") << true << "RadioButton7"
                                    << ""
                                    << "BtnF1"
                                    << "Edit3";
        QTest::newRow("run, new") << true << "RadioButton7"
                                  << "DL1ABC"
                                  << "BtnF2"
                                  << "Edit5";
        QTest::newRow("run, dupe") << true << "RadioButton7"
                                   << "UR5CAB"
                                   << "BtnB4"
                                   << "Edit3";
        QTest::newRow("SSB run, call") << true << "RadioButton8"
                                       << "DL1ABC"
                                       << ""
                                       << "Edit5";
        QTest::newRow("FM run, empty") << true << "RadioButton9"
                                       << ""
                                       << ""
                                       << "Edit3";
    }
    void callEnter() {
        QFETCH(bool, run);
        QFETCH(QString, mode);
        QFETCH(QString, call);
        QFETCH(QString, button);
        QFETCH(QString, target);
        TFMain &w = f_.start({qso("UR5CAB", "144", "KN18AB")});
        w.findChild<QRadioButton *>(mode)->click();
        w.SpCQ->setChecked(run); // Alt+Q puts it down in any mode
        QStringList clicked;
        for (QPushButton *b : {w.BtnF[0], w.BtnF[1], w.BtnB4})
            connect(b, &QPushButton::clicked, this, [&clicked, b] { clicked << b->objectName(); });
        Fixture::type(call);
        Fixture::key(Qt::Key_Return);
        QCOMPARE(clicked, button.isEmpty() ? QStringList() : QStringList{button});
        QCOMPARE(Fixture::focused()->objectName(), target);
        QCOMPARE(w.Edit5->text() == QStringLiteral("dupe"), button == QStringLiteral("BtnB4"));
    }

    // The first-run own locator "URGRID" never blocks: the call and the
    // locator are typed, nothing is computed, and one notice asks for the
    // own position however much is typed.
    void firstRunOwnLocator() {
        TFMain &w = f_.start({}, {}, QStringLiteral("URGRID"));
        typeQso(QStringLiteral("UR5CAB"), QStringLiteral("KN18AB"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("UR5CAB"));
        QCOMPARE(f_.locator(), QStringLiteral("KN18AB"));
        QTRY_COMPARE(w.Timer1->interval(), 0);
        w.Edit3->setFocus();
        Fixture::type(QStringLiteral("X"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("UR5CABX"));
        QCOMPARE(w.Panel6->text(), QString());
        QCOMPARE(w.Panel5->text(), QString());
        const auto shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown[0].modal);
        QVERIFY(shown[0].text.contains(u8("локатор")));
    }

    // SSB and FM put run mode up and disable it; CW enables it again but
    // leaves it up. The row keeps what was typed; the focus is in the call box.
    void modes() {
        TFMain &w = f_.start();
        Fixture::type(QStringLiteral("UR5CAB"));
        w.Edit9->setText(QStringLiteral("8"));
        w.SpCQ->setChecked(true);
        w.RadioButton8->click();
        QCOMPARE(w.StatusBar1->panel(3), QStringLiteral("SSB"));
        QCOMPARE(w.Edit4->text(), QStringLiteral("59"));
        QVERIFY(!w.SpCQ->isChecked());
        QVERIFY(!w.SpCQ->isEnabled());
        w.RadioButton7->click();
        QCOMPARE(w.StatusBar1->panel(3), QStringLiteral("CW"));
        QCOMPARE(w.Edit4->text(), QStringLiteral("599"));
        QVERIFY(w.SpCQ->isEnabled());
        QVERIFY(!w.SpCQ->isChecked());
        w.RadioButton9->click();
        QCOMPARE(w.StatusBar1->panel(3), QStringLiteral("FM"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("UR5CAB"));
        QCOMPARE(w.Edit9->text(), QStringLiteral("8"));
        QCOMPARE(Fixture::focused(), w.Edit3);
    }

    // "X" after a dupe and a typed locator: the row empty, the colours navy,
    // the marks and the notice gone, the panels at their reset values.
    void clearButton() {
        TFMain &w = f_.start({qso("UR5CAB", "144", "KN18AB")});
        Fixture::type(QStringLiteral("UR5CAB"));
        Fixture::key(Qt::Key_Return);
        QCOMPARE(w.Edit5->text(), QStringLiteral("dupe"));
        w.Edit6->setFocus();
        Fixture::type(QStringLiteral("KO50"));
        // A dupe is stored as "DUPE": its square is never new.
        QCOMPARE(w.Panel14->text(), QString());
        w.Panel4->setText(QStringLiteral("x"));
        w.BtnDel->click();
        QCOMPARE(w.Edit3->text() + w.Edit5->text() + f_.locator(), QString());
        QCOMPARE(TFMain::fontColor(w.Edit3), clNavy);
        QCOMPARE(TFMain::fontColor(w.Edit5), clNavy);
        QCOMPARE(w.Panel11->text(), QString());
        QCOMPARE(w.Panel14->text(), QString());
        QCOMPARE(w.Panel4->text(), QString());
        QCOMPARE(w.Panel5->text(), u8("0°"));
        QCOMPARE(w.Panel6->text(), QStringLiteral("1"));
        QCOMPARE(Fixture::focused(), w.Edit3);
    }

    // The box keys: wipes, Alt jumps and arrows.
    void boxKeys_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("locatorAfter");
        const int alt = Qt::AltModifier, none = Qt::NoModifier;
        QTest::newRow("Edit3 Alt+N") << "Edit3" << int(Qt::Key_N) << alt << "Edit5"
                                     << "KN18AB";
        QTest::newRow("Edit3 Alt+I") << "Edit3" << int(Qt::Key_I) << alt << "Edit11"
                                     << "KN18AB";
        QTest::newRow("Edit3 Alt+G") << "Edit3" << int(Qt::Key_G) << alt << "Edit6"
                                     << "KN18AB";
        QTest::newRow("Edit3 Alt+W") << "Edit3" << int(Qt::Key_W) << alt << "Edit3"
                                     << "";
        QTest::newRow("Edit5 Alt+C") << "Edit5" << int(Qt::Key_C) << alt << "Edit3"
                                     << "KN18AB";
        QTest::newRow("Edit8 Alt+Shift+W")
            << "Edit8" << int(Qt::Key_W) << int(alt | Qt::ShiftModifier) << "Edit6"
            << "";
        QTest::newRow("Edit9 Alt+N") << "Edit9" << int(Qt::Key_N) << alt << "Edit5"
                                     << "KN18AB";
        QTest::newRow("Edit6 Alt+I") << "Edit6" << int(Qt::Key_I) << alt << "Edit11"
                                     << "KN18AB";
        QTest::newRow("Edit6 Left") << "Edit6" << int(Qt::Key_Left) << none << "Edit5"
                                    << "KN18AB";
        QTest::newRow("Edit9 Shift+Left")
            << "Edit9" << int(Qt::Key_Left) << int(Qt::ShiftModifier) << "Edit8"
            << "KN18AB";
        QTest::newRow("Edit10 Ctrl+Right")
            << "Edit10" << int(Qt::Key_Right) << int(Qt::ControlModifier) << "Edit11"
            << "KN18AB";
        QTest::newRow("Edit11 Right stays") << "Edit11" << int(Qt::Key_Right) << none << "Edit11"
                                            << "KN18AB";
    }
    void boxKeys() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, to);
        QFETCH(QString, locatorAfter);
        TFMain &w = f_.start({}, {{"UR5CAB", "KN18AB"}});
        Fixture::type(QStringLiteral("UR5CAB"));
        w.Edit5->setText(QStringLiteral("12"));
        w.findChild<QLineEdit *>(from)->setFocus();
        Fixture::key(Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(Fixture::focused()->objectName(), to);
        QCOMPARE(f_.locator(), locatorAfter);
        if (from == QStringLiteral("Edit3") && locatorAfter.isEmpty())
            QCOMPARE(w.Edit3->text() + w.Edit5->text(), QString());
    }

    // The own position typed one character per box; Enter in the last box
    // returns to the call box and brings the correspondent panels back. The
    // arrows walk the boxes; Alt with the keypad 3 jumps from the first, and
    // Alt+C from the own call ends in the call box.
    void ownPositionKeys() {
        TFMain &w = f_.start();
        w.GroupBox3->hide();
        w.GroupBox2->show();
        w.Edit2->setFocus();
        w.Edit2->setText(QString());
        Fixture::type(QStringLiteral("KN18AB"));
        QCOMPARE(w.ownLocatorText(), QStringLiteral("KN18AB"));
        QCOMPARE(Fixture::focused(), w.Edit16);
        Fixture::key(Qt::Key_Return);
        QCOMPARE(Fixture::focused(), w.Edit3);
        QVERIFY(w.GroupBox3->isVisible() && !w.GroupBox2->isVisible());

        w.GroupBox3->hide();
        w.GroupBox2->show();
        w.Edit13->setFocus();
        Fixture::key(Qt::Key_Left);
        QCOMPARE(Fixture::focused(), w.Edit12);
        Fixture::key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(Fixture::focused(), w.Edit13);
        w.Edit2->setFocus();
        Fixture::key(Qt::Key_Left);
        QCOMPARE(Fixture::focused(), w.Edit1);
        Fixture::key(Qt::Key_Return);
        QCOMPARE(Fixture::focused(), w.Edit2);
        Fixture::key(Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier);
        QCOMPARE(Fixture::focused(), w.Edit3);
        w.Edit1->setFocus();
        Fixture::key(Qt::Key_C, Qt::AltModifier);
        QCOMPARE(Fixture::focused(), w.Edit3);
    }

    // Every locator box holds one character: the one typed last, whether
    // the box's old character was selected or not, and a paste keeps one.
    void oneCharacterPerBox() {
        TFMain &w = f_.start();
        const auto boxes = f_.stationBoxes();
        const std::array<QLineEdit *, 6> own{w.Edit2, w.Edit12, w.Edit13,
                                             w.Edit14, w.Edit15, w.Edit16};
        const QString typed = QStringLiteral("KN39BB");
        for (int i = 0; i < 6; ++i) {
            for (QLineEdit *box : {boxes[std::size_t(i)], own[std::size_t(i)]}) {
                if (!box->isVisible())
                    box->parentWidget()->show();
                box->setText(QStringLiteral("X"));
                box->setFocus(Qt::MouseFocusReason);
                box->deselect();
                box->end(false);
                QTest::keyClick(box, typed.at(i).toLatin1());
                QVERIFY2(box->text() == QString(typed.at(i)), qPrintable(box->objectName()));
                box->insert(QStringLiteral("AB"));
                QVERIFY2(box->text().size() == 1, qPrintable(box->objectName()));
            }
        }
    }

    // The serial to send takes digits only, as many as NR_S holds: a call
    // typed there by mistake leaves the serial as it was, and a fifth digit
    // is not taken. A serial the program writes is never cut.
    void serialToSendTakesDigitsOnly() {
        TFMain &w = f_.start();
        w.Edit17->setText(QStringLiteral("003"));
        w.Edit17->setFocus();
        w.Edit17->end(false);
        Fixture::type(QStringLiteral("UR3"));
        QCOMPARE(w.Edit17->text(), QStringLiteral("0033"));
        Fixture::type(QStringLiteral("4"));
        QCOMPARE(w.Edit17->text(), QStringLiteral("0033"));
        w.Edit17->setText(QStringLiteral("10000"));
        QCOMPARE(w.Edit17->text(), QStringLiteral("10000"));
    }

    // The speed box shows the speed the keyer uses once it is left; a
    // decimal point and a decimal comma both read.
    void speedBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("cpm");
        QTest::newRow("above the range") << "500" << "400" << 400.0;
        QTest::newRow("below the range") << "10" << "20" << 20.0;
        QTest::newRow("decimal point") << "150.5" << "150.5" << 150.5;
        QTest::newRow("decimal comma") << "150,5" << "150,5" << 150.5;
        QTest::newRow("no number") << "fast" << "150" << 150.0;
    }
    void speedBox() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, cpm);
        TFMain &w = f_.start();
        w.Edit18->setFocus();
        w.Edit18->selectAll();
        Fixture::type(typed);
        w.Edit3->setFocus();
        QCOMPARE(w.Edit18->text(), shown);
        QCOMPARE(app::mainUnit().CwTiming.speedFactor(), keyer::factorForCpm(cpm));
    }

    // Hiding and showing the latitude/longitude row of the panels.
    void positionRow() {
        TFMain &w = f_.start();
        w.Panel5Click(); // shown already: nothing changes
        QCOMPARE(w.GroupBox3->height(), 72);
        w.Panel7Click();
        QVERIFY(w.Panel7->isHidden() && w.Label6->isHidden());
        QCOMPARE(w.GroupBox3->height(), 45);
        w.Panel5Click();
        QVERIFY(!w.Panel8->isHidden() && !w.Label5->isHidden());
        QCOMPARE(w.GroupBox3->height(), 72);
    }
};

QTEST_MAIN(TestEntry)
#include "test_entry.moc"
