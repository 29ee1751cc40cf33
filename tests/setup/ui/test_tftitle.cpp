// The station data window over the shared station model: what its boxes
// take, "Зберегти" on the seven EDI files, its failures, and what its close
// writes back.

#include "common/bands.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "setup/logfileset.h"
#include "setup/stationmodel.h"
#include "setup/ui/tftitle.h"

#include "setup/filecheck.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Key = platform::SettingsRegistry::Key;
using Shown = platform::MessageBoxes::Shown;
using setuptest::snapshot;

namespace {

// The station that init builds the contest files for and that start hands to the model, as call
// text, call name and locator.
const setup::OwnStation kStation{"UR5ABC", "UR5ABC", "KO50HK"};

} // namespace

class TestTFTitle : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp_;
    // Owned in order of need: the model keeps the registry, and the window keeps the model. Every
    // teardown therefore resets them in the reverse order.
    std::unique_ptr<platform::SettingsRegistry> reg_;
    std::unique_ptr<setup::StationModel> model_;
    std::unique_ptr<TFTitle> w_;

    // The contest folder that init fills with the sum log, band files and EDI files before any
    // window exists.
    QString dir() const { return tmp_->path() + "/contest"; }

    // Builds a fresh registry file, model and window over the same temporary folder, then waits
    // until the window is active, because type() needs keyboard focus.
    void start() {
        reg_ = std::make_unique<platform::SettingsRegistry>(tmp_->path() + "/settings.conf");
        model_ = std::make_unique<setup::StationModel>(*reg_, dir(), kStation.callText,
                                                       kStation.callName, kStation.locator);
        w_ = std::make_unique<TFTitle>(model_.get());
        w_->show();
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }

    // Tearing down the window is its close. The write-back that
    // closeWritesOnlyWhatTheOperatorChanged reads from the registry happens here, before the new
    // window loads it again.
    void restart() {
        w_.reset();
        model_.reset();
        reg_.reset();
        start();
    }

    // Real keys into the box: focus it, select its text, type.
    void type(QLineEdit *box, const QString &text) {
        box->setFocus();
        // Key events go to the focus widget, so focus must have reached the box before any is
        // sent.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
        // Selecting the whole text makes the typed text replace the box's contents rather than add
        // to them.
        box->selectAll();
        // Key events carrying the text, one character each (the test
        // library's key clicks know ASCII only).
        for (const QChar c : text) {
            // The character rides in the event text with Qt::Key_unknown, so the box's own input
            // filtering sees it exactly as typed.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        }
    }

private slots:
    // Each test gets a new temporary folder and an empty record of message boxes. Test mode
    // records each box shown, without showing it. The EDI files are made with 2024-12-31, the date
    // the golden comparison puts back in.
    void init() {
        tmp_ = std::make_unique<QTemporaryDir>();
        platform::MessageBoxes::setTestMode(true);
        platform::MessageBoxes::clearShown();
        QString error;
        QVERIFY(
            setup::makeSumLog(dir(), kStation, setup::FileSetMode::CreateIfMissing, &error, {}));
        QVERIFY(
            setup::makeBandFiles(dir(), kStation, setup::FileSetMode::CreateIfMissing, &error, {}));
        QVERIFY(setup::makeEdiFiles(dir(), kStation, {"0", "77"}, QDate(2024, 12, 31),
                                    setup::FileSetMode::CreateIfMissing, &error, {}));
    }
    // Same dependency order as restart: window, then model, then registry, and the folder last.
    void cleanup() {
        w_.reset();
        model_.reset();
        reg_.reset();
        tmp_.reset();
    }

    // With a new registry file, the boxes show the model's defaults, and the defaults are stored
    // at once. TDateB is today and the end date is the day after, e.g. 20250101 and 20250102.
    void firstStartShowsAndStoresTheDefaults() {
        start();
        QCOMPARE(w_->windowTitle(), QStringLiteral(" Дані станції"));
        QCOMPARE(w_->edit(1)->text(), QStringLiteral("Ukrainian Field Day Contest 2008"));
        const QDate today = QDate::currentDate();
        QCOMPARE(w_->edit(2)->text(), today.toString("yyyyMMdd"));
        QCOMPARE(w_->edit(3)->text(), today.addDays(1).toString("yyyyMMdd"));
        QCOMPARE(w_->edit(4)->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(w_->edit(5)->text(), QStringLiteral("KO50HK"));
        QCOMPARE(w_->edit(12)->text(), QStringLiteral("UR5ABC"));
        QCOMPARE(reg_->readString(Key::Contest, "PExch"), QStringLiteral("SerNo"));
        QCOMPARE(reg_->readString(Key::Contest, "TDateB"), today.toString("yyyyMMdd"));
        // The label beside box 26 carries the key name as its text.
        QCOMPARE(w_->findChild<QLabel *>("Label26")->text(), QStringLiteral("SAntH"));
    }

    void boxesTakeWhatTheFormatCanHold() {
        start();
        type(w_->edit(8), "Kyiv;Podil"); // PAdr2, one EDI field: ";" refused
        // The ";" is dropped on typing, so "Kyiv;Podil" becomes "KyivPodil".
        QCOMPARE(w_->edit(8)->text(), QStringLiteral("KyivPodil"));
        type(w_->edit(20), "ur5abc;ur5xyz"); // MOpe1 joins calls with ";", upper case
        // Box 20 keeps ";" as a separator and turns the letters to upper case as they are typed.
        QCOMPARE(w_->edit(20)->text(), QStringLiteral("UR5ABC;UR5XYZ"));
        type(w_->edit(26), "12;180"); // SAntH: two heights
        QCOMPARE(w_->edit(26)->text(), QStringLiteral("12;180"));
        type(w_->edit(6), "a=b"); // "=" is written as typed
        QCOMPARE(w_->edit(6)->text(), QStringLiteral("a=b"));

        // A character Windows-1251 lacks is refused with a notice; Ukrainian
        // letters and the euro sign are kept.
        platform::MessageBoxes::clearShown();
        type(w_->edit(16), QStringLiteral("Київ€"));
        QCOMPARE(w_->edit(16)->text(), QStringLiteral("Київ€"));
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        type(w_->edit(16), QStringLiteral("Łódź"));
        // The selected "Київ€" is replaced. Of Ł, ó, d and ź, only d is in Windows-1251, so "d"
        // alone remains.
        QCOMPARE(w_->edit(16)->text(), QStringLiteral("d"));
        QTRY_VERIFY(!platform::MessageBoxes::shown().isEmpty());
        QVERIFY2(platform::MessageBoxes::shown().last().text.contains("Windows-1251"),
                 qPrintable(platform::MessageBoxes::shown().last().text));
        // One stored by hand is refused at the save, named, and no file changes.
        w_->edit(17)->setText(QStringLiteral("Polska Ł"));
        QCOMPARE(w_->edit(17)->text(), QStringLiteral("Polska Ł")); // setText passes by
        // The EDI file of band index 1, read before and after the refused save to prove it is
        // untouched.
        const QString edi = setup::bandPaths(dir(), 1, kStation.callName).edi;
        QStringList before;
        QVERIFY(platform::readLines(edi, &before, nullptr));
        platform::MessageBoxes::clearShown();
        w_->BtnSave->click();
        // Exactly one notice, naming RCoun, the key of box 17.
        QCOMPARE(platform::MessageBoxes::shown().size(), 1);
        QVERIFY(platform::MessageBoxes::shown().first().text.contains("RCoun"));
        QStringList after;
        QVERIFY(platform::readLines(edi, &after, nullptr));
        QCOMPARE(after, before);
    }

    // A plain save stores the box in the registry, rewrites each band's EDI header, hides the
    // window and shows no message.
    void saveWritesTheSevenHeadersAndHides() {
        start();
        type(w_->edit(7), "Kyiv, Khreshchatyk 1"); // PAdr1
        QTest::mouseClick(w_->BtnSave, Qt::LeftButton);
        QVERIFY(!w_->isVisible());
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        QCOMPARE(reg_->readString(Key::Contest, "PAdr1"), QStringLiteral("Kyiv, Khreshchatyk 1"));
        // The defaults came with today's date: the golden's dates are put in.
        setup::HeaderValues v = model_->header();
        // One golden file per band under the "changed" folder, compared after the dates are fixed.
        for (int i = 0; i < int(quill::kBands.size()); ++i) {
            const QString path = setup::bandPaths(dir(), i, "UR5ABC").edi;
            QString text = QString::fromLatin1(golden::readAll(path));
            // The defaults wrote today's dates. Replacing, say, "TDate=20250102;20250103" with the
            // init date makes the text match the golden regardless of the day the test runs.
            text.replace("TDate=" + v[setup::kTDateB] + ";" + v[setup::kTDateE],
                         "TDate=20241231;20250101");
            const QString g = QStringLiteral(QUILL_TEST_DATA "/setup/header/changed/") +
                              QFileInfo(path).fileName();
            // Empty when the two byte strings agree.
            const QString diff = golden::firstDifference(text.toLatin1(), golden::readAll(g));
            QVERIFY2(diff.isEmpty(), qPrintable(path + ": " + diff));
        }
    }

    // A folder in place of band 2's EDI file makes its write fail. The snapshot of the whole
    // contest folder shows no other band's file was written either.
    void saveFailureChangesNoFileAndStaysOpen() {
        start();
        const QString blocked = setup::bandPaths(dir(), 2, "UR5ABC").edi; // 432 MHz
        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkpath(blocked)); // tests run as root: a folder stops the write
        const auto before = snapshot(dir());
        type(w_->edit(11), "Ivan"); // RName
        QTest::mouseClick(w_->BtnSave, Qt::LeftButton);
        // The failed save leaves the window open so the operator can retry.
        QVERIFY(w_->isVisible());
        QCOMPARE(snapshot(dir()), before);
        const QList<Shown> shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::MessageBoxes::Icon::Error);
        // The error names the blocked path in native separators.
        QVERIFY2(shown[0].text.contains(QDir::toNativeSeparators(blocked)),
                 qPrintable(shown[0].text));
        // The typed value still reaches the registry even though no file changed.
        QCOMPARE(reg_->readString(Key::Contest, "RName"), QStringLiteral("Ivan"));
    }

    // Without the Log folder, the save asks the model for the own-station data through
    // ownStationWanted. It shows a configuration error, writes nothing and does not recreate the
    // folder.
    void saveWithoutLogFolderAsksForTheStation() {
        start();
        QVERIFY(QDir(dir() + "/Log").removeRecursively());
        QSignalSpy wanted(model_.get(), &setup::StationModel::ownStationWanted);
        type(w_->edit(11), "Ivan");
        QTest::mouseClick(w_->BtnSave, Qt::LeftButton);
        QCOMPARE(wanted.size(), 1);
        const QList<Shown> shown = platform::MessageBoxes::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, QStringLiteral("Помилка конфігурації"));
        QCOMPARE(shown[0].text, QStringLiteral("Відсутні файли логів! Необхідні дані станції."));
        QCOMPARE(shown[0].icon, platform::MessageBoxes::Icon::Error);
        QVERIFY(w_->isVisible());
        QCOMPARE(reg_->readString(Key::Contest, "RName"), QString()); // nothing written
        QVERIFY(!QFileInfo::exists(dir() + "/Log"));
    }

    // Only values the operator touched are written at close.
    void closeWritesOnlyWhatTheOperatorChanged() {
        start();
        type(w_->edit(11), "Ivan"); // RName, not saved
        // A commit while the window is open reaches its boxes.
        model_->commitOwnCall("UR5XYZ", "UR5XYZ");
        model_->commitOwnLocator("KN29AA");
        QCOMPARE(w_->edit(4)->text(), QStringLiteral("UR5XYZ"));
        QCOMPARE(w_->edit(12)->text(), QStringLiteral("UR5XYZ"));
        QCOMPARE(w_->edit(5)->text(), QStringLiteral("KN29AA"));
        // A value changed behind the window (another program, by hand) is
        // not overwritten by a box the operator left alone.
        reg_->writeString(Key::Contest, "SAnte", "by hand");
        restart();
        QCOMPARE(reg_->readString(Key::Contest, "RName"), QStringLiteral("Ivan"));
        QCOMPARE(reg_->readString(Key::Contest, "PCall"), QStringLiteral("UR5XYZ"));
        QCOMPARE(reg_->readString(Key::Contest, "PWWLo"), QStringLiteral("KN29AA"));
        QCOMPARE(reg_->readString(Key::Contest, "SAnte"), QStringLiteral("by hand"));
        // After the restart, the window loads what the close stored.
        QCOMPARE(w_->edit(11)->text(), QStringLiteral("Ivan"));
        QCOMPARE(w_->edit(25)->text(), QStringLiteral("by hand"));
    }
};

QTEST_MAIN(TestTFTitle)
#include "test_tftitle.moc"
