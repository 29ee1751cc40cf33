#pragma once
// What a field of a logged QSO may be changed to in the log grid: what the
// entry row and the save could have stored there. A value is taken in the
// form the save stores it (a call in upper case, a serial padded to three
// digits) or refused with a notice that names the field. QRB, PTS and NOTES
// are the log's verdict on the QSO, computed from the other fields: they are
// never typed.

#include <QString>

namespace logging {

// False for QRB, PTS and NOTES (and for no field of the record).
bool fieldEditable(int field);

struct FieldCheck {
    bool accepted = false;
    QString value;   // accepted: the text to store
    QString refusal; // refused: the notice for the operator
};

// `field` is a quill::QsoField. CALL as the call box takes it (upper case,
// A-Z, 0-9 and "/", at most the field's length); BAND one of the seven band
// values; MODE one of the modes the entry row offers; DATE a real date as
// "dd.mm.yy"; TIME a real time as "hh:mm"; RSTS and RSTR a report (RS or
// RST); NR_S and NR_R as the serial boxes take them; QRA a locator.
FieldCheck checkField(int field, const QString &typed);

// A signal report: readability 1-5 and strength 1-9, with a tone 1-9 in
// the telegraphy form ("59", "599").
bool isReport(const QString &text);
// DATE and TIME in the form the contest clock stamps them.
bool isStoredDate(const QString &text);
bool isStoredTime(const QString &text);

} // namespace logging
