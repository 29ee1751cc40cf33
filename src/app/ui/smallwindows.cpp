/*
 * Builds the start-up splash and the about window. The splash counts its time from its
 * construction, so the time between its creation and showUntilTimeUp shortens how long it is
 * shown. The about window closes on any left click, whether on its panel or beside it.
 */
#include "app/ui/smallwindows.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TFLoad> FLoad;
QPointer<TFApp> FApp;

namespace {

// The available geometry leaves out the desktop's panels. Without a primary screen, the window
// stays where it is.
void centreOnScreen(QWidget *w) {
    if (auto *s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - w->rect().center());
}

} // namespace

TFLoad::TFLoad(int ms, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ms_(ms) {
    since_.start();
    setObjectName(QStringLiteral("FLoad"));
    setWindowTitle(QStringLiteral("   Quillborovance"));
    // 175 of 255 gives about 69 percent opacity.
    setWindowOpacity(175.0 / 255.0);
    setFixedSize(352, 45);
    auto *l = new QLabel(QStringLiteral("Ініціалізація логу. Зачекайте будь ласка.."), this);
    l->setObjectName(QStringLiteral("Label1"));
    l->setGeometry(0, 0, 352, 45);
    l->setAlignment(Qt::AlignCenter);
}

void TFLoad::showUntilTimeUp() {
    // With ms_ at 3000 and 1200 ms already gone, the splash shows for 1800 ms. At 3000 ms or more
    // gone, it is not shown.
    const int left = ms_ - int(since_.elapsed());
    if (left > 0) {
        centreOnScreen(this);
        // Accepting the dialog ends the modal loop that exec runs.
        QTimer::singleShot(left, this, &QDialog::accept);
        exec();
    }
    // Runs on both branches. The splash is freed once control returns to the event loop, and FLoad
    // then reads null.
    deleteLater();
}

TFApp::TFApp(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FApp"));
    setWindowTitle(QStringLiteral(" About Quillborovance"));
    // Yellow is the window's own text colour; every line on it is navy.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(Qt::yellow));
    setPalette(p);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->addWidget(Panel1);
    auto *lines = new QVBoxLayout(Panel1);
    lines->setContentsMargins(16, 12, 16, 12);
    const QColor navy(0, 0, 128);
    int n = 0;
    for (const QString &t : {QStringLiteral("Quillborovance V1.13"),
                             QStringLiteral("IARU Region 1 FieldDay Contest Logging Program"),
                             QStringLiteral("for Linux")}) {
        auto *l = new QLabel(t, Panel1);
        // The labels are named Label1 to Label3 in order. The first label, the product line, is
        // bold and four points larger.
        l->setObjectName(QStringLiteral("Label%1").arg(++n));
        l->setAlignment(Qt::AlignCenter);
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, navy);
        l->setPalette(lp);
        if (n == 1) {
            QFont f = l->font();
            f.setBold(true);
            f.setPointSize(f.pointSize() + 4);
            l->setFont(f);
        }
        lines->addWidget(l);
    }
    adjustSize();
    centreOnScreen(this);
}

void TFApp::Panel1Click() {
    close();
}
void TFApp::FormClick() {
    close();
}

// Accepting the left press makes this window receive the matching release.
void TFApp::mousePressEvent(QMouseEvent *e) {
    // The labels pass their clicks on to the panel and the panel to the window.
    if (e->button() == Qt::LeftButton)
        e->accept();
}

void TFApp::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
        return;
    e->accept();
    // Panel1 is a child, so its geometry and the event position use the same coordinates.
    if (Panel1->geometry().contains(e->position().toPoint()))
        Panel1Click();
    else
        FormClick();
}
