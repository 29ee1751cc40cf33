#pragma once
// The cluster terminal's display: plain text only (nothing the node sends is
// ever read as markup), a bounded history of the last lines, and a view that
// follows new text while it is at the bottom and stays put while the
// operator has scrolled up to read.
//
// Main thread only.

#include <QPlainTextEdit>

namespace cluster::ui {

class TerminalView : public QPlainTextEdit {
    Q_OBJECT
public:
    // Enough for a long contest evening's spots; older lines fall off the top.
    static constexpr int kHistoryLines = 5000;

    explicit TerminalView(QWidget *parent = nullptr);

    // Text as it arrives, continuing the last line; '\n' starts a new line.
    void appendText(const QString &text);
    // A line of the client's own (an echoed command, a notice), always on a
    // line of its own.
    void appendLine(const QString &line);

private:
    void insertAtEnd(const QString &text);
};

} // namespace cluster::ui
