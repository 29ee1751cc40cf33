#pragma once
// The whole program in a temporary contest folder for the main window's
// command tests: the settings file, the station with its keyer and every
// window in its start order; keys go to the focused control, as typed keys do.

#include "app/mainsettings.h"
#include "app/mainunit.h"
#include "app/ui/programentry.h"
#include "app/ui/tfmain.h"
#include "common/qsofields.h"
#include "keyer/station.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"

#include "mainwindow_shown.h"
#include "stationsettings.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Runs `act` on the modal window `d` as soon as it shows.
inline void whenShown(QDialog *d, std::function<void()> act, bool *seen) {
    QTimer::singleShot(0, d, [d, act, seen] {
        QTRY_VERIFY(d->isVisible());
        *seen = true;
        act();
    });
}

struct Qso {
    QString date, time, band, call, nr, qra, qrb, pts, notes;
};

class MainWindowFixture {
public:
    std::unique_ptr<QTemporaryDir> tmp;
    TFMain *w = nullptr;

    QString dir() const { return tmp->path() + QStringLiteral("/contest"); }
    QString ini() const { return tmp->path() + QStringLiteral("/settings.conf"); }

    // Each test function's fresh start: a new folder, no splash, message
    // boxes answered by the test and none shown yet.
    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir());
        TFMain::splashMs = 0;
        platform::MessageBoxes::setTestMode(true);
        platform::MessageBoxes::clearShown();
    }

    // Records straight into the log before the program starts.
    void addQsos(const QList<Qso> &qsos) {
        auto db = platform::Database::openDataLink(dir() + QStringLiteral("/contest.udl"));
        platform::DataSet t(*db, QStringLiteral("CONTEST"));
        t.open();
        for (const Qso &q : qsos) {
            t.append();
            t.setFieldText("DATE", q.date.isEmpty() ? QStringLiteral("13.12.26") : q.date);
            t.setFieldText("TIME", q.time.isEmpty() ? QStringLiteral("10:00") : q.time);
            t.setFieldText("BAND", q.band);
            t.setFieldText("MODE", "CW");
            t.setFieldText("CALL", q.call);
            t.setFieldText("RSTS", "599");
            t.setFieldText("NR_S", q.nr);
            t.setFieldText("RSTR", "599");
            t.setFieldText("NR_R", "001");
            t.setFieldText("QRA", q.qra);
            t.setFieldText("QRB", q.qrb);
            t.setFieldText("PTS", q.pts);
            t.setFieldText("NOTES", q.notes);
            t.post();
        }
    }

    // Makes every window; with `show`, shows the main window with the focus
    // in the call box.
    void start(bool show = true) {
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(ini()));
        CreateWindows();
        w = FMain.data();
        if (show)
            apptest::showMainWindow(w);
    }

    // An own station (UT5ZZ in KN29AA) in the settings, so that a save
    // scores its QSO.
    void setOwnStation() {
        platform::SettingsRegistry reg(ini());
        app::writeFirstRunSettings(reg, apptest::ownStationSettings());
    }

    // The entry row typed and saved as the operator does it.
    void saveEntry(const QString &call, const QString &serial, const QString &locator) {
        w->Edit3->setText(call);
        QLineEdit *boxes[] = {w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10, w->Edit11};
        for (int i = 0; i < 6; ++i)
            boxes[i]->setText(locator.mid(i, 1));
        w->Edit5->setText(serial);
        w->BtnSave->click();
    }

    void stop() {
        DestroyWindows();
        w = nullptr;
        app::MainUnitExit();
        tmp.reset();
    }

    // Every logged QSO as "rowid|CALL|PTS|NOTES", in row order.
    QStringList storedRows() const {
        QStringList rows;
        platform::Statement st(*w->database(),
                               "SELECT rowid, CALL, PTS, NOTES FROM CONTEST ORDER BY rowid");
        while (st.step())
            rows << QStringList{st.text(0), st.text(1), st.text(2), st.text(3)}.join('|');
        return rows;
    }

    // Ctrl+F5 ("Відтворити базу") answered "Так": the text of the question,
    // the one box shown since the last clearShown().
    QString reloadAnsweredYes() const {
        platform::MessageBoxes::queueAnswer(platform::MessageBoxes::IdYes);
        w->MReBase->trigger();
        const auto &shown = platform::MessageBoxes::shown();
        return shown.size() == 1 ? shown[0].text
                                 : QStringLiteral("%1 boxes shown").arg(shown.size());
    }

    // The log grid's row that shows `call`, -1 when none does.
    int gridRow(const QString &call) const {
        const QAbstractItemModel *m = w->ADOTable1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, quill::Call).data().toString() == call)
                return r;
        return -1;
    }

    keyer::Keyer *keyer() const {
        auto *s = keyer::Station::instance();
        return s ? &s->keyer() : nullptr;
    }

    // A key stroke to the focused control; a letter outside ASCII (a
    // Cyrillic layout's) comes with its small letter as text, as typed.
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *to = QApplication::focusWidget();
        if (k >= 0x80 && k <= 0xFFFF)
            QTest::sendKeyEvent(QTest::Click, to, Qt::Key(k), QString(QChar(k).toLower()), mods);
        else
            QTest::keyClick(to, Qt::Key(k), mods);
    }

    static QString focusName() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
};
