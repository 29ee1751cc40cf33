// The macro editor on its own: the first run's defaults, editing and
// storing, reading back at the next start, the position kept for the end of
// the program and given back frame for frame, and a damaged "Macros" key.

#include "keyer/ui/tfmacros.h"

#include "platform/settings.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "platform/ui/storedplaces.h"
#include "platform/ui/windowmanager.h"
#include "platform/ui/windowplace.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Key = platform::SettingsRegistry::Key;

class TestTFMacros : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    QString ini() const { return dir_->filePath("q.conf"); }

public:
    static void initMain() { useTestScreen(); }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        platform::MessageBoxes::setTestMode(true);
        platform::MessageBoxes::clearShown();
    }

    void firstRunShowsAndStoresTheDefaults() {
        platform::SettingsRegistry s(ini());
        TFMacros d(nullptr, &s);
        QCOMPARE(d.windowTitle(), QStringLiteral(" Налаштування макросів"));
        QCOMPARE(d.values(), keyer::defaultMacros());
        QCOMPARE(d.edit(1)->text(), QStringLiteral("::CQ"));
        QCOMPARE(d.edit(4)->text(), QStringLiteral("~[MYCALL] ~[MYCALL] >>>TEST"));
        QCOMPARE(d.edit(15)->text(), QStringLiteral("::?"));
        QCOMPARE(d.edit(26)->text(), QStringLiteral("~[CALL] QSO B4"));
        QVERIFY(!d.CheckBox1->isChecked() && !d.CheckBox2->isChecked() &&
                !d.CheckBox3->isChecked());
        QCOMPARE(d.pos(), QPoint(200, 120));
        QCOMPARE(d.edit(18)->cursorPosition(), 0); // the start of a long text shows
        QCOMPARE(d.edit(1)->nextInFocusChain(), d.edit(4));
        QCOMPARE(d.edit(4)->nextInFocusChain(), d.edit(2));
        QCOMPARE(keyer::readMacros(s), keyer::defaultMacros());
        QCOMPARE(s.readInteger(Key::Macros, "Left", -1), 200);
        QCOMPARE(s.currentKey(), Key::Macros);
    }

    void editStoreReopen() {
        {
            platform::SettingsRegistry s(ini());
            TFMacros d(nullptr, &s);
            d.show();
            QTRY_VERIFY(platform::placeSettled(&d)); // on the screen: the operator's now
            // The first three texts take capitals as typed, the others keep
            // what is typed.
            for (int n : {4, 16}) {
                QTest::keyClick(d.edit(n), Qt::Key_End);
                QTest::keyClicks(d.edit(n), " de");
            }
            QCOMPARE(d.edit(4)->text(), QStringLiteral("~[MYCALL] ~[MYCALL] >>>TEST DE"));
            QCOMPARE(d.edit(16)->text(), QStringLiteral("QRZ? ~[MYCALL] >>>TEST de"));
            d.edit(1)->setText("CQ");
            d.edit(25)->setText("TU ~[SAVE]");
            d.CheckBox1->setChecked(true);
            d.CheckBox3->setChecked(true);
            d.move(300, 310);
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            QVERIFY(!d.isVisible());
            QCOMPARE(s.readString(Key::Macros, "F1Caption"), QStringLiteral("CQ"));
            QCOMPARE(s.readString(Key::Macros, "TUStr"), QStringLiteral("TU ~[SAVE]"));
            QCOMPARE(s.readInteger(Key::Macros, "0T", -1), 1);
            QCOMPARE(s.readInteger(Key::Macros, "1A", -1), 0);
            // "Зберегти" leaves the position to the end of the program.
            QCOMPARE(s.readInteger(Key::Macros, "Left", -1), 200);
            d.edit(2)->setText("UR"); // closed unsaved: stored at the end
        }
        platform::SettingsRegistry s(ini());
        QCOMPARE(s.readInteger(Key::Macros, "Left", -1), 300);
        TFMacros d(nullptr, &s);
        QCOMPARE(d.edit(1)->text(), QStringLiteral("CQ"));
        QCOMPARE(d.edit(2)->text(), QStringLiteral("UR"));
        QCOMPARE(d.edit(4)->text(), QStringLiteral("~[MYCALL] ~[MYCALL] >>>TEST DE"));
        QCOMPARE(d.edit(16)->text(), QStringLiteral("QRZ? ~[MYCALL] >>>TEST de"));
        QCOMPARE(d.edit(18)->text(),
                 QStringLiteral("~[SAVE] R UR 5NN ~[MYNUM] ~[MYNUM]  ~[MYGRID] ~[MYGRID]"));
        QCOMPARE(d.edit(25)->text(), QStringLiteral("TU ~[SAVE]"));
        QVERIFY(d.CheckBox1->isChecked());
        QVERIFY(!d.CheckBox2->isChecked());
        QVERIFY(d.CheckBox3->isChecked());
        QCOMPARE(d.pos(), QPoint(300, 310));
        QCOMPARE(d.cutDigits().zeroT, true);
        QCOMPARE(d.textBox(keyer::kMacroTU), d.edit(25));
        QCOMPARE(d.captionBox(3), d.edit(7));
    }

    // Three runs in which the editor is opened twice, under a window manager
    // that puts the client area where the frame was asked to be, frames the
    // window only after an expose at every map, without telling it, and puts
    // a frame off the screen back on it by a rule of its own: the frame
    // comes back where it was left where it fits on the screen, and else at
    // the nearest place where it does.
    void placeComesBackWholeOnScreen_data() { windowPlaces(); }
    void placeComesBackWholeOnScreen() {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, frame);
        {
            QSettings raw(ini(), QSettings::IniFormat);
            raw.setValue("Macros/Left", stored.x());
            raw.setValue("Macros/Top", stored.y());
        }
        for (int run = 1; run <= 3; ++run) {
            platform::SettingsRegistry s(ini());
            QPoint opened;
            {
                TFMacros d(nullptr, &s);
                new StandInWindowManager(&d, StandInWindowManager::ClientPlaced |
                                                 StandInWindowManager::PutsBackOnScreen |
                                                 StandInWindowManager::FrameAfterExpose |
                                                 StandInWindowManager::FrameUntold |
                                                 StandInWindowManager::EveryMap);
                const QSize framed = d.size().grownBy(StandInWindowManager::kFrame);
                opened = onScreen(frame, framed);
                for (int show = 1; show <= 2; ++show) {
                    d.show();
                    QVERIFY(QTest::qWaitForWindowExposed(&d));
                    QTRY_VERIFY(platform::placeSettled(&d));
                    QCOMPARE(d.windowHandle()->frameGeometry(), QRect(opened, framed));
                    d.hide();
                }
            }
            QCOMPARE(s.readInteger(Key::Macros, "Left", -1), opened.x());
            QCOMPARE(s.readInteger(Key::Macros, "Top", -1), opened.y());
        }
    }

    void damagedKeyStillLoads() {
        {
            QSettings raw(ini(), QSettings::IniFormat);
            raw.beginGroup("Macros");
            raw.setValue("Top", "high");
            raw.setValue("9N", "1.5");
            raw.setValue("1A", 1);
            raw.setValue("F3Str", "TU");
            raw.setValue("F12Caption", "");
        }
        platform::SettingsRegistry s(ini());
        TFMacros d(nullptr, &s);
        QVERIFY(platform::MessageBoxes::shown().isEmpty());
        QCOMPARE(d.pos(), QPoint(200, 120));
        QVERIFY(!d.CheckBox3->isChecked());
        QVERIFY(d.CheckBox2->isChecked());
        QCOMPARE(d.edit(6)->text(), QStringLiteral("TU"));
        QCOMPARE(d.edit(15)->text(), QString());
        QCOMPARE(d.edit(5)->text(), QStringLiteral("~[CALL] >>>5NN<<< ~[MYNUM]"));
    }
};

QTEST_MAIN(TestTFMacros)
#include "test_tfmacros.moc"
