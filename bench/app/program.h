#pragma once
// What the benchmarks of the whole program share: a quiet program (no
// splash, message boxes answered), a contest folder with its settings file
// in a temporary folder, and a large log written straight into the database.

#include "app/ui/tfmain.h"
#include "common/qso.h"
#include "platform/database.h"
#include "platform/ui/messages.h"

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

} // namespace bench
