#pragma once
// The band-locator dialog and the grid and map windows of the worked
// squares: the chosen field, Europe, and six fixed fields.

#include <QPointer>
#include <QWidget>

class TFStat : public QWidget {
    Q_OBJECT
public:
    explicit TFStat(QWidget *parent = nullptr);
};

// A grid of worked squares; `field` is empty for the chosen-field and Europe windows.
class TFGridBase : public QWidget {
    Q_OBJECT
public:
    TFGridBase(const QString &objectName, const QString &field, QWidget *parent = nullptr);
    QString field() const { return field_; }

private:
    QString field_;
};

// The translucent map laid over a grid window.
class TFMapBase : public QWidget {
    Q_OBJECT
public:
    TFMapBase(const QString &objectName, const QString &field, QWidget *parent = nullptr);
    QString field() const { return field_; }

private:
    QString field_;
};

#define QUILL_GRID_WINDOW(Class, Base, Name, Field)                                           \
    class Class : public Base {                                                                \
        Q_OBJECT                                                                               \
    public:                                                                                    \
        explicit Class(QWidget *parent = nullptr) : Base(QStringLiteral(Name), Field, parent) {} \
    };

QUILL_GRID_WINDOW(TFGrid, TFGridBase, "FGrid", QString())
QUILL_GRID_WINDOW(TFMap, TFMapBase, "FMap", QString())
QUILL_GRID_WINDOW(TFEur, TFGridBase, "FEur", QString())
QUILL_GRID_WINDOW(TFEumap, TFMapBase, "FEumap", QString())
QUILL_GRID_WINDOW(TFKNGrid, TFGridBase, "FKNGrid", QStringLiteral("KN"))
QUILL_GRID_WINDOW(TFKNMap, TFMapBase, "FKNMap", QStringLiteral("KN"))
QUILL_GRID_WINDOW(TFKOGrid, TFGridBase, "FKOGrid", QStringLiteral("KO"))
QUILL_GRID_WINDOW(TFKOMap, TFMapBase, "FKOMap", QStringLiteral("KO"))
QUILL_GRID_WINDOW(TFJNGrid, TFGridBase, "FJNGrid", QStringLiteral("JN"))
QUILL_GRID_WINDOW(TFJNMap, TFMapBase, "FJNMap", QStringLiteral("JN"))
QUILL_GRID_WINDOW(TFJOGrid, TFGridBase, "FJOGrid", QStringLiteral("JO"))
QUILL_GRID_WINDOW(TFJOMap, TFMapBase, "FJOMap", QStringLiteral("JO"))
QUILL_GRID_WINDOW(TFLNGrid, TFGridBase, "FLNGrid", QStringLiteral("LN"))
QUILL_GRID_WINDOW(TFLNMap, TFMapBase, "FLNMap", QStringLiteral("LN"))
QUILL_GRID_WINDOW(TFLOGrid, TFGridBase, "FLOGrid", QStringLiteral("LO"))
QUILL_GRID_WINDOW(TFLOMap, TFMapBase, "FLOMap", QStringLiteral("LO"))

extern QPointer<TFStat> FStat;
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
