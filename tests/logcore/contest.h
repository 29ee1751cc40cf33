#pragma once
// A contest folder for the log core's tests: the file set an earlier start
// made for UT5ZZ in KN29AA, the database, the two tables, a session and a
// writer over them; and the checks that every output holds the table's
// QSOs once each.

#include "common/bands.h"
#include "common/qtext.h"
#include "logcore/session.h"
#include "logcore/writer.h"
#include "logging/golden.h"
#include "logging/reg1test.h"
#include "logging/squares.h"
#include "logging/textlogs.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/textfile.h"
#include "setup/logfileset.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace contest {

inline const setup::OwnStation kOwn{QStringLiteral("UT5ZZ"), QStringLiteral("UT5ZZ"),
                                    QStringLiteral("KN29AA")};

// The file set as a first start makes it; false with the reason on failure.
inline bool makeFolder(const QString &dir, QString *error, const setup::OwnStation &own = kOwn) {
    QDir().mkpath(dir);
    const auto mode = setup::FileSetMode::CreateIfMissing;
    return setup::makeSumLog(dir, own, mode, error, {}) &&
           setup::makeBandFiles(dir, own, mode, error, {}) &&
           setup::makeEdiFiles(dir, own, {}, QDate(2024, 12, 31), mode, error, {});
}

// The core over a contest folder, as the program's start opens it.
struct Core {
    std::unique_ptr<platform::Database> db;
    std::unique_ptr<platform::DataSet> contest, wkdloc;
    platform::FakeClock clock{QDateTime(QDate(2025, 1, 1), QTime(0, 3))};
    logcore::Session session;
    std::unique_ptr<logcore::QsoWriter> writer;
    logcore::OutputSettings out;

    explicit Core(const QString &dir) {
        db = platform::Database::openDataLink(dir + QStringLiteral("/contest.udl"));
        contest = std::make_unique<platform::DataSet>(*db, QStringLiteral("CONTEST"));
        wkdloc = std::make_unique<platform::DataSet>(*db, QStringLiteral("WKDLOC"));
        contest->open();
        wkdloc->open();
        session.setClock(&clock);
        session.setOwnStation(kOwn);
        out.startDir = dir;
        writer = std::make_unique<logcore::QsoWriter>(*db, contest.get(), wkdloc.get());
    }

    // Types a QSO into the session's entry row and saves it.
    logcore::SaveOutcome save(const QString &call, const QString &serial, const QString &locator) {
        session.setCall(call);
        session.setSerialReceived(serial);
        for (int i = 0; i < 6; ++i)
            session.setLocatorBox(i, locator.mid(i, 1));
        if (session.nextSerial().isEmpty())
            session.setNextSerial(QStringLiteral("001"));
        logcore::SaveOutcome o = writer->save(session, out);
        if (o.kind == logcore::SaveOutcome::Kind::Stored)
            session.setNextSerial(o.nextSerial);
        return o;
    }
};

inline QStringList linesOf(const QString &path) {
    QStringList lines;
    QString error;
    platform::readLines(path, &lines, &error);
    return lines;
}

struct Logged {
    qint64 id;
    quill::QsoRecord q;
};

inline QList<Logged> logged(platform::Database &db, const QString &band = QString()) {
    QList<Logged> out;
    platform::Statement st(db, "SELECT rowid, * FROM CONTEST ORDER BY rowid");
    while (st.step()) {
        Logged l{st.int64(0), {}};
        QString *f[13] = {&l.q.date, &l.q.time, &l.q.band, &l.q.mode, &l.q.call,
                          &l.q.rsts, &l.q.nrS,  &l.q.rstr, &l.q.nrR,  &l.q.qra,
                          &l.q.qrb,  &l.q.pts,  &l.q.notes};
        for (int c = 0; c < 13; ++c)
            *f[c] = st.text(c + 1);
        if (band.isEmpty() || l.q.band == band)
            out << l;
    }
    return out;
}

// Empty when every output of `bandIndex` holds the table's QSOs once each:
// sum.log and the band log (journal lines), the EDI file, the worked-square
// history and "WKDLOC"; else what is out of step.
inline QString outOfStep(platform::Database &db, const QString &dir, int bandIndex) {
    const QString value = quill::qs(quill::kBands[std::size_t(bandIndex)].value);
    const QList<Logged> all = logged(db);
    const QList<Logged> band = logged(db, value);
    QStringList problems;

    auto onceEach = [&](const QString &what, const QStringList &lines, const QList<Logged> &qsos) {
        int qsoLines = 0;
        for (const QString &l : lines)
            qsoLines += l.size() > 60 && l.mid(1, 8).contains(QLatin1Char('.')) ? 1 : 0;
        if (qsoLines != qsos.size())
            problems << QStringLiteral("%1: %2 QSO lines for %3 QSOs")
                            .arg(what)
                            .arg(qsoLines)
                            .arg(qsos.size());
        for (const Logged &l : qsos)
            if (lines.count(logging::logLine(l.q)) != 1)
                problems << QStringLiteral("%1: %2 is there %3 times")
                                .arg(what, l.q.call)
                                .arg(lines.count(logging::logLine(l.q)));
    };
    onceEach(QStringLiteral("sum.log"), linesOf(setup::sumLogPath(dir)), all);
    onceEach(QStringLiteral("band log"),
             linesOf(setup::bandPaths(dir, bandIndex, QString()).bandLog), band);

    const reg1test::File edi =
        reg1test::read(linesOf(setup::bandPaths(dir, bandIndex, kOwn.callName).edi));
    if (!edi.error.isEmpty())
        problems << QStringLiteral("EDI: ") + edi.error;
    else if (edi.records.size() != band.size())
        problems << QStringLiteral("EDI: %1 records for %2 QSOs")
                        .arg(edi.records.size())
                        .arg(band.size());
    else
        for (qsizetype i = 0; i < band.size(); ++i)
            if (edi.records[i].value(2) != band[i].q.call)
                problems
                    << QStringLiteral("EDI record %1 is %2").arg(i).arg(edi.records[i].value(2));

    const QStringList history = linesOf(logging::squareHistoryPath(dir, bandIndex));
    if (history.size() != band.size())
        problems << QStringLiteral("square history: %1 rows for %2 QSOs")
                        .arg(history.size())
                        .arg(band.size());

    QSet<QString> calls, remembered;
    for (const Logged &l : all)
        calls.insert(l.q.call);
    platform::Statement st(db, "SELECT CALL FROM WKDLOC");
    while (st.step())
        remembered.insert(st.text(0));
    for (const QString &c : calls)
        if (!remembered.contains(c))
            problems << QStringLiteral("WKDLOC lacks ") + c;
    return problems.join(QLatin1Char('\n'));
}

// The text logs of a contest folder: sum.log and the seven band logs.
inline QStringList textLogPaths(const QString &dir) {
    QStringList out{setup::sumLogPath(dir)};
    for (int b = 0; b < int(quill::kBands.size()); ++b)
        out << setup::bandPaths(dir, b, QString()).bandLog;
    return out;
}

// A fresh contest folder `dir` of station `own`, into which `qsos` are
// saved in their order as the operator would have saved them (the clock at
// their date and time, their band and mode, their serials and locator).
// False with the reason when one is not stored as it stands.
inline bool saveInto(const QString &dir, const QList<Logged> &qsos, const setup::OwnStation &own,
                     QString *error) {
    if (!makeFolder(dir, error, own))
        return false;
    Core c(dir);
    c.session.setOwnStation(own);
    for (const Logged &l : qsos) {
        const quill::QsoRecord &q = l.q;
        c.clock.set(QDateTime(QDate::fromString(q.date, QStringLiteral("dd.MM.yy")),
                              QTime::fromString(q.time, QStringLiteral("HH:mm"))));
        c.session.setBand(quill::bandIndexByValue(q.band.toStdString()));
        c.session.setMode(quill::modeIndexByName(q.mode.toStdString()));
        c.session.setNextSerial(q.nrS);
        const logcore::SaveOutcome o = c.save(q.call, q.nrR, q.qra);
        if (o.kind != logcore::SaveOutcome::Kind::Stored || !o.failures.isEmpty()) {
            *error = QStringLiteral("%1 not saved: %2").arg(q.call, o.failures.join(' '));
            return false;
        }
    }
    return true;
}

// Empty when each text log of `dir` equals, byte for byte, the file that
// saving its log (`db`) into a fresh contest of station `own` writes;
// else the first difference of each file that differs.
inline QString textLogsDiffer(platform::Database &db, const QString &dir,
                              const setup::OwnStation &own = kOwn) {
    QTemporaryDir tmp;
    const QString ref = tmp.path() + QStringLiteral("/reference");
    QString error;
    if (!saveInto(ref, logged(db), own, &error))
        return error;
    const QStringList ours = textLogPaths(dir), theirs = textLogPaths(ref);
    QStringList problems;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const QString d = golden::compareFiles(ours[i], theirs[i]);
        if (!d.isEmpty())
            problems << QFileInfo(ours[i]).fileName() + QStringLiteral(": ") + d;
    }
    return problems.join(QLatin1Char('\n'));
}

} // namespace contest
