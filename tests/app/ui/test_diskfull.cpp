// A save on a full disk in the running program: the log database refuses
// the QSO with SQLite's "database or disk is full" (its page limit set where
// the file stands), and the operator reads that in Ukrainian, SQLite's own
// text after it; nothing is stored and the row stays as typed.

#include "test_commands_fixture.h"

#include "app/mainsettings.h"

#include <QPushButton>

class TestDiskFull : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    qint64 stored() {
        platform::Statement st(*f.w->database(), "SELECT COUNT(*) FROM CONTEST");
        st.step();
        return st.int64(0);
    }

private slots:
    void init() {
        f.init();
        platform::SettingsRegistry reg(f.ini());
        app::MainSettings s;
        s.ownCall = QStringLiteral("UT5ZZ");
        for (int i = 0; i < 6; ++i)
            s.ownLoc[std::size_t(i)] = QStringLiteral("KN29AA").mid(i, 1);
        app::writeFirstRunSettings(reg, s);
    }
    void cleanup() { f.stop(); }

    void saveOnAFullDiskSaysSo() {
        f.start();
        auto *w = f.w;
        platform::Database &db = *w->database();
        // The file may not grow; QSOs of another band fill its last page.
        platform::Statement pages(db, "PRAGMA page_count");
        QVERIFY(pages.step());
        db.exec(QByteArray("PRAGMA max_page_count = " + QByteArray::number(pages.int64(0)))
                    .constData());
        platform::Statement filler(db, "INSERT INTO CONTEST (DATE, TIME, BAND, MODE, CALL, QRA, "
                                       "QRB, PTS) VALUES ('13.12.26', '10:00', '50', 'CW', "
                                       "'UR1AA', 'KO50AA', '10', '10')");
        bool full = false;
        while (!full) {
            try {
                filler.step();
                filler.reset();
            } catch (const platform::DataError &) {
                full = true;
            }
        }
        const qint64 before = stored();

        w->Edit3->setText(QStringLiteral("UR5ABC"));
        const QString locator = QStringLiteral("KN39AB");
        QLineEdit *boxes[] = {w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10, w->Edit11};
        for (int i = 0; i < 6; ++i)
            boxes[i]->setText(locator.mid(i, 1));
        w->Edit5->setText(QStringLiteral("5"));
        platform::MessageBoxes::clearShown();
        w->BtnSave->click();

        QCOMPARE(stored(), before);
        const auto &shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::MessageBoxes::Icon::Error);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Недостатньо місця на диску")),
                 qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(QStringLiteral("(database or disk is full)")),
                 qPrintable(shown[0].text));
        QCOMPARE(w->Edit3->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(w->Edit5->text(), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestDiskFull)
#include "test_diskfull.moc"
