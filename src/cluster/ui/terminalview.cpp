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
    const int before = bar->value();
    const int blocksBefore = document()->blockCount();
    // A cursor of its own: the operator's selection in the view stays.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (follow) {
        bar->setValue(bar->maximum());
    } else {
        // Lines that fell off the top move the text up; keep the lines the
        // operator is reading in view.
        const int added = int(text.count(u'\n'));
        const int dropped = std::max(0, blocksBefore + added - document()->blockCount());
        bar->setValue(std::max(0, before - dropped));
    }
}

} // namespace cluster::ui
