// The band switch: each of the seven band selectors sets the log view, the
// band's figures and the entry marks for its band and refreshes the
// worked-square windows; the same refresh follows every post.

#include "app/ui/tfmain.h"

#include "app/mainunit.h"
#include "bands/bandswitch.h"
#include "common/bands.h"
#include "common/qtext.h"
#include "logcore/session.h"
#include "logging/squares.h"
#include "platform/dataset.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "stats/captions.h"
#include "stats/mapfiles.h"
#include "stats/squarefill.h"
#include "stats/ui/gridcontext.h"
#include "stats/ui/statwindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

void TFMain::wireBands() {
    // A selector runs the switch when it becomes the checked one; a click on
    // the selector already checked changes nothing.
    for (int i = 0; i < int(bandSelectors.size()); ++i)
        connect(bandSelectors[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                platform::guarded(this, [this, i] { bandSelectorClick(i); });
        });

    QPointer<TFMain> self(this);
    stats::ui::setGridContext({
        [] { return app::mainUnit().StartDir; },
        [self] { return self ? self->session().bandValue() : QString(); },
        [self] {
            return self
                       ? logging::squareListPath(app::mainUnit().StartDir, self->currentBandIndex())
                       : QString();
        },
        [self] {
            if (self)
                self->activateWindow();
        },
    });
}

void TFMain::bandSelectorClick(int bandIndex) {
    if (bandIndex < 0 || bandIndex >= int(quill::kBands.size()))
        return;
    // The checked selector and status panel 2 both name the band.
    if (!bandSelectors[bandIndex]->isChecked()) {
        const QSignalBlocker quiet(bandSelectors[bandIndex]);
        bandSelectors[bandIndex]->setChecked(true);
    }
    session().setBand(bandIndex);
    setBandView(bandIndex);
    StatusBar1->setPanel(2, quill::qs(quill::kBands[bandIndex].value));

    // The marks of the QSO in progress go; its call and locator stay typed,
    // and the new-square notice is the new band's.
    Edit3->setFocus(Qt::OtherFocusReason);
    resetStationMarks();
    NewSquareNotice();

    recountBand(bandIndex);
    fillGridWindows(true);
}

void TFMain::setBandView(int bandIndex) {
    // Each change below costs at most one reload of the view from the
    // database: the order is set while the view is small, the filter value
    // before filtering is switched on.
    const bands::BandView v = bands::bandView(bandIndex, SpFlt->isChecked());
    platform::DataSet *t = ADOTable1;
    if (v.filtered) {
        if (t->filtered()) {
            t->setIndexFieldNames(v.indexFields);
            t->setFilter(v.filterField, v.filterValue);
        } else {
            t->setFilter(v.filterField, v.filterValue);
            t->setFiltered(true);
            t->setIndexFieldNames(v.indexFields);
        }
    } else {
        t->setIndexFieldNames(v.indexFields);
        t->setFiltered(false);
        t->last();
    }
}

void TFMain::recountBand(int bandIndex) {
    session().setBand(bandIndex);
    showBandFigures(true);
    // The cursor stands on the view's last record, as after a walk.
    ADOTable1->last();
}

void TFMain::refreshGridWindows() {
    fillGridWindows(false);
}

void TFMain::fillGridWindows(bool bandSwitch) {
    // A switch refreshes the chosen-field window shown or hidden and writes
    // the captions with the band's label; a post refreshes only the windows
    // on screen and leaves their captions.
    const std::array<TFGridBase *, 6> fixed{FJNGrid.data(), FJOGrid.data(), FKNGrid.data(),
                                            FKOGrid.data(), FLNGrid.data(), FLOGrid.data()};
    const bool chosen = FGrid && (bandSwitch || FGrid->isVisible());
    const bool europe = FEur && FEur->isVisible();
    const bool anyFixed =
        std::any_of(fixed.begin(), fixed.end(), [](TFGridBase *w) { return w && w->isVisible(); });
    if (!chosen && !europe && !anyFixed)
        return;

    const int band = currentBandIndex();
    QStringList rows;
    QString error;
    if (!stats::loadSquareList(logging::squareListPath(app::mainUnit().StartDir, band), &rows,
                               &error))
        noteGridProblem(error);
    const QString label = bands::gridBandLabel(band);

    if (chosen) {
        const QString field = SelectedField();
        if (bandSwitch)
            FGrid->setWindowTitle(stats::fieldCaption(field, label));
        FillLocatorGrid(FGrid, field, rows);
    }
    for (TFGridBase *w : fixed) {
        if (!w || !w->isVisible())
            continue;
        if (bandSwitch)
            w->setWindowTitle(stats::fieldCaption(w->field(), label));
        FillLocatorGrid(w, w->field(), rows);
    }
    if (europe) {
        if (bandSwitch)
            FEur->setWindowTitle(stats::europeCaption(label));
        FillLocatorGrid(FEur, QString(), rows);
        if (stats::ui::mapPath(quill::qs(stats::kEuropeMapName)).isEmpty())
            noteGridProblem(stats::europeMapMissingText());
    }
}

void TFMain::noteGridProblem(const QString &text) {
    if (gridProblems_.contains(text))
        return;
    const bool first = gridProblems_.isEmpty();
    gridProblems_ << text;
    if (!first)
        return;
    // Never a box inside the post that refreshed the windows: the report
    // follows once the handler has returned, without blocking the entry.
    QTimer::singleShot(0, this, [this] {
        const QStringList all = std::exchange(gridProblems_, {});
        for (const QString &t : all)
            platform::MessageBoxes::notify(this, platform::applicationCaption(), t);
    });
}
