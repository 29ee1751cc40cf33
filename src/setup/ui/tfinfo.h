#pragma once
#include <QPointer>
#include <QWidget>

// The band summary and worked-before window.
class TFInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFInfo(QWidget *parent = nullptr);
};

extern QPointer<TFInfo> FInfo;
