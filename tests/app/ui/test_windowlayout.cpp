// Every caption of the program's smaller windows shows whole at the window's
// own size: no label, button or group title is cut off by its box.

#include "app/ui/smallwindows.h"
#include "cluster/ui/tfclust.h"
#include "keyer/ui/tflpt.h"
#include "keyer/ui/tfmacros.h"
#include "keyer/ui/tfports.h"
#include "setup/ui/tfimp.h"
#include "setup/ui/tftitle.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The captions of `w` whose text needs more room than their box has.
QStringList cutCaptions(QWidget *w) {
    // Each entry is one message naming a widget whose text would be clipped; an empty list means
    // every visible caption fits.
    QStringList cut;
    // findChildren searches recursively, so captions inside nested containers and group boxes are
    // checked too.
    for (QWidget *c : w->findChildren<QWidget *>()) {
        // Hidden children are skipped, so only what the shown window displays can fail the test.
        if (!c->isVisible())
            continue;
        QString text;
        // A word-wrapped label falls through to the final else and is not checked, since its text
        // can break onto more lines rather than be cut.
        if (auto *l = qobject_cast<QLabel *>(c); l && !l->wordWrap())
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(c))
            text = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(c)) {
            // A group box is judged on width alone, from its minimum size hint, and is reported
            // only by its title.
            if (g->minimumSizeHint().width() > g->width())
                cut << QStringLiteral("group \"%1\"").arg(g->title());
            continue;
        } else
            continue;
        const QSize hint = c->sizeHint();
        // Both dimensions are compared, so text cut off at the bottom fails too.
        if (hint.width() > c->width() || hint.height() > c->height())
            cut << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                       .arg(c->objectName(), text)
                       .arg(hint.width())
                       .arg(hint.height())
                       .arg(c->width())
                       .arg(c->height());
    }
    return cut;
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void captionsWhole_data() {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::newRow("station data") << std::function<QWidget *()>([] { return new TFTitle; });
        QTest::newRow("LPT monitor") << std::function<QWidget *()>([] { return new TFLpt; });
        QTest::newRow("macro editor") << std::function<QWidget *()>([] { return new TFMacros; });
        QTest::newRow("ports") << std::function<QWidget *()>([] { return new TFPorts; });
        QTest::newRow("cluster") << std::function<QWidget *()>([] { return new TFClust; });
        QTest::newRow("import") << std::function<QWidget *()>([] { return new TFImp; });
        QTest::newRow("about") << std::function<QWidget *()>([] { return new TFApp; });
        QTest::newRow("splash") << std::function<QWidget *()>([] { return new TFLoad(0); });
    }
    void captionsWhole() {
        QFETCH(std::function<QWidget *()>, make);
        // The pointer owns the window, so it is deleted even when a QVERIFY below returns early.
        std::unique_ptr<QWidget> w(make());
        w->show();
        // Sizes are read only once the window is exposed, after its layout has given the children
        // their geometry.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList cut = cutCaptions(w.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "test_windowlayout.moc"
