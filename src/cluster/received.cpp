#include "cluster/received.h"

#include "common/qtext.h"
#include "platform/textfile.h"

#include <QRegularExpression>

#include <algorithm>

namespace cluster {

namespace {

constexpr QChar kBel = QChar(7);

// The longest prompt the carried tail must hold all but one character of.
constexpr qsizetype kLongestPrompt = 80;

// Whether a prompt ends inside text (carried + text searched): a prompt
// wholly inside the carried tail was answered already.
bool arrived(const QString &joined, qsizetype carried, const QRegularExpression &prompt) {
    QRegularExpressionMatchIterator it = prompt.globalMatch(joined);
    while (it.hasNext())
        if (it.next().capturedEnd() > carried)
            return true;
    return false;
}

const QRegularExpression &pagingPrompt() {
    static const QRegularExpression p(
        QRegularExpression::escape(quill::qs(kPagingPrompt)) + QStringLiteral("|") +
        QRegularExpression::escape(quill::qs(kPagingPromptCounted)) + QStringLiteral("\\d{1,6}") +
        QRegularExpression::escape(quill::qs(kPagingPromptCountedEnd)));
    return p;
}
const QRegularExpression &loginPrompt() {
    static const QRegularExpression p(QRegularExpression::escape(quill::qs(kLoginPrompt)));
    return p;
}

} // namespace

QString dropBells(const QString &text) {
    if (!text.contains(kBel))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == kBel)
            ++i; // the character after the bell goes with it
        else
            out.append(text.at(i));
    }
    return out;
}

ReceivedChunk ReceivedText::feed(QByteArrayView bytes) {
    QByteArray clean = bytes.toByteArray();
    clean.removeIf([](char c) { return c == '\0'; });
    const QString text = dropBells(platform::fromCp1251(clean));

    ReceivedChunk chunk;
    const QString joined = tail_ + text;
    const qsizetype carried = tail_.size();
    chunk.paging = arrived(joined, carried, pagingPrompt());
    chunk.login = arrived(joined, carried, loginPrompt());
    tail_ = joined.right(kLongestPrompt - 1);

    chunk.text.reserve(text.size() + text.size() / kMaxLineChars + 1);
    for (const QChar c : text)
        lines_.append(chunk.text, c);
    return chunk;
}

void ReceivedText::reset() {
    tail_.clear();
    lines_.reset();
}

void LineBreaker::append(QString &out, QChar c) {
    const bool pairedLf = c == u'\n' && lastCr_;
    lastCr_ = c == u'\r';
    if (pairedLf)
        return;
    if (c == u'\r' || c == u'\n') {
        out.append(u'\n');
        column_ = 0;
        return;
    }
    // The low half of a pair always follows its high half; a mark follows
    // its character unless it would run the line too far.
    const bool joinsPrevious =
        c.isLowSurrogate() || (c.isMark() && column_ < kMaxLineChars + kMaxMarkOverrun);
    const qsizetype width = c.isHighSurrogate() ? 2 : 1;
    if (!joinsPrevious && column_ > 0 && column_ + width > kMaxLineChars) {
        out.append(u'\n');
        column_ = 0;
    }
    out.append(c);
    ++column_;
}

QString breakLines(QStringView text) {
    LineBreaker lines;
    QString out;
    out.reserve(text.size() + text.size() / kMaxLineChars + 1);
    for (const QChar c : text)
        lines.append(out, c);
    return out;
}

} // namespace cluster
