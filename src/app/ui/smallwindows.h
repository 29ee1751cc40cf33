#pragma once
// The start-up splash and the about window.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QFrame;

// The splash: a translucent box at the screen centre with the notice
// "Ініціалізація логу. Зачекайте будь ласка..". Its time runs from its
// creation.
class TFLoad : public QDialog {
    Q_OBJECT
public:
    explicit TFLoad(int ms, QWidget *parent = nullptr);
    // Shows the splash modally until its time is up (not at all when it is
    // up already), then frees it: the splash is shown once.
    void showUntilTimeUp();

private:
    QElapsedTimer since_;
    int ms_;
};

// The about window: product, purpose and platform lines on one panel; a
// click anywhere hides it until the next menu command shows it again.
class TFApp : public QWidget {
    Q_OBJECT
public:
    explicit TFApp(QWidget *parent = nullptr);
    QFrame *Panel1 = nullptr;
    void Panel1Click();
    void FormClick();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

extern QPointer<TFLoad> FLoad;
extern QPointer<TFApp> FApp;
