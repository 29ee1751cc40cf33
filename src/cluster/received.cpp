#include "cluster/received.h"

#include "common/qtext.h"
#include "platform/textfile.h"

#include <algorithm>

namespace cluster {

namespace {

constexpr QChar kBel = QChar(7);

// Whether prompt occurs in carried + text with its last character inside
// text: a prompt wholly inside the carried tail was answered already.
bool arrived(const QString &carried, const QString &text, const QString &prompt) {
    const QString joined = carried + text;
    const qsizetype from = std::max<qsizetype>(0, carried.size() - prompt.size() + 1);
    return joined.indexOf(prompt, from) >= 0;
}

const QString &pagingPrompt() {
    static const QString p = quill::qs(kPagingPrompt);
    return p;
}
const QString &loginPrompt() {
    static const QString p = quill::qs(kLoginPrompt);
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
    chunk.paging = arrived(tail_, text, pagingPrompt());
    chunk.login = arrived(tail_, text, loginPrompt());
    const qsizetype keep = std::max(pagingPrompt().size(), loginPrompt().size()) - 1;
    tail_ = (tail_ + text).right(keep);

    chunk.text.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r') {
            chunk.text.append(u'\n');
            lastCr_ = true;
            continue;
        }
        if (c != u'\n' || !lastCr_)
            chunk.text.append(c);
        lastCr_ = false;
    }
    return chunk;
}

void ReceivedText::reset() {
    tail_.clear();
    lastCr_ = false;
}

} // namespace cluster
