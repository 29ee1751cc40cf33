#pragma once
// The station data window " Дані станції": the 26 contest header values,
// shown from and stored through the shared station model, and written on
// "Зберегти" into the header of the seven EDI files. Closing only hides it;
// the boxes keep their text while the program runs.

#include "setup/contestheader.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLineEdit;
class QPushButton;

namespace setup {
class StationModel;
}

class TFTitle : public QWidget {
    Q_OBJECT
public:
    // Without a model (none made yet) the window shows empty boxes and stores nothing.
    explicit TFTitle(setup::StationModel *model = nullptr, QWidget *parent = nullptr);
    ~TFTitle() override; // runs FormDestroy

    // Edit1..Edit26 (objectNames "Edit1".."Edit26"), in kHeaderFields order.
    std::array<QLineEdit *, setup::kHeaderFieldCount> Edits{};
    QLineEdit *edit(int n) const { return Edits[std::size_t(n - 1)]; } // n = 1..26
    QPushButton *BtnSave = nullptr;                                    // "Зберегти"

    void FormCreate();   // the boxes from the model (the header loaded first)
    void BtnSaveClick(); // stores the header and rewrites the seven EDI headers
    void FormDestroy();  // stores what the operator changed

    setup::HeaderValues boxValues() const;

private:
    void buildControls();

    QPointer<setup::StationModel> model_;
    bool destroyed_ = false;
};
