/*
 * Builds the station data window: a grid of line edits, one per header field, each with a
 * validator that refuses line breaks, ";" in one-field values, and characters the EDI code page
 * lacks. FormCreate fills the boxes from the station model. The model's headerValueChanged signal
 * keeps them in step. "Зберегти" checks them and saves them through saveHeader. FormDestroy stores
 * them through storeChangedHeader once, when the window is destroyed.
 */
#include "setup/ui/tftitle.h"

#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "platform/ui/uppercase.h"
#include "setup/stationmodel.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// What each box takes: never a line break (it would split the EDI line), no
// ";" where the value is one EDI field (it would shift the fields after it),
// and no character the EDI files' code page (Windows-1251) lacks: that one
// is refused with a notice, as it would otherwise become "?" in the files.
class HeaderValidator : public QRegularExpressionValidator {
public:
    // The pattern is chosen per field: a one-field value also bars ";", other values bar line
    // breaks only. The box is the validator's parent, so it is deleted with the box.
    HeaderValidator(const setup::HeaderField &f, QLineEdit *box)
        : QRegularExpressionValidator(f.oneField ? oneField() : anyText(), box), box_(box) {}

    State validate(QString &input, int &pos) const override {
        // The code-page check runs on the whole proposed text before the pattern, so a pasted
        // string with one such character is refused entirely.
        if (!setup::fitsTheFiles(input)) {
            // One notice for a burst of refused keys, not a box per key.
            if (lastNotice_.isValid() && !lastNotice_.hasExpired(3000))
                return Invalid;
            // lastNotice_ is mutable because validate is const; it starts invalid, so the first
            // refusal always shows a notice.
            lastNotice_.start();
            // The notice is queued so that no message box opens from inside validate; the QPointer
            // skips it if the box is gone before the queued call runs.
            QMetaObject::invokeMethod(
                box_,
                [box = QPointer<QLineEdit>(box_)] {
                    if (box)
                        platform::MessageBoxes::notify(
                            box->window(), QStringLiteral("Дані станції"),
                            QStringLiteral("Цей символ не можна записати у файли EDI "
                                           "(кодування Windows-1251): введіть його "
                                           "українськими або латинськими літерами."));
                },
                Qt::QueuedConnection);
            return Invalid;
        }
        return QRegularExpressionValidator::validate(input, pos);
    }

private:
    // Function-local statics: each pattern is compiled once on first use and shared by every
    // validator.
    static const QRegularExpression &oneField() {
        // The validator needs the whole text to match, so "A;B" is Invalid in a one-field box
        // while "AB" is Acceptable.
        static const QRegularExpression re(QStringLiteral("[^;\\r\\n]*"));
        return re;
    }
    static const QRegularExpression &anyText() {
        static const QRegularExpression re(QStringLiteral("[^\\r\\n]*"));
        return re;
    }
    QLineEdit *box_;
    mutable QElapsedTimer lastNotice_;
};

} // namespace

TFTitle::TFTitle(setup::StationModel *model, QWidget *parent)
    : QWidget(parent), model_(model ? model : setup::StationModel::instance()) {
    setObjectName(QStringLiteral("FTitle"));
    setWindowTitle(QStringLiteral(" Дані станції"));
    buildControls();
    platform::guarded(this, [this] { FormCreate(); });
}

// FormDestroy's own flag keeps the store from running twice if it was already called directly.
TFTitle::~TFTitle() {
    platform::guarded(this, [this] { FormDestroy(); });
}

void TFTitle::buildControls() {
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    // Two columns of 13: the contest and the station left, the responsible
    // operator, the operators and the equipment right.
    constexpr int kRows = 13;
    for (int i = 0; i < setup::kHeaderFieldCount; ++i) {
        const setup::HeaderField &f = setup::kHeaderFields[std::size_t(i)];
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setMinimumWidth(260);
        e->setValidator(new HeaderValidator(f, e));
        if (f.upper)
            platform::upperCaseAsTyped(e);
        auto *l = new QLabel(QLatin1String(f.label), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        // The buddy lets a mnemonic in the label move the focus to its box.
        l->setBuddy(e);
        const int row = i % kRows;
        const int col = (i / kRows) * 2;
        grid->addWidget(l, row, col);
        grid->addWidget(e, row, col + 1);
        Edits[std::size_t(i)] = e;
    }
    BtnSave = new QPushButton(QStringLiteral("Зберегти"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    platform::onClicked(BtnSave, this, [this] { BtnSaveClick(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    auto *all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);

    // Changes made to the model elsewhere reach the boxes; the index check drops any signal whose
    // index lies outside the array.
    if (model_)
        connect(model_, &setup::StationModel::headerValueChanged, this,
                [this](int index, const QString &value) {
                    if (index >= 0 && index < setup::kHeaderFieldCount)
                        Edits[std::size_t(index)]->setText(value);
                });
}

setup::HeaderValues TFTitle::boxValues() const {
    setup::HeaderValues v;
    for (int i = 0; i < setup::kHeaderFieldCount; ++i)
        v[std::size_t(i)] = Edits[std::size_t(i)]->text();
    return v;
}

void TFTitle::FormCreate() {
    if (!model_)
        return;
    // The header is loaded for today's date first, and header() is read only after that.
    model_->loadHeader(QDate::currentDate());
    const setup::HeaderValues &v = model_->header();
    for (int i = 0; i < setup::kHeaderFieldCount; ++i)
        Edits[std::size_t(i)]->setText(v[std::size_t(i)]);
}

void TFTitle::BtnSaveClick() {
    if (!model_)
        return;
    // Saving needs the contest folder's Log directory; without it the operator is told, asked for
    // the own station, and nothing is saved.
    if (!QFileInfo(model_->startDir() + QStringLiteral("/Log")).isDir()) {
        platform::MessageBoxes::error(
            this, QStringLiteral("Помилка конфігурації"),
            QStringLiteral("Відсутні файли логів! Необхідні дані станції."));
        model_->askForOwnStation();
        return;
    }
    const setup::HeaderValues values = boxValues();
    // A negative result means every value passed; otherwise it is the index of the first refused
    // one, whose box gets the focus for correction.
    const int bad = setup::firstBadHeaderValue(values);
    if (bad >= 0) {
        // A value stored by hand may still hold what the box refuses to take.
        const auto &f = setup::kHeaderFields[std::size_t(bad)];
        platform::MessageBoxes::warning(
            this, QStringLiteral("Дані станції"),
            QStringLiteral("Поле %1 не може містити \";\", розриву рядка чи символу, якого "
                           "немає в кодуванні Windows-1251: у файлі EDI це одне поле.")
                .arg(QLatin1String(f.name)));
        Edits[std::size_t(bad)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString error;
    // A failed save throws with the model's message, and the window stays shown because hide is
    // not reached.
    if (!model_->saveHeader(values, &error))
        throw std::runtime_error(error.toStdString());
    hide();
}

void TFTitle::FormDestroy() {
    // destroyed_ makes the store run at most once, whether FormDestroy is called directly or from
    // the destructor.
    if (destroyed_)
        return;
    destroyed_ = true;
    // Only a header that was loaded is stored back, so boxes that were never filled cannot
    // overwrite it.
    if (model_ && model_->headerLoaded())
        model_->storeChangedHeader(boxValues());
}
