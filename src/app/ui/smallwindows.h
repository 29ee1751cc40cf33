#pragma once
// The start-up splash and the about window.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QTimer;

class TFLoad : public QDialog {
    Q_OBJECT
public:
    // The splash closes `ms` after its creation, or at once when shown later.
    explicit TFLoad(int ms, QWidget *parent = nullptr);
    int showModalUntilDone();

private:
    QElapsedTimer since_;
    int ms_;
};

class TFApp : public QWidget {
    Q_OBJECT
public:
    explicit TFApp(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

extern QPointer<TFLoad> FLoad;
extern QPointer<TFApp> FApp;
