#pragma once
// What the call box keeps of a text typed or pasted into it: a call sign
// fills the CALL field of the QSO record (12 characters) and the fixed
// columns of the text logs and the EDI record, so it holds at most 12
// characters, and only A-Z, 0-9 and "/". Letters are upper-cased; every
// other character is dropped.

#include <QString>

namespace quill::callbox {

// The CALL field's length.
int maxLength();

struct Kept {
    QString text;
    int cursor = 0;
};

// The box's text after an edit, with the cursor where the edit left it.
// `text` is the box's whole text with the edit made, `cursor` just after the
// characters inserted. When the kept text is longer than the field, the
// inserted characters that do not fit are dropped from their end (the text
// before the edit already fitted), as a full box takes no more.
Kept keep(const QString &text, int cursor);

} // namespace quill::callbox
