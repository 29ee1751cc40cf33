// The shipped map pictures: the map windows draw them unscaled at (0, 0) over
// grids of 10 x 10 squares of 20 x 10 pixels, so a picture must be a Windows
// bitmap in plate carree at 10 pixels per degree, row 0 at its northern edge.
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

QString mapDir() {
    // cleanPath first: tests/data need not exist for the maps to be found.
    return QDir::cleanPath(QStringLiteral(QUILL_TEST_DATA "/../../data/Map"));
}

QImage loadMap(const QString &name) {
    return QImage(mapDir() + QLatin1Char('/') + name + QStringLiteral(".map"), "BMP");
}

// North-west corner of a Maidenhead field: the first letter counts 20 degrees
// of longitude from 180 W, the second 10 degrees of latitude from 90 S.
QPoint fieldCorner(const QString &field) {
    return {-180 + 20 * (field[0].unicode() - 'A'), -90 + 10 * (field[1].unicode() - 'A') + 10};
}

// Pixel of a point in a picture whose north-west corner is at `corner`.
QPoint pixelOf(double lon, double lat, QPoint corner) {
    return {int(std::floor((lon - corner.x()) * 10)), int(std::floor((corner.y() - lat) * 10))};
}

// The fills scripts/make-maps.sh draws; lines are dark and match neither.
QString colourClass(QRgb c) {
    const auto near = [c](QRgb ref) {
        return std::abs(qRed(c) - qRed(ref)) <= 24 && std::abs(qGreen(c) - qGreen(ref)) <= 24 &&
               std::abs(qBlue(c) - qBlue(ref)) <= 24;
    };
    if (near(qRgb(255, 255, 255)))
        return QStringLiteral("water");
    if (near(qRgb(230, 210, 140)))
        return QStringLiteral("land");
    return QStringLiteral("line");
}

const QStringList kEuropeFields = {"IM", "IN", "IO", "IP", "JM", "JN", "JO", "JP",
                                   "KM", "KN", "KO", "KP", "LM", "LN", "LO", "LP"};
const QPoint kEuropeCorner{-20, 70};

} // namespace

class TestMaps : public QObject {
    Q_OBJECT
private slots:
    void everyMapLoadsAtItsSize() {
        const QStringList files = QDir(mapDir()).entryList({"*.map"}, QDir::Files);
        for (const QString &f : kEuropeFields + QStringList{"WWLEU"})
            QVERIFY2(files.contains(f + ".map"), qPrintable(f + ".map is missing"));
        const QRegularExpression fieldName("^[A-R]{2}\\.map$");
        for (const QString &f : files) {
            const QImage img = loadMap(f.chopped(4));
            QVERIFY2(!img.isNull(), qPrintable(f + " is not a readable bitmap"));
            if (f == "WWLEU.map")
                QCOMPARE(img.size(), QSize(800, 400));
            else {
                QVERIFY2(fieldName.match(f).hasMatch(), qPrintable(f + " names no field"));
                QCOMPARE(img.size(), QSize(200, 100));
            }
        }
    }

    void pointFallsOnLandOrWater_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Black Sea") << "KN" << 34.0 << 43.5 << "water";
        QTest::newRow("Transylvania") << "KN" << 25.0 << 46.5 << "land";
        QTest::newRow("North Sea") << "JO" << 3.0 << 56.0 << "water";
        QTest::newRow("Thuringia") << "JO" << 10.0 << 51.0 << "land";
        QTest::newRow("Bay of Biscay") << "IN" << -6.0 << 45.5 << "water";
        QTest::newRow("Castile") << "IN" << -4.0 << 41.5 << "land";
    }
    void pointFallsOnLandOrWater() {
        QFETCH(QString, field);
        QFETCH(double, lon);
        QFETCH(double, lat);
        QFETCH(QString, expected);
        const QImage fieldMap = loadMap(field);
        const QImage europe = loadMap("WWLEU");
        QVERIFY(!fieldMap.isNull() && !europe.isNull());
        QCOMPARE(colourClass(fieldMap.pixel(pixelOf(lon, lat, fieldCorner(field)))), expected);
        QCOMPARE(colourClass(europe.pixel(pixelOf(lon, lat, kEuropeCorner))), expected);
    }

    // Each field picture is the block of the Europe picture that the Europe
    // grid gives its field (I to L left to right, P to M top to bottom), so a
    // field drawn from the wrong place or flipped shows here.
    void fieldsMatchTheirBlockOfEurope() {
        const QImage europe = loadMap("WWLEU").convertToFormat(QImage::Format_RGB32);
        QVERIFY(!europe.isNull());
        for (const QString &field : kEuropeFields) {
            const QImage img = loadMap(field).convertToFormat(QImage::Format_RGB32);
            QVERIFY(!img.isNull());
            const QPoint at =
                pixelOf(fieldCorner(field).x(), fieldCorner(field).y(), kEuropeCorner);
            int differing = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x)
                    differing += img.pixel(x, y) != europe.pixel(at.x() + x, at.y() + y);
            // Lines clipped at a field's edge may fall a pixel apart.
            QVERIFY2(
                differing <= 200,
                qPrintable(
                    QStringLiteral("%1: %2 pixels differ from Europe").arg(field).arg(differing)));
        }
    }
};

QTEST_GUILESS_MAIN(TestMaps)
#include "test_maps.moc"
