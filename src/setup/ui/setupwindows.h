#pragma once
// The station and contest set-up windows. They exist from start-up to exit;
// the menu commands show them.

#include <QDialog>
#include <QPointer>
#include <QWidget>

class TFDelRec : public QDialog { // yes/no deletion dialog; the caller sets the caption
    Q_OBJECT
public:
    explicit TFDelRec(QWidget *parent = nullptr);
};

class TFImp : public QDialog { // locator-base import
    Q_OBJECT
public:
    explicit TFImp(QWidget *parent = nullptr);
};

class TFTitle : public QWidget { // station data and EDI header
    Q_OBJECT
public:
    explicit TFTitle(QWidget *parent = nullptr);
};

class TFNew : public QWidget { // new contest
    Q_OBJECT
public:
    explicit TFNew(QWidget *parent = nullptr);
};

extern QPointer<TFDelRec> FDelRec;
extern QPointer<TFImp> FImp;
extern QPointer<TFTitle> FTitle;
extern QPointer<TFNew> FNew;
