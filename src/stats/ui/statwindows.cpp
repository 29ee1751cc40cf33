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
