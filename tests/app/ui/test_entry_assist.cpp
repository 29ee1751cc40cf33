// Entry assistance typed key by key: the locator predicted from the prefix
// and the box a three-character serial goes to, the blue estimate from a
// partial locator, the country check of the square, the new-square notice,
// the worked-locator memory that never overwrites typing, and the band
// summary window filled from "Log/sum.log".

#include "test_entry_fixture.h"

#include "entry/locator.h"
#include "setup/ui/tfinfo.h"

#include <QAction>

using namespace entrytest;

class TestEntryAssist : public QObject {
    Q_OBJECT

    Fixture f_;

private slots:
    void initTestCase() {
        TFMain::splashMs = 0;
        platform::MessageBoxes::setTestMode(true);
    }
    void cleanup() {
        delete FInfo.data();
        f_.stop();
    }

    // WW&L down: the call predicts the first boxes; a third serial
    // character then goes to the box the prefix's focus row names while the
    // boxes still hold its prediction.
    void predictionAndSerialFocus_data() {
        QTest::addColumn<bool>("wwl");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("predicted");
        QTest::addColumn<QString>("focus");
        QTest::newRow("UR5CAB") << true << "UR5CAB"
                                << "KN"
                                << "Edit8";
        QTest::newRow("UR5LAB") << true << "UR5LAB"
                                << "KO"
                                << "Edit7";
        QTest::newRow("UR5AAB") << true << "UR5AAB"
                                << "KO"
                                << "Edit8";
        QTest::newRow("RA3EXX") << true << "RA3EXX"
                                << "KN"
                                << "Edit8";
        QTest::newRow("RZ1QA") << true << "RZ1QA"
                               << "LO"
                               << "Edit6";
        QTest::newRow("DL1ABC") << true << "DL1ABC"
                                << "JN"
                                << "Edit7";
        QTest::newRow("F6ABC") << true << "F6ABC"
                               << "JN"
                               << "Edit8";
        QTest::newRow("4X4AB") << true << "4X4AB"
                               << "KM7"
                               << "Edit9";
        QTest::newRow("9H1AB") << true << "9H1AB"
                               << "JM75"
                               << "Edit10";
        QTest::newRow("4U1ITU") << true << "4U1ITU"
                                << "JN36B"
                                << "Edit5";
        QTest::newRow("G4ABC") << true << "G4ABC"
                               << ""
                               << "Edit6";
        QTest::newRow("WW&L up") << false << "UR5CAB"
                                 << ""
                                 << "Edit6";
    }
    void predictionAndSerialFocus() {
        QFETCH(bool, wwl);
        QFETCH(QString, call);
        QFETCH(QString, predicted);
        QFETCH(QString, focus);
        TFMain &w = f_.start();
        w.SpWL->setChecked(wwl);
        Fixture::type(call);
        QCOMPARE(f_.locator(), predicted);
        Fixture::key(Qt::Key_Return);
        Fixture::type(QStringLiteral("01"));
        QCOMPARE(Fixture::focused(), w.Edit5);
        Fixture::type(QStringLiteral("2"));
        QCOMPARE(Fixture::focused()->objectName(), focus);
    }

    // WW&L and QT&H down, own KO00AA: a key in the call box shows KN55NN
    // in blue, a key in Edit9 KN35NN whatever the digit, a key in Edit10 the
    // typed square with NN; the last box turns the QTF black and the exact
    // figures follow. With QT&H up nothing is estimated and nothing is blue.
    void estimate_data() {
        QTest::addColumn<bool>("qth");
        QTest::newRow("estimate on") << true;
        QTest::newRow("QT&H up") << false;
    }
    void estimate() {
        QFETCH(bool, qth);
        TFMain &w = f_.start();
        w.SpWL->setChecked(true);
        w.SpTH->setChecked(qth);
        Fixture::type(QStringLiteral("UR5"));
        QCOMPARE(f_.locator(), QStringLiteral("KN"));
        if (qth) {
            QCOMPARE(TFMain::fontColor(w.Panel5), clBlue);
            QCOMPARE(w.Panel7->text(), u8("45°33'45'' N"));
            QCOMPARE(w.Panel8->text(), u8("31°7'30'' E"));
            QCOMPARE(w.Panel6->text(), QStringLiteral("963.03"));
            QCOMPARE(w.Panel5->text(), u8("116°"));
            QCOMPARE(w.Panel3->text(), u8("50°1'14'' N"));
            QCOMPARE(w.Panel4->text(), u8("20°2'29'' E"));
        } else {
            QCOMPARE(TFMain::fontColor(w.Panel5), clBlack);
            QCOMPARE(w.Panel6->text(), QString());
        }
        Fixture::key(Qt::Key_Return);
        Fixture::type(QStringLiteral("012"));
        QCOMPARE(Fixture::focused(), w.Edit8);
        Fixture::type(QStringLiteral("37"));
        QCOMPARE(Fixture::focused(), w.Edit10);
        if (qth) {
            QCOMPARE(w.Panel8->text(), u8("27°7'30'' E"));
            QCOMPARE(w.Panel6->text(), QStringLiteral("724.09"));
            QCOMPARE(w.Panel5->text(), u8("130°"));
        }
        Fixture::type(QStringLiteral("A"));
        QCOMPARE(Fixture::focused(), w.Edit11);
        if (qth) {
            const auto g = quill::locator::compute(u"KO00AA", u"KN37NN");
            QCOMPARE(w.Panel6->text(), g.qrbText);
            QCOMPARE(w.Panel5->text(), g.qtfText);
            QCOMPARE(TFMain::fontColor(w.Panel5), clBlue);
        }
        Fixture::type(QStringLiteral("B"));
        QCOMPARE(TFMain::fontColor(w.Panel5), clBlack);
        const auto exact = quill::locator::compute(u"KO00AA", u"KN37AB");
        QTRY_COMPARE(w.Panel6->text(), exact.qrbText);
        QCOMPARE(w.Panel5->text(), exact.qtfText);
        QCOMPARE(boxes(), QStringList());
    }

    // A key in Edit10: the square digits must be one digit each; with the
    // check on, the square is tested against the country of the call's
    // first two characters. A square inside ends the key there (no estimate).
    void countryCheck_data() {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("square");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("estimated");
        const QString outside = u8("Перевірте локатор!|KO21 - поза межами України.  ");
        const QString bad = u8("Недостатні данні|Невірний локатор!");
        QTest::newRow("inside") << true << "UR5CAB"
                                << "KN18" << QStringList() << "Edit11" << false;
        QTest::newRow("outside") << true << "UR5CAB"
                                 << "KO21" << QStringList{outside} << "Edit9" << true;
        QTest::newRow("border square ER") << true << "ER1AB"
                                          << "KN46" << QStringList() << "Edit11" << false;
        QTest::newRow("border square UT") << true << "UT5AB"
                                          << "KN46" << QStringList() << "Edit11" << false;
        QTest::newRow("maritime mobile") << true << "UR5CAB/MM"
                                         << "KO21" << QStringList() << "Edit11" << true;
        QTest::newRow("no listed country") << true << "DL1ABC"
                                           << "KO21" << QStringList() << "Edit11" << true;
        QTest::newRow("check off") << false << "UR5CAB"
                                   << "KO21" << QStringList() << "Edit11" << true;
        QTest::newRow("letter for a digit") << true << "UR5CAB"
                                            << "KOX1" << QStringList{bad} << "Edit8" << false;
        QTest::newRow("both digits bad") << true << "UR5CAB"
                                         << "KOXY" << QStringList{bad, bad} << "Edit8" << false;
    }
    void countryCheck() {
        QFETCH(bool, check);
        QFETCH(QString, call);
        QFETCH(QString, square);
        QFETCH(QStringList, shown);
        QFETCH(QString, focus);
        QFETCH(bool, estimated);
        TFMain &w = f_.start();
        w.MGrid->setChecked(check);
        w.Edit3->setText(call);
        w.SpWL->setChecked(true);
        w.SpTH->setChecked(true);
        const auto b = f_.stationBoxes();
        for (int i = 0; i < 4; ++i)
            b[std::size_t(i)]->setText(square.mid(i, 1));
        w.Edit10->setFocus();
        platform::MessageBoxes::clearShown();
        Fixture::type(QStringLiteral("A"));
        QCOMPARE(boxes(), shown);
        QCOMPARE(Fixture::focused()->objectName(), focus);
        QCOMPARE(w.Edit10->text(), QStringLiteral("A"));
        QCOMPARE(TFMain::fontColor(w.Panel5) == clBlue, estimated);
        const bool badDigit = square.contains(u'X');
        QCOMPARE(w.Edit8->text().isEmpty(), badDigit);
        for (const auto &s : platform::MessageBoxes::shown())
            QCOMPARE(s.icon, s.caption == u8("Перевірте локатор!")
                                 ? platform::MessageBoxes::Icon::Information
                                 : platform::MessageBoxes::Icon::Error);
    }

    // The notice follows every change of the square's four boxes: a square
    // worked on the band (as the start of a six-character locator) has none,
    // a square worked only on another band has it, an incomplete square none.
    void newSquareNotice() {
        TFMain &w = f_.start({qso("UT2XYZ", "144", "KN18AB"), qso("UT2XYZ", "432", "KO50AA")});
        Fixture::type(QStringLiteral("UR5CAB"));
        const QString notice = u8("Новий локатор!");
        w.Edit6->setFocus();
        Fixture::type(QStringLiteral("KN18"));
        QCOMPARE(w.Panel14->text(), QString());
        w.Edit6->setFocus();
        Fixture::type(QStringLiteral("J"));
        QCOMPARE(w.Panel14->text(), notice);
        w.Edit6->setFocus();
        Fixture::type(QStringLiteral("K"));
        QCOMPARE(w.Panel14->text(), QString());
        w.Edit8->setText(QString());
        QCOMPARE(w.Panel14->text(), QString());
        w.Edit6->setFocus();
        Fixture::type(QStringLiteral("KO50"));
        QCOMPARE(w.Panel14->text(), notice);
        w.Edit9->setText(QString());
        QCOMPARE(w.Panel14->text(), QString());
    }

    // After the call change has filled the row, the memory writes only into
    // empty boxes: a locator typed after a wipe keeps every typed character,
    // and the stored subsquare fills the boxes still empty, to be typed over.
    void memoryNeverOverwritesTyping() {
        TFMain &w = f_.start({}, {{"UR5CAB", "KN18AB"}});
        Fixture::type(QStringLiteral("UR5CAB"));
        QCOMPARE(f_.locator(), QStringLiteral("KN18AB"));
        w.Edit6->setFocus();
        Fixture::key(Qt::Key_W, Qt::AltModifier);
        QCOMPARE(f_.locator(), QString());
        Fixture::type(QStringLiteral("JO31"));
        QCOMPARE(f_.locator(), QStringLiteral("JO31AB"));
        QCOMPARE(Fixture::focused(), w.Edit10);
        Fixture::type(QStringLiteral("CD"));
        QCOMPARE(f_.locator(), QStringLiteral("JO31CD"));
    }

    // The band summary window from "Log/sum.log": entering the call box
    // empties its fifteen cells, the remembered locator's fourth box marks
    // the square's bands, leaving the call box writes the call, the time of
    // its last QSO per band (the dupe logged later wins) and the square's
    // bands again. A twelve-character call is never found; the current
    // folder is never changed.
    void workedBeforeWindow() {
        TFMain &w = f_.start({}, {{"UR5CAB", "KN18AB"}});
        auto *info = new TFInfo;
        FInfo = info;
        auto dupe = qso("UR5CAB", "144", "KN18AB", "11:30");
        dupe.notes = QStringLiteral("DUPE");
        f_.writeSumLog({qso("UR5CAB", "144", "KN18AB", "10:05"),
                        qso("UT2XYZ", "432", "KN18CD", "10:07"), dupe,
                        qso("UR5CAB", "1296", "KO50AA", "11:40"),
                        qso("UR5CABCDEFGH", "10000", "KN18AB", "12:00")});
        const QString cwd = QDir::currentPath();
        info->setCell(0, 0, QStringLiteral("old"));
        for (int c = 1; c < 3; ++c)
            for (int r = 1; r < 8; ++r)
                info->setCell(c, r, QStringLiteral("old"));

        w.Edit5->setFocus();
        w.Edit3->setFocus();
        QCOMPARE(info->cell(0, 0), QString());
        QCOMPARE(info->cell(1, 2), QString());
        QCOMPARE(info->cell(2, 7), QString());
        QCOMPARE(info->cell(0, 2), QStringLiteral(" 144 MHz"));
        QCOMPARE(info->cell(1, 0), QStringLiteral(" QSO"));

        Fixture::type(QStringLiteral("UR5CAB"));
        QCOMPARE(info->cell(2, 2), QStringLiteral("KN18"));
        QCOMPARE(info->cell(1, 2), QString());
        Fixture::key(Qt::Key_Return); // leaves the call box
        QCOMPARE(info->cell(0, 0), QStringLiteral("UR5CAB"));
        const QStringList times{"", " 11:30", "", " 11:40", "", "", ""};
        const QStringList squares{"", "KN18", "KN18", "", "", "", ""};
        for (int r = 1; r <= 7; ++r) {
            QCOMPARE(info->cell(1, r), times[r - 1]);
            QCOMPARE(info->cell(2, r), squares[r - 1]);
        }

        w.Edit3->setFocus();
        Fixture::key(Qt::Key_W, Qt::AltModifier);
        Fixture::type(QStringLiteral("UR5CABCDEFGH"));
        Fixture::key(Qt::Key_Return);
        QCOMPARE(info->cell(0, 0), QStringLiteral("UR5CABCDEFGH"));
        for (int r = 1; r <= 7; ++r)
            QCOMPARE(info->cell(1, r), QString());
        QCOMPARE(QDir::currentPath(), cwd);

        // Without the file (and no QSO in the log to write it from) the call
        // is still written and the failure told once, by a notice that takes
        // no key.
        QFile::remove(f_.dir() + QStringLiteral("/Log/sum.log"));
        w.Edit3->setFocus();
        platform::MessageBoxes::clearShown();
        Fixture::key(Qt::Key_Backspace); // the box is full at twelve characters
        Fixture::type(QStringLiteral("X"));
        Fixture::key(Qt::Key_Return);
        QCOMPARE(info->cell(0, 0), QStringLiteral("UR5CABCDEFGX"));
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        QVERIFY(!platform::MessageBoxes::shown()[0].modal);
        QVERIFY(platform::MessageBoxes::shown()[0].text.contains(QStringLiteral("sum.log")));

        // The boxes that "X" empties read the file again: nothing more is
        // told, and "X" goes on to its end.
        w.Edit9->setText(QStringLiteral("8"));
        platform::MessageBoxes::clearShown();
        w.BtnDel->click();
        QCOMPARE(platform::MessageBoxes::shown().size(), 0);
        QCOMPARE(w.Edit9->text() + w.Edit10->text() + w.Edit11->text(), QString());
        QCOMPARE(w.Panel6->text(), QStringLiteral("1"));
        QCOMPARE(Fixture::focused(), w.Edit3);
    }
};

QTEST_MAIN(TestEntryAssist)
#include "test_entry_assist.moc"
