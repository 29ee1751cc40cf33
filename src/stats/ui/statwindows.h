#pragma once
// The band-locator dialog and the grid and map windows of the worked
// squares, one class and one instance each, made at start in this order:
// FStat, FGrid, FMap, FEur, FEumap, then the KN, KO, JN, JO, LN and LO pairs.

#include "stats/ui/gridwindows.h"
#include "stats/ui/tfstat.h"

#include <QPointer>

// Each grid window has its given place (screen pixels); it opens at the free
// place nearest to it (see stats/windowplaces.h).
#define QUILL_GRID_WINDOW(Class, Name, K, Field, X, Y)                                             \
    class Class : public TFGridBase {                                                              \
        Q_OBJECT                                                                                   \
    public:                                                                                        \
        explicit Class(QWidget *parent = nullptr)                                                  \
            : TFGridBase(QStringLiteral(Name), TFGridBase::Kind::K, Field, QPoint(X, Y), parent) { \
        }                                                                                          \
    };

// Each map window is a part of the grid window named `Grid`, made before it.
#define QUILL_MAP_WINDOW(Class, Name, Grid, K, Field)                                              \
    class Class : public TFMapBase {                                                               \
        Q_OBJECT                                                                                   \
    public:                                                                                        \
        explicit Class(QWidget *parent = nullptr)                                                  \
            : TFMapBase(QStringLiteral(Name), QStringLiteral(Grid), TFGridBase::Kind::K, Field,    \
                        parent) {}                                                                 \
    };

QUILL_GRID_WINDOW(TFGrid, "FGrid", ChosenField, QString(), 402, 44)
QUILL_MAP_WINDOW(TFMap, "FMap", "FGrid", ChosenField, QString())
QUILL_GRID_WINDOW(TFEur, "FEur", Europe, QString(), 122, 186)
QUILL_MAP_WINDOW(TFEumap, "FEumap", "FEur", Europe, QString())
QUILL_GRID_WINDOW(TFKNGrid, "FKNGrid", FixedField, QStringLiteral("KN"), 611, 44)
QUILL_MAP_WINDOW(TFKNMap, "FKNMap", "FKNGrid", FixedField, QStringLiteral("KN"))
QUILL_GRID_WINDOW(TFKOGrid, "FKOGrid", FixedField, QStringLiteral("KO"), 612, 1)
QUILL_MAP_WINDOW(TFKOMap, "FKOMap", "FKOGrid", FixedField, QStringLiteral("KO"))
QUILL_GRID_WINDOW(TFJNGrid, "FJNGrid", FixedField, QStringLiteral("JN"), 401, 44)
QUILL_MAP_WINDOW(TFJNMap, "FJNMap", "FJNGrid", FixedField, QStringLiteral("JN"))
QUILL_GRID_WINDOW(TFJOGrid, "FJOGrid", FixedField, QStringLiteral("JO"), 401, 1)
QUILL_MAP_WINDOW(TFJOMap, "FJOMap", "FJOGrid", FixedField, QStringLiteral("JO"))
QUILL_GRID_WINDOW(TFLNGrid, "FLNGrid", FixedField, QStringLiteral("LN"), 822, 44)
QUILL_MAP_WINDOW(TFLNMap, "FLNMap", "FLNGrid", FixedField, QStringLiteral("LN"))
QUILL_GRID_WINDOW(TFLOGrid, "FLOGrid", FixedField, QStringLiteral("LO"), 823, 0)
QUILL_MAP_WINDOW(TFLOMap, "FLOMap", "FLOGrid", FixedField, QStringLiteral("LO"))

extern QPointer<TFGrid> FGrid;
extern QPointer<TFMap> FMap;
extern QPointer<TFEur> FEur;
extern QPointer<TFEumap> FEumap;
extern QPointer<TFKNGrid> FKNGrid;
extern QPointer<TFKNMap> FKNMap;
extern QPointer<TFKOGrid> FKOGrid;
extern QPointer<TFKOMap> FKOMap;
extern QPointer<TFJNGrid> FJNGrid;
extern QPointer<TFJNMap> FJNMap;
extern QPointer<TFJOGrid> FJOGrid;
extern QPointer<TFJOMap> FJOMap;
extern QPointer<TFLNGrid> FLNGrid;
extern QPointer<TFLNMap> FLNMap;
extern QPointer<TFLOGrid> FLOGrid;
extern QPointer<TFLOMap> FLOMap;

// Creates the band-locator dialog and the sixteen grid and map windows in
// their fixed order (each stored in its instance pointer as it is made) and
// returns them in that order, for their owner to destroy newest first.
QList<QWidget *> CreateStatWindows();
