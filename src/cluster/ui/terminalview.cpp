#include "cluster/ui/terminalview.h"

#include "cluster/received.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace cluster::ui {

TerminalView::TerminalView(QWidget *parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setMaximumBlockCount(kHistoryLines);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Yellow on navy in a fixed-pitch face: columns of spot lines line up.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(0x00, 0x00, 0x80));
    p.setColor(QPalette::Text, QColor(0xFF, 0xFF, 0x00));
    setPalette(p);
    batch_.setSingleShot(true);
    batch_.setInterval(kBatchIntervalMs);
    connect(&batch_, &QTimer::timeout, this, &TerminalView::showBatch);
}

void TerminalView::appendText(const QString &text) {
    if (text.isEmpty())
        return;
    queued_.push_back(text);
    queuedChars_ += text.size();
    queuedLines_ += text.count(u'\n');
    atLineStart_ = text.endsWith(u'\n');
    if (queuedLines_ > kHistoryLines + kQueueSlackLines)
        dropUnseen();
    if (!batch_.isActive())
        batch_.start();
}

void TerminalView::appendLine(const QString &line) {
    // Broken as received text is: a pasted command echoed whole would be
    // laid out again at every piece added to it.
    appendText((atLineStart_ ? QString() : QStringLiteral("\n")) + cluster::breakLines(line) +
               QLatin1Char('\n'));
}

void TerminalView::flush() {
    batch_.stop();
    while (!queued_.empty())
        showPiece(queued_.front().size() - shownUpTo_);
}

void TerminalView::dropUnseen() {
    // The queue alone fills the history: everything shown and the queue's
    // oldest lines would fall off the top unseen, so they go now, before
    // any of them is laid out.
    qsizetype extra = queuedLines_ - kHistoryLines;
    while (extra > 0) {
        const QString &first = queued_.front();
        const qsizetype lines = QStringView(first).mid(shownUpTo_).count(u'\n');
        if (lines <= extra) {
            extra -= lines;
            dropFront(first.size() - shownUpTo_);
            continue;
        }
        qsizetype at = shownUpTo_;
        for (; extra > 0; --extra)
            at = first.indexOf(u'\n', at) + 1;
        dropFront(at - shownUpTo_);
    }
    // The display empties with the next batch, whose budget that uses up.
    clearPending_ = true;
}

// Takes size characters off the front of the queue, within its first chunk.
void TerminalView::dropFront(qsizetype size) {
    const QString &first = queued_.front();
    queuedLines_ -= QStringView(first).mid(shownUpTo_, size).count(u'\n');
    queuedChars_ -= size;
    shownUpTo_ += size;
    if (shownUpTo_ == first.size()) {
        queued_.pop_front();
        shownUpTo_ = 0;
    }
}

void TerminalView::showBatch() {
    QElapsedTimer spent;
    spent.start();
    while (!queued_.empty() && spent.elapsed() < kBatchBudgetMs) {
        // Whole lines where they fit: a line added to in two pieces is laid
        // out twice.
        const QString &first = queued_.front();
        const qsizetype left = first.size() - shownUpTo_;
        qsizetype size = std::min(left, kBatchPiece);
        const qsizetype lineEnd = first.lastIndexOf(u'\n', shownUpTo_ + size - 1);
        if (lineEnd >= shownUpTo_ && size < left)
            size = lineEnd + 1 - shownUpTo_;
        showPiece(size);
    }
    if (!queued_.empty())
        batch_.start();
}

// Shows size characters of the queue's first chunk.
void TerminalView::showPiece(qsizetype size) {
    if (clearPending_) {
        clearPending_ = false;
        clear();
    }
    if (size > 0)
        insertAtEnd(queued_.front().mid(shownUpTo_, size));
    dropFront(size);
}

void TerminalView::insertAtEnd(const QString &text) {
    QScrollBar *bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    // Where the operator is reading: the top line's block and the line
    // within it (the bar counts visual lines, wrapped ones included).
    const QTextBlock top = firstVisibleBlock();
    const int offset = bar->value() - top.firstLineNumber();
    // A cursor of its own: the operator's selection in the view stays.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (follow)
        bar->setValue(bar->maximum());
    else if (top.isValid() && top.blockNumber() >= 0)
        // Lines that fell off the top moved the text up; keep it in view.
        bar->setValue(top.firstLineNumber() + offset);
    else
        bar->setValue(0);
}

} // namespace cluster::ui
