#pragma once
// One row of the QSO table "CONTEST": thirteen text fields, kept as the table
// holds them. Numbers (NR_S, NR_R, QRB, PTS) stay text here; whoever needs a
// figure converts them and copes with a value that is not a number.

#include <QList>
#include <QString>

#include <array>

namespace quill {

struct QsoRecord {
    QString date;  // DATE, "dd.mm.yy" as the contest clock shows it
    QString time;  // TIME, "hh:mm" UTC
    QString band;  // BAND, the band value ("144")
    QString mode;  // MODE ("CW", "SSB", "FM")
    QString call;  // CALL
    QString rsts;  // RSTS, report sent
    QString nrS;   // NR_S, serial sent
    QString rstr;  // RSTR, report received
    QString nrR;   // NR_R, serial received
    QString qra;   // QRA, six-character locator
    QString qrb;   // QRB, whole km
    QString pts;   // PTS, points
    QString notes; // NOTES: "DUPE", the newly worked square, or empty

    bool isDupe() const { return notes == QLatin1String("DUPE"); }

    // The thirteen fields in the table's order.
    std::array<QString *, 13> fields() {
        return {&date, &time, &band, &mode, &call, &rsts, &nrS,
                &rstr, &nrR,  &qra,  &qrb,  &pts,  &notes};
    }
    std::array<const QString *, 13> fields() const {
        return {&date, &time, &band, &mode, &call, &rsts, &nrS,
                &rstr, &nrR,  &qra,  &qrb,  &pts,  &notes};
    }
};

using QsoRecords = QList<QsoRecord>;

} // namespace quill
