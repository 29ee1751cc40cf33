/*
 * Defines the shared instance pointers of the grid and map windows and builds the band-locator
 * dialog and all sixteen windows in one fixed order. Each window is stored in its QPointer as it
 * is made and appended to the returned list, so the list and the pointers always agree.
 */
#include "stats/ui/statwindows.h"

QPointer<TFGrid> FGrid;
QPointer<TFMap> FMap;
QPointer<TFEur> FEur;
QPointer<TFEumap> FEumap;
QPointer<TFKNGrid> FKNGrid;
QPointer<TFKNMap> FKNMap;
QPointer<TFKOGrid> FKOGrid;
QPointer<TFKOMap> FKOMap;
QPointer<TFJNGrid> FJNGrid;
QPointer<TFJNMap> FJNMap;
QPointer<TFJOGrid> FJOGrid;
QPointer<TFJOMap> FJOMap;
QPointer<TFLNGrid> FLNGrid;
QPointer<TFLNMap> FLNMap;
QPointer<TFLOGrid> FLOGrid;
QPointer<TFLOMap> FLOMap;

namespace {

template <typename T> void makeWindow(QPointer<T> &instance, QList<QWidget *> *made) {
    instance = new T;
    made->append(instance.data());
}

} // namespace

QList<QWidget *> CreateStatWindows() {
    QList<QWidget *> made;
    // The generic lambda lets one call site take every pointer type. The order of the calls is the
    // order of the returned list, and each map window comes right after its grid.
    auto make = [&made](auto &instance) { makeWindow(instance, &made); };
    make(FStat);
    make(FGrid);
    make(FMap);
    make(FEur);
    make(FEumap);
    make(FKNGrid);
    make(FKNMap);
    make(FKOGrid);
    make(FKOMap);
    make(FJNGrid);
    make(FJNMap);
    make(FJOGrid);
    make(FJOMap);
    make(FLNGrid);
    make(FLNMap);
    make(FLOGrid);
    make(FLOMap);
    return made;
}
