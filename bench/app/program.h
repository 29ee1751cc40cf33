#pragma once
// What the benchmarks of the whole program share: a quiet program (no
// splash, message boxes answered), a contest folder with its settings file
// in a temporary folder, and a large log written straight into the database.

#include "app/mainsettings.h"
#include "app/ui/tfmain.h"
#include "common/bands.h"
#include "common/qso.h"
#include "common/qtext.h"
#include "logging/scoring.h"
#include "logging/textlogs.h"
#include "platform/database.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/messages.h"
#include "setup/logfileset.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <functional>

namespace bench {

inline void quietProgram() {
    TFMain::splashMs = 0;
    platform::MessageBoxes::setTestMode(true);
}

struct ContestFolder {
    QTemporaryDir tmp;
    QString dir = tmp.path() + QStringLiteral("/contest");
    QString ini = tmp.path() + QStringLiteral("/settings.conf");
    ContestFolder() { QDir().mkpath(dir); }
};

// `count` records of "CONTEST", record(i) the i-th, in one transaction.
inline void insertQsos(platform::Database &db, int count,
                       const std::function<quill::QsoRecord(int)> &record) {
    db.transaction([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db.handle(), "INSERT INTO CONTEST VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                           &st, nullptr);
        for (int i = 0; i < count; ++i) {
            const quill::QsoRecord q = record(i);
            const QString v[13] = {q.date, q.time, q.band, q.mode, q.call, q.rsts, q.nrS,
                                   q.rstr, q.nrR,  q.qra,  q.qrb,  q.pts,  q.notes};
            for (int k = 0; k < 13; ++k)
                sqlite3_bind_text(st, k + 1, v[k].toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    });
}

// The station of the benchmarks' contests.
inline const setup::OwnStation kStation{QStringLiteral("UT5ZZ"), QStringLiteral("UT5ZZ"),
                                        QStringLiteral("KN29AA")};

// The i-th QSO of a large 144 MHz band: a hundred squares, each new with
// its first QSO, serials in log order.
inline quill::QsoRecord bandQso(int i) {
    const QString square = QStringLiteral("KO%1").arg(i % 100, 2, 10, QLatin1Char('0'));
    const QString km = QString::number(i % 900 + 1);
    return {"01.01.25",
            "00:03",
            "144",
            "CW",
            QStringLiteral("UR%1X").arg(i),
            "599",
            QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')),
            "599",
            "001",
            square + QStringLiteral("AA"),
            km,
            km,
            i < 100 ? square : QString()};
}

// The i-th of many valid locators, in fields JM..LO (central Europe).
inline QString stationLocator(int i) {
    QString l;
    l += QChar(u'J' + i % 3);
    l += QChar(u'M' + i / 3 % 3);
    l += QChar(u'0' + i % 10);
    l += QChar(u'0' + i / 10 % 10);
    l += QChar(u'A' + i % 24);
    l += QChar(u'A' + i / 24 % 24);
    return l;
}

// A contest folder of station `own` as its saves would have left it: the
// settings, the file set, `count` records record(i) in "CONTEST" and their
// lines in the text logs.
inline void loggedContest(const ContestFolder &f, const setup::OwnStation &own, int count,
                          const std::function<quill::QsoRecord(int)> &record) {
    {
        platform::SettingsRegistry reg(f.ini);
        app::MainSettings s;
        s.ownCall = own.callText;
        for (int i = 0; i < 6; ++i)
            s.ownLoc[std::size_t(i)] = own.locator.mid(i, 1);
        s.gmtOffset = 0;
        app::writeFirstRunSettings(reg, s);
    }
    QString error;
    const auto mode = setup::FileSetMode::CreateIfMissing;
    // Made before the log holds a QSO: every band's template.
    setup::makeSumLog(f.dir, own, mode, &error, {});
    setup::makeBandFiles(f.dir, own, mode, &error, {});
    setup::makeEdiFiles(f.dir, own, {}, QDate(2024, 12, 31), mode, &error, {});
    auto db = platform::Database::openDataLink(f.dir + QStringLiteral("/contest.udl"));
    insertQsos(*db, count, record);

    QStringList sum;
    std::vector<quill::QsoRecords> bands(quill::kBands.size());
    for (int i = 0; i < count; ++i) {
        const quill::QsoRecord q = record(i);
        sum << logging::logLine(q);
        const int b = quill::bandIndexByValue(q.band.toStdString());
        if (b >= 0)
            bands[std::size_t(b)].append(q);
    }
    const auto header = [](const QString &path) {
        QStringList lines;
        platform::readLines(path, &lines, nullptr);
        return logging::textLogHeader(lines);
    };
    const QString sumPath = setup::sumLogPath(f.dir);
    platform::writeLines(sumPath, logging::sumLogLines(header(sumPath), sum), &error);
    for (std::size_t b = 0; b < bands.size(); ++b) {
        QStringList lines;
        for (const quill::QsoRecord &q : bands[b])
            lines << logging::logLine(q);
        const QString path = setup::bandPaths(f.dir, int(b), QString()).bandLog;
        platform::writeLines(
            path,
            logging::bandLogLines(header(path), lines,
                                  logging::bandSummaryLine(logging::scoreBand(bands[b]))),
            &error);
    }
}

} // namespace bench
