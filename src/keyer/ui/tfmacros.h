#pragma once
// The macro editor: captions and texts of the twelve function-key macros and
// the TU and B4 macros. Its boxes are the live store the macro keys read.

#include <QDialog>
#include <QPointer>
#include <array>

class QLineEdit;

class TFMacros : public QDialog {
    Q_OBJECT
public:
    explicit TFMacros(QWidget *parent = nullptr);
    // Edit1..Edit26 by number (1-based), as the main window names them.
    QLineEdit *edit(int n) const { return edits_.at(n - 1); }

private:
    std::array<QLineEdit *, 26> edits_{};
};

extern QPointer<TFMacros> FMacros;
