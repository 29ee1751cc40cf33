#pragma once
#include <QPointer>
#include <QWidget>

class TFClust : public QWidget { // DX cluster client
    Q_OBJECT
public:
    explicit TFClust(QWidget *parent = nullptr);
};

extern QPointer<TFClust> FClust;
