#include "keyer/ui/tfmacros.h"

#include "keyer/station.h"
#include "platform/settings.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "platform/ui/uppercase.h"
#include "platform/ui/windowplace.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<TFMacros> FMacros;

namespace {

// The editor's boxes of each macro key: caption box and text box numbers
// (Edit1..Edit26); TU and B4 have no caption box.
struct KeyBoxes {
    const char *row;
    int caption;
    int text;
};
constexpr std::array<KeyBoxes, keyer::kMacroKeys> kKeyBoxes{{
    {"F1", 1, 4},
    {"F2", 2, 5},
    {"F3", 3, 6},
    {"F4", 7, 16},
    {"F5", 8, 17},
    {"F6", 9, 18},
    {"F7", 10, 19},
    {"F8", 11, 20},
    {"F9", 12, 21},
    {"F10", 13, 22},
    {"F11", 14, 23},
    {"F12", 15, 24},
    {"Alt+U", 0, 25},
    {"Alt+B", 0, 26},
}};

} // namespace

TFMacros::TFMacros(QWidget *parent, platform::SettingsRegistry *settings)
    : QDialog(parent), settings_(settings) {
    if (!settings_)
        if (auto *st = keyer::Station::instance())
            settings_ = st->settings();
    build();
    platform::guarded(this, [this] { FormCreate(); });
}

TFMacros::~TFMacros() {
    // The end of the program: the main window's close stores these with
    // every other setting in one write, and tells once what it could not.
    platform::guarded(nullptr, [this] {
        if (settings_)
            keyer::writeMacros(*settings_, values(), true);
    });
}

QLineEdit *TFMacros::captionBox(int key) const {
    const int n = kKeyBoxes.at(std::size_t(key)).caption;
    return n ? edit(n) : nullptr;
}

QLineEdit *TFMacros::textBox(int key) const {
    return edit(kKeyBoxes.at(std::size_t(key)).text);
}

void TFMacros::build() {
    setObjectName(QStringLiteral("FMacros"));
    setWindowTitle(QStringLiteral(" Налаштування макросів"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(503, 443);

    for (int i = 0; i < int(edits_.size()); ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edits_[std::size_t(i)] = e;
    }
    auto *captions = new QLabel(QStringLiteral("Надписи"), this);
    captions->setGeometry(56, 6, 84, 18);
    auto *texts = new QLabel(QStringLiteral("Текст макросів"), this);
    texts->setGeometry(146, 6, 200, 18);
    constexpr int kTop = 26, kStep = 25;
    for (int k = 0; k < keyer::kMacroKeys; ++k) {
        const int y = kTop + k * kStep;
        auto *row = new QLabel(QString::fromLatin1(kKeyBoxes[std::size_t(k)].row), this);
        row->setGeometry(8, y + 2, 46, 18);
        if (QLineEdit *c = captionBox(k))
            c->setGeometry(56, y, 84, 22);
        textBox(k)->setGeometry(146, y, 349, 22);
    }
    // Tab goes along a row, caption then text, then to the next row.
    QWidget *previous = nullptr;
    for (int k = 0; k < keyer::kMacroKeys; ++k)
        for (QWidget *w :
             {static_cast<QWidget *>(captionBox(k)), static_cast<QWidget *>(textBox(k))}) {
            if (!w)
                continue;
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    // Only the first three texts are upper-cased as typed; the others keep
    // what is typed (lower-case letters have no Morse and cost a letter gap).
    for (int k = 0; k < 3; ++k)
        platform::upperCaseAsTyped(textBox(k));

    auto *digits = new QGroupBox(QStringLiteral(" Цифри "), this);
    digits->setGeometry(8, 386, 300, 48);
    CheckBox1 = new QCheckBox(QStringLiteral("0 = T"), digits);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(10, 20, 80, 20);
    CheckBox2 = new QCheckBox(QStringLiteral("1 = A"), digits);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(105, 20, 80, 20);
    CheckBox3 = new QCheckBox(QStringLiteral("9 = N"), digits);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox3->setGeometry(200, 20, 80, 20);

    Button1 = new QPushButton(QStringLiteral("Зберегти"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(395, 400, 100, 28);
    Button1->setAutoDefault(false);
    platform::onClicked(Button1, this, [this] { Button1Click(); });
}

void TFMacros::FormCreate() {
    if (!settings_) {
        loadValues(keyer::defaultMacros());
        return;
    }
    bool firstRun = false;
    loadValues(keyer::readMacros(*settings_, &firstRun));
    // The first run writes the whole key, so the file shows every value.
    if (firstRun)
        store(true);
    settings_->openKey(platform::SettingsRegistry::Key::Macros);
}

void TFMacros::loadValues(const keyer::MacroSet &m) {
    platform::placeWindow(this, {m.left, m.top});
    for (int k = 0; k < keyer::kFunctionKeys; ++k)
        captionBox(k)->setText(m.captions[std::size_t(k)]);
    for (int k = 0; k < keyer::kMacroKeys; ++k)
        textBox(k)->setText(m.texts[std::size_t(k)]);
    // Each box shows the start of its text.
    for (QLineEdit *e : edits_)
        e->setCursorPosition(0);
    CheckBox1->setChecked(m.zeroT);
    CheckBox2->setChecked(m.oneA);
    CheckBox3->setChecked(m.nineN);
}

keyer::MacroSet TFMacros::values() const {
    keyer::MacroSet m;
    const QPoint place = platform::windowPlace(this);
    m.left = place.x();
    m.top = place.y();
    for (int k = 0; k < keyer::kFunctionKeys; ++k)
        m.captions[std::size_t(k)] = captionBox(k)->text();
    for (int k = 0; k < keyer::kMacroKeys; ++k)
        m.texts[std::size_t(k)] = textBox(k)->text();
    m.zeroT = CheckBox1->isChecked();
    m.oneA = CheckBox2->isChecked();
    m.nineN = CheckBox3->isChecked();
    return m;
}

keyer::CutDigits TFMacros::cutDigits() const {
    return {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
}

void TFMacros::store(bool withPosition) {
    if (!settings_)
        return;
    keyer::writeMacros(*settings_, values(), withPosition);
    QString error;
    if (!settings_->sync(&error))
        throw std::runtime_error(error.toStdString());
}

void TFMacros::Button1Click() {
    // The position is stored at the end of the program only. Whoever showed
    // the editor labels the function keys once it has closed.
    store(false);
    accept();
}
