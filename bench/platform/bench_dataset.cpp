// Figures for the dataset layer on a full-size log: 20,000 QSOs on seven
// bands and 100,000 worked-locator records. Prints one line per figure.
#include "platform/database.h"
#include "platform/dataset.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace platform;

namespace {

// Runs fn once and returns its wall-clock time in milliseconds, so a figure includes any waits for
// the disk inside the callable.
double msOf(const std::function<void()> &fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return bench::elapsedMs(t);
}

// Pads the label to 58 columns so that every time lands in one column.
void report(const char *what, double ms) {
    std::printf("%-58s %10.3f ms\n", what, ms);
}

// Builds two prefix characters, one digit and one to three letters; for example "OK", then '7',
// then "XY" gives "OK7XY".
QString randomCall(QRandomGenerator &g) {
    static const char *pre[] = {"DL", "OK", "SP", "UR", "OE", "HA", "YO", "LZ", "S5", "9A"};
    QString c = QString::fromLatin1(pre[g.bounded(10)]);
    c += QChar(u'0' + g.bounded(10));
    for (int i = 0, n = 1 + g.bounded(3); i < n; ++i)
        c += QChar(u'A' + g.bounded(26));
    return c;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("contest.db");
    const QStringList bands{"50", "144", "432", "1296", "2300", "5650", "10000"};
    // With a fixed seed, the log, the WKDLOC calls and the calls looked up are the same on every
    // run, so figures from different runs compare.
    QRandomGenerator g(1296);
    QStringList calls;
    {
        // The inner block closes this handle before the timed open below, so that figure measures
        // a fresh open of the filled file.
        auto db = Database::openFile(path);
        const double fill = msOf([&] {
            // One transaction wraps all 120,000 inserts, and the fill is reported as setup rather
            // than as a dataset figure.
            db->transaction([&] {
                Statement q(*db, "INSERT INTO CONTEST VALUES (?1,?2,?3,'CW',?4,'599',?5,'599',"
                                 "'001','KN88AB',?6,?7,'')");
                for (int i = 0; i < 20000; ++i) {
                    q.bind(1, QStringLiteral("01.07.26"));
                    // The time comes from the row number: minutes are i%60 and hours are i/60%24.
                    // For example, i = 1501 gives "01:01", and times repeat every 1,440 rows.
                    q.bind(2, QStringLiteral("%1:%2")
                                  .arg(i / 60 % 24, 2, 10, QChar('0'))
                                  .arg(i % 60, 2, 10, QChar('0')));
                    // Bands cycle with i%7, so each band holds about 20,000/7 ≈ 2,857 rows, which
                    // is the "~2,860" of the band filter below.
                    q.bind(3, bands[i % 7]);
                    q.bind(4, randomCall(g));
                    // The serial number is i/7+1, zero-padded to three digits; for example, i =
                    // 0..6 all get "001", one per band.
                    q.bind(5, QStringLiteral("%1").arg(i / 7 + 1, 3, 10, QChar('0')));
                    q.bind(6, QString::number(g.bounded(900)));
                    q.bind(7, QString::number(g.bounded(9000)));
                    q.step();
                    q.reset();
                }
                Statement w(*db, "INSERT INTO WKDLOC VALUES (?1,'J','N','8','8','A','B')");
                for (int i = 0; i < 100000; ++i) {
                    // Appending the loop index makes every WKDLOC call unique even when randomCall
                    // repeats. The calls list keeps them for the "found" lookups later.
                    const QString c = randomCall(g) + QString::number(i);
                    calls << c;
                    w.bind(1, c);
                    w.step();
                    w.reset();
                }
            });
        });
        report("fill 20,000 QSOs + 100,000 WKDLOC rows (setup)", fill);
    }

    std::unique_ptr<Database> db;
    report("open the database", msOf([&] { db = Database::openFile(path); }));
    DataSet log(*db, "CONTEST");
    // recordCount follows open so that the figure includes reading the rows, not only opening the
    // table.
    report("open and read CONTEST, whole log (20,000)", msOf([&] {
               log.open();
               log.recordCount();
           }));
    report("index DATE,TIME on the whole log (re-sort)",
           msOf([&] { log.setIndexFieldNames("DATE,TIME"); }));
    report("index NR_S on the whole log (re-sort)", msOf([&] { log.setIndexFieldNames("NR_S"); }));
    report("filter to one band (reload, ~2,860 QSOs)", msOf([&] {
               log.setFilter("BAND", "144");
               log.setFiltered(true);
               log.recordCount(); // the view is read at its first use
           }));
    // Every walk and scan adds to n and pts, and both are printed at the end, so the measured
    // reads have a use.
    int n = 0;
    qint64 pts = 0;
    report("band walk first..eof reading CALL, BAND, PTS", msOf([&] {
               log.first();
               while (!log.eof()) {
                   if (log.fieldText("CALL") == u"DL1AA" && log.fieldText("BAND") == u"144")
                       ++n;
                   pts += log.fieldText("PTS").toInt();
                   log.next();
               }
           }));
    // Reads the filtered view by row and column index without moving the cursor, to set against
    // the fieldText walk above.
    report("viewText dupe scan of the band (no cursor)", msOf([&] {
               const int c = log.fieldIndex("CALL");
               for (int r = 0; r < log.viewRowCount(); ++r)
                   n += log.viewText(r, c) == u"DL1AA";
           }));
    // Switching the filter off gives the 20,000-row walk. It is switched back on before the save,
    // so the QSO is appended to the band view.
    log.setFiltered(false);
    report("whole-log walk (20,000) reading CALL, BAND, PTS", msOf([&] {
               log.first();
               while (!log.eof()) {
                   if (log.fieldText("CALL") == u"DL1AA" && log.fieldText("BAND") == u"144")
                       ++n;
                   pts += log.fieldText("PTS").toInt();
                   log.next();
               }
           }));
    log.setFiltered(true);
    // Fields are set by index 0..12, so v holds the values in the table's column order.
    report("save a QSO: append + 13 fields + post (one FULL-sync commit)", msOf([&] {
               log.append();
               const char *v[] = {"01.07.26", "23:59", "144",    "CW",  "DL1AA", "599", "2861",
                                  "599",      "001",   "KN88AB", "123", "123",   ""};
               for (int i = 0; i < 13; ++i)
                   log.setFieldText(i, QString::fromLatin1(v[i]));
               log.post();
           }));
    // The trailing true asks for a partial match on both fields at once.
    report("partial locate BAND;QRA on the band (new-square test)", msOf([&] {
               log.locate(QStringList{"BAND", "QRA"}, QStringList{"144", "JO00"}, true);
           }));

    DataSet wk(*db, "WKDLOC");
    report("open and read WKDLOC (100,000)", msOf([&] {
               wk.open();
               wk.recordCount();
           }));
    report("index CALL on WKDLOC (re-sort)", msOf([&] { wk.setIndexFieldNames("CALL"); }));
    // Each per-call figure is the total time over rounds divided by rounds.
    const int rounds = 20000;
    report("exact locate CALL, index CALL (per call, found)",
           msOf([&] {
               for (int i = 0; i < rounds; ++i)
                   wk.locate("CALL", calls[g.bounded(calls.size())]);
           }) / rounds);
    report("exact locate CALL, index CALL (per call, not found)",
           msOf([&] {
               // No prefix in randomCall starts with "ZZ", so each of these locates misses.
               for (int i = 0; i < rounds; ++i)
                   wk.locate("CALL", QStringLiteral("ZZ%1").arg(i));
           }) / rounds);
    report("partial locate CALL, index CALL (per call)",
           msOf([&] {
               // left(3) keeps the prefix and digit, for example "DL5" of "DL5AB17", so many
               // records share each partial key.
               for (int i = 0; i < rounds; ++i)
                   wk.locate("CALL", calls[g.bounded(calls.size())].left(3), true);
           }) / rounds);
    // Clearing the index sends the next locates down the path without a sorted index. The first
    // one is timed alone because, per its label, it builds the lookup.
    wk.setIndexFieldNames("");
    report("first exact locate CALL, no index (builds the lookup)",
           msOf([&] { wk.locate("CALL", calls[5]); }));
    report("exact locate CALL, no index (per call, lookup built)",
           msOf([&] {
               for (int i = 0; i < rounds; ++i)
                   wk.locate("CALL", calls[g.bounded(calls.size())]);
           }) / rounds);
    wk.setIndexFieldNames("CALL");
    // The locate on an empty CALL after the two field writes is timed with the insert, as the next
    // lookup that the label counts.
    report("worked-locator store + next lookup (insert, post by locate)", msOf([&] {
               wk.locate("CALL", "NEW1CALL");
               wk.last();
               wk.insert();
               wk.setFieldText("CALL", "NEW1CALL");
               wk.setFieldText("L1", "K");
               wk.locate("CALL", "");
           }));
    report("walk WKDLOC first..eof comparing CALL (the lookup scan)", msOf([&] {
               wk.first();
               while (!wk.eof()) {
                   n += wk.fieldText("CALL") == u"DL1AA";
                   wk.next();
               }
           }));
    // Prints the sums so that the counted and summed reads are used.
    std::printf("(checksum %d %lld)\n", n, pts);
    return 0;
}
