#pragma once
// The save path's rules over the entry row: which rows are refused (with the
// message and the box to correct), which are only cleared, and the QSO
// record that a complete row becomes.

#include "common/qso.h"

#include <QString>

#include <array>
#include <optional>

namespace logging {

// The entry row as the operator left it.
struct EntryRow {
    QString call;                   // Edit3
    QString serialReceived;         // Edit5 as typed (empty while it shows the dupe mark)
    std::array<QString, 6> locator; // Edit6..Edit11, one character each
    QString serialSent;             // Edit17
};

// The box a refusal puts the operator back into.
enum class EntryBox { Call, SerialReceived, Loc1, Loc2, Loc3, Loc4, Loc5, Loc6, SerialSent };

struct EntryVerdict {
    enum class Kind {
        Store,      // complete and valid: the QSO is stored
        Incomplete, // nothing to store: the row is cleared, the figures refreshed
        Refuse,     // a message box with `text`, the focus to `box`, nothing changes
    };
    Kind kind = Kind::Incomplete;
    QString text;
    EntryBox box = EntryBox::Call;
};

// The caption of every refusal box.
QString entryRefusalCaption(); // "Недостатні дані"

// In this order: the call missing from an otherwise complete row; the
// serial missing; with call and serial typed, the first
// locator box that is not one valid character (field letters A-R, square
// digits 0-9, subsquare letters A-X); a serial received, then a serial to
// send, that is not one to four digits (the serial to send with a message
// of its own, which names the limit). A row without call
// and serial, or without a complete locator while the serial is missing,
// is Incomplete.
EntryVerdict checkEntry(const EntryRow &row);

// NR_R as stored: one to three digits zero-padded to three, four digits as
// typed; nullopt for anything else.
std::optional<QString> storedSerialReceived(const QString &typed);
// NR_S as stored and sent, under the same rule: the field holds four digits
// at most (quill::kQsoFieldSizes), as the EDI record and the text-log
// column do.
std::optional<QString> storedSerialSent(const QString &typed);

// What the window supplies besides the row.
struct QsoContext {
    QString date;           // "dd.mm.yy" of the contest clock
    QString time;           // "hh:mm"
    int bandIndex = 0;      // into quill::kBands
    QString mode;           // "CW", "SSB", "FM"
    QString report;         // the mode's report, sent and received alike
    bool dupe = false;      // the call was worked on the band before
    bool newSquare = false; // the square is new on the band
    int km = 0;             // QRB from the own and the station locator
};

// The record a Store row becomes. NOTES: "DUPE" for a dupe, else the square
// when it is new, else empty. A dupe is stored with its QRB and 0 points.
quill::QsoRecord qsoFromEntry(const EntryRow &row, const QsoContext &context);

// NOTES as stored: "DUPE" for a dupe, else the square (the locator's first
// four characters) when it is new on the band, else empty.
QString qsoNotes(bool dupe, bool newSquare, const QString &qra);

// The largest NR_S that reads as a whole number; 0 when there is none.
qint64 maxSerial(const quill::QsoRecords &records);

} // namespace logging
