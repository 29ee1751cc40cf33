#pragma once
// The macro editor " Налаштування макросів": captions and texts of the
// twelve function-key macros, the TU and B4 texts and the three cut-digit
// switches. Its boxes are the live store the macro keys read at each press,
// saved or not. Creating it loads the "Macros" settings key (every value
// with its own default; the first run writes the defaults); "Зберегти"
// stores them and closes; the end of the program stores them with the
// window's position.
//
// Main thread only.

#include "keyer/macros.h"

#include <QDialog>
#include <QPointer>
#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform {
class SettingsRegistry;
}

class TFMacros : public QDialog {
    Q_OBJECT
public:
    // Null settings: the station's settings store, when there is one.
    explicit TFMacros(QWidget *parent = nullptr, platform::SettingsRegistry *settings = nullptr);
    ~TFMacros() override; // FormDestroy: stores every value with the position

    // Edit1..Edit26 by number (1-based), as the main window names them.
    QLineEdit *edit(int n) const { return edits_.at(std::size_t(n - 1)); }
    // The caption box of function key `key` (0..11) and the text box of
    // macro `key` (0..11 the function keys, 12 TU, 13 B4).
    QLineEdit *captionBox(int key) const;
    QLineEdit *textBox(int key) const;

    QCheckBox *CheckBox1 = nullptr; // "0 = T"
    QCheckBox *CheckBox2 = nullptr; // "1 = A"
    QCheckBox *CheckBox3 = nullptr; // "9 = N"
    QPushButton *Button1 = nullptr; // "Зберегти"

    void Button1Click();

    keyer::MacroSet values() const; // what the boxes hold now
    keyer::CutDigits cutDigits() const;

private:
    void build();
    void FormCreate();
    void loadValues(const keyer::MacroSet &m);
    void store(bool withPosition);

    platform::SettingsRegistry *settings_ = nullptr;
    std::array<QLineEdit *, 26> edits_{};
};

extern QPointer<TFMacros> FMacros;
