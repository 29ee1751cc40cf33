/*
 * Checks that installToolkitTranslations puts Ukrainian into texts Qt shows itself: a standard
 * Cancel button, a line edit's context menu and a serial port's error string. A text counts as
 * translated if it holds any Cyrillic character.
 */
#include "platform/ui/translations.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSerialPort>
#include <QtTest>

namespace {
// True if any character is in the Cyrillic script; an empty string gives false.
bool hasCyrillic(const QString &s) {
    for (const QChar c : s)
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    return false;
}
} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void toolkitTextsAreUkrainian() {
        // What Qt itself shows: a standard button, an edit box's context
        // menu, a serial port's error.
        QVERIFY(platform::installToolkitTranslations(qApp));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
        QVERIFY2(hasCyrillic(cancel), qPrintable(cancel));

        QLineEdit edit;
        // createStandardContextMenu gives a menu that the caller must delete, so it is held in a
        // unique_ptr.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QVERIFY(!menu->actions().isEmpty());
        for (const QAction *a : menu->actions())
            QVERIFY2(a->isSeparator() || hasCyrillic(a->text()), qPrintable(a->text()));

        // The path does not exist, so open fails and sets errorString.
        QSerialPort port(QStringLiteral("/nonexistent/ttyUSB9"));
        QVERIFY(!port.open(QIODevice::ReadWrite));
        QVERIFY2(hasCyrillic(port.errorString()), qPrintable(port.errorString()));
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
