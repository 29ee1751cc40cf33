#pragma once
#include <QPointer>
#include <QWidget>

// The LPT line monitor. A machine without a usable parallel port gets one
// warning at start and runs on with the LPT functions inert.
class TFLpt : public QWidget {
    Q_OBJECT
public:
    explicit TFLpt(bool portReady, QWidget *parent = nullptr);
};

extern QPointer<TFLpt> FLpt;
