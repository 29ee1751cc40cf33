#pragma once
// The cluster terminal's display: plain text only (nothing the node sends is
// ever read as markup), a bounded history of the last lines, and a view that
// follows new text while it is at the bottom and stays put while the
// operator has scrolled up to read.
//
// Text is queued and laid out in batches, a few milliseconds of work at a
// time, so a node sending at full speed never holds the window. Lines that
// would fall off the top before they were ever shown are dropped from the
// queue unseen, so the queue, like the display, holds at most the history.
//
// Main thread only.

#include <QPlainTextEdit>
#include <QTimer>

#include <deque>

namespace cluster::ui {

class TerminalView : public QPlainTextEdit {
    Q_OBJECT
public:
    // Enough for a long contest evening's spots; older lines fall off the top.
    static constexpr int kHistoryLines = 5000;
    // Queued text is shown in batches, one per interval (each batch repaints
    // the display, so not more often than a screen would show them), each
    // batch working for at most the budget, adding at most a piece at once
    // (a little more than the longest received line).
    static constexpr int kBatchIntervalMs = 16;
    static constexpr int kBatchBudgetMs = 2;
    static constexpr qsizetype kBatchPiece = 1024;
    // Lines queued beyond the history before the oldest are dropped.
    static constexpr qsizetype kQueueSlackLines = 500;

    explicit TerminalView(QWidget *parent = nullptr);

    // Text as it arrives, continuing the last line; '\n' starts a new line.
    void appendText(const QString &text);
    // A line of the client's own (an echoed command, a notice), always on a
    // line of its own, after all text queued before it, broken into display
    // lines of at most the received text's limit.
    void appendLine(const QString &line);
    // Shows everything queued now (at most the history).
    void flush();
    // Characters and whole lines queued and not yet shown.
    qsizetype backlog() const { return queuedChars_; }
    qsizetype backlogLines() const { return queuedLines_; }

private:
    void showBatch();
    void showPiece(qsizetype size);
    void dropFront(qsizetype size);
    void dropUnseen();
    void insertAtEnd(const QString &text);

    // Text as it came, not yet shown; the first chunk from shownUpTo_ on.
    std::deque<QString> queued_;
    qsizetype shownUpTo_ = 0;
    qsizetype queuedChars_ = 0;
    qsizetype queuedLines_ = 0; // line ends in the queue
    bool atLineStart_ = true;   // all text so far, shown or queued, ends a line
    bool clearPending_ = false; // what is shown falls off before the queue is shown
    QTimer batch_;
};

} // namespace cluster::ui
