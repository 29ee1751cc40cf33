#pragma once
// The main window in a fresh contest folder, with a log and a worked-locator
// table filled before it starts, an own locator set in its boxes, and typing
// through the real input path: every key goes to the focused control.

#include "app/mainunit.h"
#include "app/ui/tfmain.h"
#include "logcore/session.h"
#include "setup/stationmodel.h"
#include "common/qso.h"
#include "common/qsofields.h"
#include "logging/textlogs.h"
#include "platform/database.h"
#include "platform/dataset.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "platform/ui/formtimer.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace entrytest {

inline QString u8(const char *s) {
    return QString::fromUtf8(s);
}

// A logged QSO with the fields the entry row reads.
inline quill::QsoRecord qso(const QString &call, const QString &band, const QString &qra,
                            const QString &time = QStringLiteral("10:00"),
                            const QString &nrS = QStringLiteral("001")) {
    quill::QsoRecord q;
    q.date = QStringLiteral("13.12.26");
    q.time = time;
    q.band = band;
    q.mode = QStringLiteral("CW");
    q.call = call;
    q.rsts = QStringLiteral("599");
    q.nrS = nrS;
    q.rstr = QStringLiteral("599");
    q.nrR = QStringLiteral("012");
    q.qra = qra;
    q.qrb = QStringLiteral("100");
    q.pts = QStringLiteral("100");
    return q;
}

struct Fixture {
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<TFMain> w;

    QString dir() const { return tmp->path() + QStringLiteral("/contest"); }

    // Fills the tables, starts the window, sets the own station, shows it
    // and waits until the call box has the focus.
    TFMain &start(const quill::QsoRecords &log = {},
                  const QList<std::pair<QString, QString>> &worked = {},
                  const QString &ownLocator = QStringLiteral("KO00AA")) {
        tmp = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir());
        {
            auto db = platform::Database::openDataLink(dir() + QStringLiteral("/contest.udl"));
            platform::DataSet t(*db, QStringLiteral("CONTEST"));
            t.open();
            for (const auto &q : log) {
                t.append();
                const QString f[13] = {q.date, q.time, q.band, q.mode, q.call, q.rsts, q.nrS,
                                       q.rstr, q.nrR,  q.qra,  q.qrb,  q.pts,  q.notes};
                for (int i = 0; i < 13; ++i)
                    t.setFieldText(i, f[i]);
                t.post();
            }
            platform::DataSet k(*db, QStringLiteral("WKDLOC"));
            k.open();
            for (const auto &[call, locator] : worked) {
                k.append();
                k.setFieldText(QStringLiteral("CALL"), call);
                for (int i = 0; i < 6; ++i)
                    k.setFieldText(QStringLiteral("L%1").arg(i + 1), locator.mid(i, 1));
                k.post();
            }
        }
        app::MainUnitInit(dir(), std::make_unique<platform::SettingsRegistry>(
                                     tmp->path() + QStringLiteral("/settings.conf")));
        w = std::make_unique<TFMain>();
        w->Edit1->setText(QStringLiteral("UR5ZZZ"));
        const std::array<QLineEdit *, 6> own{w->Edit2,  w->Edit12, w->Edit13,
                                             w->Edit14, w->Edit15, w->Edit16};
        for (int i = 0; i < 6; ++i)
            own[std::size_t(i)]->setText(ownLocator.mid(i, 1));
        // Committed, as leaving the last own-locator box commits it: a save
        // uses the committed station.
        if (w->stationModel())
            w->stationModel()->commitOwnLocator(ownLocator);
        w->session().setOwnLocator(ownLocator);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("main window not active");
        // The first show puts the operator in the call box.
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == w->Edit3; }))
            qWarning("call box not focused after show");
        platform::MessageBoxes::clearShown();
        return *w;
    }

    void stop() {
        w.reset();
        app::MainUnitExit();
        tmp.reset();
    }

    // Keys to the focused control, one by one, as the operator types.
    static void type(const QString &text) {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }
    static QWidget *focused() { return QApplication::focusWidget(); }
    // The QSOs the log holds.
    int storedCount() const {
        platform::Statement st(*w->database(), "SELECT COUNT(*) FROM CONTEST");
        st.step();
        return int(st.int64(0));
    }

    QString locator() const {
        return w->Edit6->text() + w->Edit7->text() + w->Edit8->text() + w->Edit9->text() +
               w->Edit10->text() + w->Edit11->text();
    }
    std::array<QLineEdit *, 6> stationBoxes() const {
        return {w->Edit6, w->Edit7, w->Edit8, w->Edit9, w->Edit10, w->Edit11};
    }

    // "Log/sum.log" as the save path leaves it: the header, the QSO lines
    // as the text logs write them, the footer.
    void writeSumLog(const quill::QsoRecords &qsos) const {
        QStringList lines{QString(), QStringLiteral(" UR5ZZZ    KO00AA"), QStringLiteral(" ")};
        for (const auto &q : qsos)
            lines << logging::logLine(q);
        lines << logging::logFooter();
        QString error;
        if (!platform::writeLines(dir() + QStringLiteral("/Log/sum.log"), lines, &error))
            qWarning("%s", qPrintable(error));
    }
};

// The modal and non-modal boxes shown since the last clear, as
// "caption|text" lines.
inline QStringList boxes() {
    QStringList out;
    for (const auto &b : platform::MessageBoxes::shown())
        out << b.caption + u'|' + b.text;
    return out;
}

} // namespace entrytest
