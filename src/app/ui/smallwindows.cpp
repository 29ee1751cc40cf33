#include "app/ui/smallwindows.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TFLoad> FLoad;
QPointer<TFApp> FApp;

TFLoad::TFLoad(int ms, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ms_(ms)
{
    since_.start();
    setObjectName(QStringLiteral("FLoad"));
    setWindowTitle(QStringLiteral("   Quillborovance"));
    setWindowOpacity(175.0 / 255.0);
    setFixedSize(352, 45);
    auto *l = new QLabel(QStringLiteral("Ініціалізація логу. Зачекайте будь ласка.."), this);
    l->setGeometry(0, 0, 352, 45);
    l->setAlignment(Qt::AlignCenter);
}

int TFLoad::showModalUntilDone()
{
    const int left = ms_ - int(since_.elapsed());
    if (left <= 0)
        return 0;
    if (auto *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    QTimer::singleShot(left, this, &QDialog::accept);
    return exec();
}

TFApp::TFApp(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FApp"));
    setWindowTitle(QStringLiteral(" About Quillborovance"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(Qt::yellow));
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(p);
    auto *lay = new QVBoxLayout(this);
    for (const QString &t : {QStringLiteral("Quillborovance V1.13"),
                             QStringLiteral("IARU Region 1 FieldDay Contest Logging Program"),
                             QStringLiteral("for Windows 98/Me/2K/XP")}) {
        auto *l = new QLabel(t, this);
        l->setAlignment(Qt::AlignCenter);
        lay->addWidget(l);
    }
}

void TFApp::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    hide();
}
