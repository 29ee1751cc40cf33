// Where the grid windows open: the free place nearest the given one, clear
// of the other grid windows and of the main window's menu bar.

#include "stats/windowplaces.h"

#include <QtTest>

namespace {

// Openbox's frames on the desktop the windows were tried on: 1 pixel at the
// sides and bottom, a 20-pixel title bar.
const QMargins kOpenbox(1, 20, 1, 1);
const QRect kScreen(0, 0, 1600, 1000);

// The given places of the six fixed field windows and of the Europe window,
// in the order an operator might open them.
struct Given {
    const char *name;
    QPoint at;
    QSize client;
};
const Given kGiven[] = {
    {"JO", {401, 1}, {205, 105}},    {"KO", {612, 1}, {205, 105}},  {"LO", {823, 0}, {205, 105}},
    {"JN", {401, 44}, {205, 105}},   {"KN", {611, 44}, {205, 105}}, {"LN", {822, 44}, {205, 105}},
    {"Eur", {122, 186}, {801, 405}},
};

} // namespace

class TestWindowPlaces : public QObject {
    Q_OBJECT
private slots:
    void freePlace_data() {
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("nothing in the way") << QPoint(10, 10) << QList<QRect>{} << QPoint(10, 10);
        QTest::newRow("touching is no overlap")
            << QPoint(10, 10) << QList<QRect>{QRect(110, 10, 50, 50)} << QPoint(10, 10);
        QTest::newRow("a title bar below: moves up clear of it")
            << QPoint(200, 30) << QList<QRect>{QRect(200, 70, 100, 50)} << QPoint(200, 20);
        QTest::newRow("nearer to the right than below")
            << QPoint(200, 30) << QList<QRect>{QRect(100, 0, 110, 200)} << QPoint(210, 30);
        QTest::newRow("off the right edge: moved in")
            << QPoint(1550, 30) << QList<QRect>{} << QPoint(1500, 30);
        QTest::newRow("beside a window in the middle")
            << QPoint(500, 300) << QList<QRect>{QRect(478, 205, 644, 590)} << QPoint(378, 300);
        QTest::newRow("of two as near, the upper")
            << QPoint(500, 500) << QList<QRect>{QRect(450, 475, 200, 100)} << QPoint(500, 425);
    }
    void freePlace() {
        QFETCH(QPoint, wanted);
        QFETCH(QList<QRect>, taken);
        QFETCH(QPoint, place);
        QCOMPARE(stats::freePlace(QSize(100, 50), wanted, taken, kScreen), place);
    }

    void noFreePlace() {
        QCOMPARE(
            stats::freePlace(QSize(100, 50), QPoint(10, 10), {QRect(0, 0, 1600, 960)}, kScreen),
            std::nullopt);
    }

    // Opened one after another at their given places under Openbox's
    // frames beside a main window in the middle of the screen, the windows
    // overlap nowhere and stay on the screen; the field windows keep clear
    // of the main window, and the Europe window, which has no room beside
    // it, of its title and menu bar.
    void givenPlacesUnderFrames_data() {
        QTest::addColumn<int>("width"); // the field windows' client width
        QTest::newRow("as given") << 205;
        QTest::newRow("wide for the title") << 366;
    }
    void givenPlacesUnderFrames() {
        QFETCH(int, width);
        // A 640 x 560 main window in the middle, and its title and menu bar.
        const QRect main(478, 205, 644, 20 + 25 + 560 + 1);
        const QRect menu(478, 205, 644, 20 + 25);
        QList<QRect> placed;
        for (const Given &g : kGiven) {
            QSize client = g.client;
            if (client.width() == 205)
                client.setWidth(width);
            const QSize frame = stats::frameSize(client, kOpenbox);
            auto at = stats::freePlace(frame, g.at, QList<QRect>(placed) << main, kScreen);
            if (!at)
                at = stats::freePlace(frame, g.at, QList<QRect>(placed) << menu, kScreen);
            QVERIFY2(at, g.name);
            const QRect r(*at, frame);
            QVERIFY2(!r.intersects(QString(g.name) == "Eur" ? menu : main), g.name);
            QVERIFY2(kScreen.contains(r), g.name);
            for (const QRect &other : placed)
                QVERIFY2(!r.intersects(other), g.name);
            placed << r;
        }
        // The first window keeps its given place.
        QCOMPARE(placed[0].topLeft(), QPoint(401, 1));
    }

    void frameAndTitleWidth() {
        QCOMPARE(stats::frameSize(QSize(205, 105), kOpenbox), QSize(207, 126));
        QCOMPARE(stats::widthForTitle(204, 20, 205), 324);
        QCOMPARE(stats::widthForTitle(50, 20, 205), 205);
        QCOMPARE(stats::widthForTitle(204, 0, 205), 205);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlaces)
#include "test_windowplaces.moc"
