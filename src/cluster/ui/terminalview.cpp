#include "cluster/ui/terminalview.h"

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
}

void TerminalView::appendText(const QString &text) {
    if (!text.isEmpty())
        insertAtEnd(text);
}

void TerminalView::appendLine(const QString &line) {
    const bool midLine = !document()->lastBlock().text().isEmpty();
    insertAtEnd((midLine ? QStringLiteral("\n") : QString()) + line + QLatin1Char('\n'));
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
