/*
 * Exercises FormEvents, which sits on a form and runs its key, focus, click and change handlers.
 * init() builds a fresh form of three line edits, a label and a button for every test, attaches a
 * FormEvents, activates the window and focuses e1. Each test registers handlers that append
 * entries to the shared `log` and drives input through QTest at the focused widget. It then
 * compares the log's order with the expected stages. MessageBoxes is switched into test mode
 * around each test, and tests read MessageBoxes::shown() to check that an error thrown in a
 * handler becomes exactly one error message.
 */
#include "platform/ui/formevents.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <stdexcept>

using platform::FormEvents;
using platform::MessageBoxes;

namespace {

// Keys go where the operator's keys go: to the focused widget.
void type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Sending to the focused widget means keys follow any focus move a handler made, as a real
    // keyboard would, rather than going to a fixed target.
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

// Encodes modifiers as suffix letters in the fixed order S, C, A, so Ctrl+Alt+T logs as "84CA".
// Meta is not encoded.
QString mods(Qt::KeyboardModifiers m) {
    QString s;
    if (m & Qt::ShiftModifier)
        s += QLatin1Char('S');
    if (m & Qt::ControlModifier)
        s += QLatin1Char('C');
    if (m & Qt::AltModifier)
        s += QLatin1Char('A');
    return s;
}

// QTest::keyClick with modifiers also sends key events for the modifier keys themselves; filtering
// them keeps each expected log down to the one main key.
bool isModifierKey(int k) {
    return k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta;
}

// Keyboard focus and the routing of keys need an active window. This returns false if activation
// does not arrive within QTest's wait, and callers wrap it in QVERIFY.
bool activate(QWidget *w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

} // namespace

// Fixture whose members are rebuilt in init() before every test slot and torn down in cleanup().
class TestFormEvents : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> form_;
    // Owned by form_ through Qt parenting; these pointers dangle once cleanup() resets form_.
    QLineEdit *e1 = nullptr;
    QLineEdit *e2 = nullptr;
    QLineEdit *e3 = nullptr;
    QLabel *panel = nullptr;
    QPushButton *button = nullptr;
    // Parented to the form and deleted with it; autoSelect() deletes it early for its unrouted
    // rows.
    FormEvents *ev = nullptr;
    // Shared by every handler lambda. init() clears it last, so setup never shows up in a test's
    // expected list.
    QStringList log;

    // Logs every key handler as "<who> <key><mods>" or "<who> #<char code>";
    // the key-downs of Shift, Ctrl and Alt themselves are left out.
    void logKeys(QWidget *control, const QString &name) {
        // Captures `name` by value so the handler outlives this call. An Alt+W key-down logs as
        // "e1 87A".
        ev->onKeyDown(control, [this, name](int k, Qt::KeyboardModifiers m) {
            if (!isModifierKey(k))
                log << QStringLiteral("%1 %2%3").arg(name).arg(k).arg(mods(m));
        });
        // Logs the character's code, not the key's, so Key_A (65) typed without Shift logs "#97".
        ev->onKeyPress(control, [this, name](QChar c) {
            log << QStringLiteral("%1 #%2").arg(name).arg(c.unicode());
        });
    }
    // Registers the form-wide stage handlers; the expected lists show these run before the box's
    // handler of the same stage.
    void logFormKeys() {
        ev->setFormKeyDown([this](int k, Qt::KeyboardModifiers m) {
            if (!isModifierKey(k))
                log << QStringLiteral("form %1%2").arg(k).arg(mods(m));
        });
        ev->setFormKeyPress(
            [this](QChar c) { log << QStringLiteral("form #%1").arg(c.unicode()); });
    }
    void logFocus() {
        // `name` is copied into a QString so each lambda owns its label.
        for (auto [w, n] : {std::pair{e1, "e1"}, std::pair{e2, "e2"}, std::pair{e3, "e3"}}) {
            const QString name = QLatin1String(n);
            ev->onEnter(w, [this, name] { log << QStringLiteral("enter ") + name; });
            ev->onExit(w, [this, name] { log << QStringLiteral("exit ") + name; });
        }
    }

private slots:
    void init();
    void cleanup();
    void keyHandlersRunOnceInOrder_data();
    void keyHandlersRunOnceInOrder();
    void characterLandsInTheBoxWhereItWasTyped_data();
    void characterLandsInTheBoxWhereItWasTyped();
    void errorsInKeyHandlers_data();
    void errorsInKeyHandlers();
    void focusMoveRunsExitThenEnter();
    void exitHandlerMoveWins();
    void enterHandlerMoveRunsAsItsOwnMove();
    void otherWindowsAreNoMove();
    void claimedShortcutsWinOverTheLineEdit_data();
    void claimedShortcutsWinOverTheLineEdit();
    void altAndF10NeverOpenTheMenuBar_data();
    void altAndF10NeverOpenTheMenuBar();
    void clicks();
    void changeHandlerErrorDoesNotReachTheWriter();
    void autoSelect_data();
    void autoSelect();
    void autoSelectComesBeforeTheEntryHandler();
    void postedKeyRunsTheKeyHandlers();
    void typingForwardedToItsBox_data();
    void typingForwardedToItsBox();
};

// Test mode goes on before anything can raise a message. The window is activated before setFocus,
// because hasFocus() only reports true for a widget in the active window.
void TestFormEvents::init() {
    MessageBoxes::setTestMode(true);
    form_ = std::make_unique<QWidget>();
    auto *lay = new QVBoxLayout(form_.get());
    e1 = new QLineEdit(form_.get());
    e2 = new QLineEdit(form_.get());
    e3 = new QLineEdit(form_.get());
    panel = new QLabel(QStringLiteral("panel"), form_.get());
    button = new QPushButton(QStringLiteral("button"), form_.get());
    for (QWidget *w :
         {static_cast<QWidget *>(e1), static_cast<QWidget *>(e2), static_cast<QWidget *>(e3),
          static_cast<QWidget *>(panel), static_cast<QWidget *>(button)})
        lay->addWidget(w);
    // Created after every control has been added to the form.
    ev = new FormEvents(form_.get());
    QVERIFY(activate(form_.get()));
    e1->setFocus(Qt::OtherFocusReason);
    QVERIFY(e1->hasFocus());
    log.clear();
}

// Resetting form_ deletes the form's children, including ev unless autoSelect() already deleted
// it.
void TestFormEvents::cleanup() {
    form_.reset();
    MessageBoxes::setTestMode(false);
}

// Each row gives the key, the text before, the log expected and the text after. A key that yields
// a character runs four stages: form key-down, box key-down, form key-press, box key-press. A key
// yielding none runs only the two key-downs.
void TestFormEvents::keyHandlersRunOnceInOrder_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("after");
    const QString e;
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << e
                            << QStringList{"form 65", "e1 65", "form #97", "e1 #97"} << "a";
    QTest::newRow("shifted") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "x"
                             << QStringList{"form 65S", "e1 65S", "form #97", "e1 #97"} << "xa";
    QTest::newRow("digit") << int(Qt::Key_7) << 0 << e
                           << QStringList{"form 55", "e1 55", "form #55", "e1 #55"} << "7";
    QTest::newRow("blank") << int(Qt::Key_Space) << 0 << e
                           << QStringList{"form 32", "e1 32", "form #32", "e1 #32"} << " ";
    // Backspace's key-press reports character 8, yet the box still applies its own action and
    // deletes one character, taking "xy" to "x".
    QTest::newRow("backspace deletes")
        << int(Qt::Key_Backspace) << 0 << "xy"
        << QStringList{"form 16777219", "e1 16777219", "form #8", "e1 #8"} << "x";
    // Return and Escape report characters 13 and 27 in the press stage, but the box inserts
    // nothing for them.
    QTest::newRow("enter inserts nothing")
        << int(Qt::Key_Return) << 0 << "x"
        << QStringList{"form 16777220", "e1 16777220", "form #13", "e1 #13"} << "x";
    QTest::newRow("esc inserts nothing")
        << int(Qt::Key_Escape) << 0 << "x"
        << QStringList{"form 16777216", "e1 16777216", "form #27", "e1 #27"} << "x";
    // Alt+W is ignored by the box and climbs to its parents: still one run.
    QTest::newRow("alt letter types nothing") << int(Qt::Key_W) << int(Qt::AltModifier) << "x"
                                              << QStringList{"form 87A", "e1 87A"} << "x";
    QTest::newRow("ctrl+alt runs both")
        << int(Qt::Key_T) << int(Qt::AltModifier | Qt::ControlModifier) << "x"
        << QStringList{"form 84CA", "e1 84CA"} << "x";
    // Ctrl+U reports control character 21 in the press stage, but the text stays "x".
    QTest::newRow("ctrl letter types a control character")
        << int(Qt::Key_U) << int(Qt::ControlModifier) << "x"
        << QStringList{"form 85C", "e1 85C", "form #21", "e1 #21"} << "x";
    // Keys with no text, such as arrows, Delete and F5, run only the key-down stage.
    QTest::newRow("arrow") << int(Qt::Key_Left) << 0 << "x"
                           << QStringList{"form 16777234", "e1 16777234"} << "x";
    QTest::newRow("delete types nothing")
        << int(Qt::Key_Delete) << 0 << "x" << QStringList{"form 16777223", "e1 16777223"} << "x";
    QTest::newRow("function key") << int(Qt::Key_F5) << 0 << "x"
                                  << QStringList{"form 16777268", "e1 16777268"} << "x";
    // Tab moves the focus to e2 without running any handler, neither e1's nor e2's, although both
    // are registered.
    QTest::newRow("tab reaches no handler") << int(Qt::Key_Tab) << 0 << "x" << QStringList{} << "x";
}

void TestFormEvents::keyHandlersRunOnceInOrder() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, before);
    QFETCH(QStringList, expected);
    QFETCH(QString, after);
    logFormKeys();
    logKeys(e1, QStringLiteral("e1"));
    logKeys(e2, QStringLiteral("e2"));
    e1->setText(before);
    QString textInHandler;
    // Registered after logKeys(e1, ...) and logging the same entry. The expected lists hold "e1
    // #97" once, so this replaces the earlier key-press handler rather than adding one.
    ev->onKeyPress(e1, [&](QChar c) {
        log << QStringLiteral("e1 #%1").arg(c.unicode());
        textInHandler = e1->text();
    });
    type(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(log, expected);
    QCOMPARE(e1->text(), after);
    // The box inserts the character only after every handler has run.
    QCOMPARE(textInHandler, expected.size() == 4 ? before : QString());
    QVERIFY(MessageBoxes::shown().isEmpty());
}

// `mover` names which handler moves the focus to e2, and `selected` says whether e1 auto-selects
// its text on entry.
void TestFormEvents::characterLandsInTheBoxWhereItWasTyped_data() {
    QTest::addColumn<QString>("mover");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("after");
    QTest::newRow("form key-down moves") << "form down" << true << "A";
    QTest::newRow("box key-down moves") << "down" << true << "A";
    QTest::newRow("form key-press moves") << "form press" << true << "A";
    QTest::newRow("box key-press moves") << "press" << true << "A";
    QTest::newRow("no selection appends") << "press" << false << "XA";
}

// Whichever stage moves the focus away, the typed character must still land in e1, and e2's
// auto-selected "Y" must stay untouched.
void TestFormEvents::characterLandsInTheBoxWhereItWasTyped() {
    QFETCH(QString, mover);
    QFETCH(bool, selected);
    QFETCH(QString, after);
    // Two one-character locator boxes: a key in the first passes the focus on.
    e1->setMaxLength(1);
    e2->setMaxLength(1);
    e1->setText(QStringLiteral("X"));
    e2->setText(QStringLiteral("Y"));
    platform::setAutoSelectOnFocus(e1, selected);
    platform::setAutoSelectOnFocus(e2, true);
    // e1 already holds the focus from init(). Passing through e3 gives e1 a fresh focus-in, so its
    // auto-select setting takes effect.
    e3->setFocus(Qt::OtherFocusReason);
    e1->setFocus(Qt::OtherFocusReason);
    QCOMPARE(e1->hasSelectedText(), selected);

    const auto move = [this] { e2->setFocus(Qt::OtherFocusReason); };
    if (mover == QLatin1String("form down"))
        ev->setFormKeyDown([&](int, Qt::KeyboardModifiers) { move(); });
    else if (mover == QLatin1String("down"))
        ev->onKeyDown(e1, [&](int, Qt::KeyboardModifiers) { move(); });
    else if (mover == QLatin1String("form press"))
        ev->setFormKeyPress([&](QChar) { move(); });
    else
        ev->onKeyPress(e1, [&](QChar) { move(); });
    // Widened only after the focus-in, so auto-select was tried on the one-character box.
    if (!selected)
        e1->setMaxLength(2);

    // Sent to e1, which is focused until a handler runs, through QTest's character overload of
    // keyClick.
    QTest::keyClick(QApplication::focusWidget(), 'A');
    QCOMPARE(e1->text(), after);
    QVERIFY(e2->hasFocus());
    QCOMPARE(e2->text(), QStringLiteral("Y"));
    QCOMPARE(e2->selectedText(), QStringLiteral("Y"));
}

// `failing` names the log entry whose handler throws. `ran` lists what ran, and `cursor` is where
// the caret ends.
void TestFormEvents::errorsInKeyHandlers_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("ran");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");
    // An error in the form's stage handler skips the box's handler of that
    // stage; the character comes as its own stage.
    QTest::newRow("form key-down") << "form 65" << int(Qt::Key_A)
                                   << QStringList{"form 65", "form #97", "e1 #97"} << "aba" << 3;
    // A box key-down error still lets the press stage run, so "ab" with the caret at its end
    // becomes "aba" with the caret at 3.
    QTest::newRow("box key-down") << "e1 65" << int(Qt::Key_A)
                                  << QStringList{"form 65", "e1 65", "form #97", "e1 #97"} << "aba"
                                  << 3;
    // An error in either press stage keeps the character out, leaving "ab" with the caret at 2.
    QTest::newRow("form key-press")
        << "form #97" << int(Qt::Key_A) << QStringList{"form 65", "e1 65", "form #97"} << "ab" << 2;
    QTest::newRow("box key-press")
        << "e1 #97" << int(Qt::Key_A) << QStringList{"form 65", "e1 65", "form #97", "e1 #97"}
        << "ab" << 2;
    // A key that types nothing: the box's own action (caret left) is skipped.
    QTest::newRow("form key-down of an arrow")
        << "form 16777234" << int(Qt::Key_Left) << QStringList{"form 16777234"} << "ab" << 2;
    QTest::newRow("box key-down of an arrow")
        << "e1 16777234" << int(Qt::Key_Left) << QStringList{"form 16777234", "e1 16777234"} << "ab"
        << 2;
}

// Every stage handler logs through `step` before throwing. The test then checks that the thrown
// message reaches exactly one box, with the error icon.
void TestFormEvents::errorsInKeyHandlers() {
    QFETCH(QString, failing);
    QFETCH(int, key);
    QFETCH(QStringList, ran);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    e1->setText(QStringLiteral("ab"));
    const auto step = [this, failing](const QString &s) {
        log << s;
        if (s == failing)
            throw std::runtime_error("boom");
    };
    ev->setFormKeyDown(
        [=](int k, Qt::KeyboardModifiers) { step(QStringLiteral("form %1").arg(k)); });
    ev->onKeyDown(e1, [=](int k, Qt::KeyboardModifiers) { step(QStringLiteral("e1 %1").arg(k)); });
    ev->setFormKeyPress([=](QChar c) { step(QStringLiteral("form #%1").arg(c.unicode())); });
    ev->onKeyPress(e1, [=](QChar c) { step(QStringLiteral("e1 #%1").arg(c.unicode())); });
    type(Qt::Key(key));
    QCOMPARE(log, ran);
    QCOMPARE(e1->text(), after);
    QCOMPARE(e1->cursorPosition(), cursor);
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QCOMPARE(MessageBoxes::shown().first().text, QStringLiteral("boom"));
    QCOMPARE(MessageBoxes::shown().first().icon, MessageBoxes::Icon::Error);
}

// Each move runs the old control's exit before the new one's entry: Tab goes e2 to e3, Backtab
// goes e3 back to e2.
void TestFormEvents::focusMoveRunsExitThenEnter() {
    logFocus();
    e2->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log, (QStringList{"exit e1", "enter e2"}));
    type(Qt::Key_Tab);
    type(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(log,
             (QStringList{"exit e1", "enter e2", "exit e2", "enter e3", "exit e3", "enter e2"}));
    // Setting the focus where it is moves nothing.
    e2->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log.size(), 6);
    QCOMPARE(ev->enteredControl(), e2);
}

// This onExit replaces the one logFocus() gave e1, since only one "exit e1" appears. The redirect
// to e3 wins over the requested e2.
void TestFormEvents::exitHandlerMoveWins() {
    logFocus();
    // Leaving e1 always goes to e3 (as leaving the own call goes to the locator).
    ev->onExit(e1, [this] {
        log << QStringLiteral("exit e1");
        e3->setFocus(Qt::OtherFocusReason);
    });
    e2->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log, (QStringList{"exit e1", "enter e3"}));
    QVERIFY(e3->hasFocus());
    QCOMPARE(ev->enteredControl(), e3);
    // e2 was never entered, so it is never left either.
    log.clear();
    e1->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log, (QStringList{"exit e3", "enter e1"}));
    // A caller that wants e2 all the same moves the focus again.
    log.clear();
    // The first call is redirected from e1 to e3; the second then moves from e3 to e2 as asked.
    e2->setFocus(Qt::OtherFocusReason);
    e2->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log, (QStringList{"exit e1", "enter e3", "exit e3", "enter e2"}));
    QVERIFY(e2->hasFocus());
}

// A move made inside an entry handler runs fully, exit e2 and enter e3, before that handler
// finishes and logs "e2 done".
void TestFormEvents::enterHandlerMoveRunsAsItsOwnMove() {
    logFocus();
    ev->onEnter(e2, [this] {
        log << QStringLiteral("enter e2");
        e3->setFocus(Qt::OtherFocusReason);
        log << QStringLiteral("e2 done");
    });
    e2->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log, (QStringList{"exit e1", "enter e2", "exit e2", "enter e3", "e2 done"}));
    QVERIFY(e3->hasFocus());
    QVERIFY(!e2->hasFocus());
    QCOMPARE(ev->enteredControl(), e3);
}

// Activating another window, or coming back, runs no exit or entry. The other window's keys go
// only to its own FormEvents.
void TestFormEvents::otherWindowsAreNoMove() {
    logFocus();
    logFormKeys();
    QWidget other;
    auto *otherEdit = new QLineEdit(&other);
    FormEvents otherEvents(&other);
    QStringList otherLog;
    otherEvents.setFormKeyDown(
        [&](int k, Qt::KeyboardModifiers) { otherLog << QString::number(k); });
    QVERIFY(activate(&other));
    otherEdit->setFocus(Qt::OtherFocusReason);
    type(Qt::Key_B);
    QCOMPARE(otherLog, QStringList{"66"});
    QCOMPARE(otherEdit->text(), QStringLiteral("b"));

    // Back to the form: no exit or entry ran for the activations.
    QVERIFY(activate(form_.get()));
    QVERIFY(e1->hasFocus());
    QCOMPARE(log, QStringList{});

    // A move made while the form was in the background completes when it
    // comes back.
    QVERIFY(activate(&other));
    // Made while the form is inactive, so no handlers run until the form is active again.
    e2->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log, QStringList{});
    QVERIFY(activate(form_.get()));
    QVERIFY(e2->hasFocus());
    QCOMPARE(log, (QStringList{"exit e1", "enter e2"}));
}

// `claimed` calls claimShortcut for Ctrl+key. `menuRuns` counts the Exit action's triggers,
// `formSees` says whether the form key-down logged it, and the last two columns give the text and
// selection afterwards.
void TestFormEvents::claimedShortcutsWinOverTheLineEdit_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<bool>("selectFirst");
    QTest::addColumn<int>("menuRuns");
    QTest::addColumn<bool>("formSees");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("selectedAfter");
    // Ctrl+X closes the program: a menu action with that shortcut.
    QTest::newRow("unclaimed ctrl+x cuts")
        << int(Qt::Key_X) << false << true << 0 << true << "" << false;
    // Claimed, the action fires once, the form key-down never sees the key, and the text and
    // selection stay.
    QTest::newRow("claimed ctrl+x runs the menu")
        << int(Qt::Key_X) << true << true << 1 << false << "abc" << true;
    // A claimed key that no menu action takes goes to the key-down only.
    QTest::newRow("unclaimed ctrl+a selects")
        << int(Qt::Key_A) << false << false << 0 << true << "abc" << true;
    // Claimed Ctrl+A matches no action, so it reaches the form key-down only and the box does not
    // select its text.
    QTest::newRow("claimed ctrl+a")
        << int(Qt::Key_A) << true << false << 0 << true << "abc" << false;
}

void TestFormEvents::claimedShortcutsWinOverTheLineEdit() {
    QFETCH(int, key);
    QFETCH(bool, claimed);
    QFETCH(bool, selectFirst);
    QFETCH(int, menuRuns);
    QFETCH(bool, formSees);
    QFETCH(QString, after);
    QFETCH(bool, selectedAfter);
    // Added to the form, so its shortcut is live while the form is the active window.
    auto *exit = new QAction(QStringLiteral("Exit"), form_.get());
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    form_->addAction(exit);
    int runs = 0;
    connect(exit, &QAction::triggered, this, [&] { ++runs; });
    if (claimed)
        ev->claimShortcut(QKeySequence(Qt::CTRL | Qt::Key(key)));
    logFormKeys();
    e1->setText(QStringLiteral("abc"));
    if (selectFirst)
        e1->selectAll();

    type(Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(runs, menuRuns);
    // Checks only whether the form key-down entry exists, e.g. "form 88C" for Ctrl+X.
    QCOMPARE(log.contains(QStringLiteral("form %1C").arg(key)), formSees);
    QCOMPARE(e1->text(), after);
    QCOMPARE(e1->hasSelectedText(), selectedAfter);
}

void TestFormEvents::altAndF10NeverOpenTheMenuBar_data() {
    QTest::addColumn<bool>("routed");
    QTest::newRow("without the router the menu bar opens") << false;
    QTest::newRow("with the router it stays closed") << true;
}

// The unrouted row asserts that Alt alone does make the menu bar active here, so the routed row's
// check has something to prove.
void TestFormEvents::altAndF10NeverOpenTheMenuBar() {
    QFETCH(bool, routed);
    form_->hide();
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&Конфіг"))->addAction(QStringLiteral("Порти"));
    auto *edit = new QLineEdit(&main);
    main.setCentralWidget(edit);
    std::unique_ptr<FormEvents> events;
    QStringList seen;
    if (routed) {
        events = std::make_unique<FormEvents>(&main);
        events->setFormKeyDown([&](int k, Qt::KeyboardModifiers) { seen << QString::number(k); });
    }
    QVERIFY(activate(&main));
    edit->setFocus(Qt::OtherFocusReason);

    // Clicking Key_Alt with only the Alt modifier imitates pressing and releasing Alt on its own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    if (!routed) {
        QVERIFY(main.menuBar()->activeAction()); // the trap the router closes
        return;
    }
    // With the router, neither Alt nor F10 activates the menu bar or takes the focus from the
    // edit, and both still reach the form key-down.
    QCOMPARE(main.menuBar()->activeAction(), nullptr);
    QVERIFY(edit->hasFocus());
    type(Qt::Key_F10);
    QCOMPARE(main.menuBar()->activeAction(), nullptr);
    QVERIFY(edit->hasFocus());
    QVERIFY(seen.contains(QString::number(Qt::Key_Alt)));
    QVERIFY(seen.contains(QString::number(Qt::Key_F10)));
}

// Only a left press and release inside the control counts. The innermost control with a handler
// gets the click, and a throwing handler ends in one error message.
void TestFormEvents::clicks() {
    auto *frame = new QFrame(form_.get());
    auto *inner = new QLabel(QStringLiteral("inner"), frame);
    frame->setMinimumSize(200, 60);
    inner->setGeometry(10, 10, 50, 20);
    form_->layout()->addWidget(frame);
    // The frame was added to an already shown layout, so it may only become visible after events
    // are processed.
    QTRY_VERIFY(frame->isVisible() && inner->isVisible());
    ev->onClick(panel, [this] { log << QStringLiteral("panel"); });
    ev->onClick(frame, [this] { log << QStringLiteral("frame"); });
    ev->onClick(inner, [this] { log << QStringLiteral("inner"); });
    ev->onClick(button, [this] {
        log << QStringLiteral("button");
        throw std::runtime_error("click failed");
    });

    QTest::mouseClick(panel, Qt::LeftButton);
    QTest::mouseClick(panel, Qt::RightButton);
    // Pressed inside, released outside: no click.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(log, QStringList{"panel"});

    // The innermost control with a click handler gets the click.
    QTest::mouseClick(inner, Qt::LeftButton);
    // (150,40) lies inside the frame but outside the label's 10..60 by 10..30 area, so the frame's
    // handler runs.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(150, 40));
    QCOMPARE(log, (QStringList{"panel", "inner", "frame"}));

    // A programmatic click also runs the handler; its exception must not escape click().
    button->click();
    QCOMPARE(log.last(), QStringLiteral("button"));
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QCOMPARE(MessageBoxes::shown().first().text, QStringLiteral("click failed"));
}

// The change handler's exception is caught inside setText, so the key-down that wrote "x" carries
// on. A second setText with the same text changes nothing and runs no handler.
void TestFormEvents::changeHandlerErrorDoesNotReachTheWriter() {
    ev->onChange(e2, [this] {
        log << QStringLiteral("change e2 ") + e2->text();
        throw std::runtime_error("'x' is not a valid integer value");
    });
    ev->onKeyDown(e1, [this](int, Qt::KeyboardModifiers) {
        e2->setText(QStringLiteral("x"));
        log << QStringLiteral("writer goes on");
        e2->setText(QStringLiteral("x")); // no change: no handler
    });
    type(Qt::Key_K);
    QCOMPARE(log, (QStringList{"change e2 x", "writer goes on"}));
    QCOMPARE(e2->text(), QStringLiteral("x"));
    QCOMPARE(e1->text(), QStringLiteral("k"));
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QCOMPARE(MessageBoxes::shown().first().text,
             QStringLiteral("'x' is not a valid integer value"));

    // Typing changes the text too; a replaced handler is the only one.
    log.clear();
    // Replaces the throwing handler. Typing 'y' after the caret at 1 in "x" gives "xy", and only
    // the new handler logs.
    ev->onChange(e2, [this] { log << QStringLiteral("new ") + e2->text(); });
    e2->setFocus(Qt::OtherFocusReason);
    e2->setCursorPosition(1);
    type(Qt::Key_Y);
    QCOMPARE(log, QStringList{"new xy"});
}

// Program focus, Tab and Backtab select the box's text; a mouse click does not. Each case runs
// with and without FormEvents, since auto-select is set per box by platform::setAutoSelectOnFocus.
void TestFormEvents::autoSelect_data() {
    QTest::addColumn<bool>("routed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selected");
    for (const bool routed : {true, false}) {
        const char *r = routed ? "routed " : "plain ";
        QTest::addRow("%sby program", r) << routed << "program" << true;
        QTest::addRow("%sby tab", r) << routed << "tab" << true;
        QTest::addRow("%sby backtab", r) << routed << "backtab" << true;
        QTest::addRow("%sby mouse", r) << routed << "mouse" << false;
        QTest::addRow("%sswitched off", r) << routed << "off" << false;
    }
}

void TestFormEvents::autoSelect() {
    QFETCH(bool, routed);
    QFETCH(QString, how);
    QFETCH(bool, selected);
    if (!routed) {
        // Deleting the child removes it from the form's children, so form_.reset() in cleanup()
        // does not delete it again.
        delete ev;
        ev = nullptr;
    }
    e1->setText(QStringLiteral("a"));
    e2->setText(QStringLiteral("KN"));
    e3->setText(QStringLiteral("c"));
    platform::setAutoSelectOnFocus(e2, how != QLatin1String("off"));
    if (how == QLatin1String("tab")) {
        type(Qt::Key_Tab);
    } else if (how == QLatin1String("backtab")) {
        e3->setFocus(Qt::OtherFocusReason);
        type(Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == QLatin1String("mouse")) {
        // A click at x = 2 places the caret near the start and leaves nothing selected.
        QTest::mouseClick(e2, Qt::LeftButton, {}, QPoint(2, e2->height() / 2));
    } else {
        e2->setFocus(Qt::OtherFocusReason);
    }
    QVERIFY(e2->hasFocus());
    QCOMPARE(e2->selectedText(), selected ? QStringLiteral("KN") : QString());
    QVERIFY(!e1->hasSelectedText());
}

// Auto-select runs before the entry handler, so e2's handler already sees "K" selected. A box its
// entry handler clears keeps no stale selection, so 'q' types into an empty box.
void TestFormEvents::autoSelectComesBeforeTheEntryHandler() {
    platform::setAutoSelectOnFocus(e2, true);
    platform::setAutoSelectOnFocus(e3, true);
    e2->setText(QStringLiteral("K"));
    e3->setText(QStringLiteral("N"));
    ev->onEnter(e2, [this] { log << QStringLiteral("selected ") + e2->selectedText(); });
    // An entry handler that empties its box (the own-locator boxes) leaves
    // nothing selected behind.
    ev->onEnter(e3, [this] { e3->clear(); });
    e2->setFocus(Qt::OtherFocusReason);
    QCOMPARE(log, QStringList{"selected K"});
    e3->setFocus(Qt::OtherFocusReason);
    QCOMPARE(e3->text(), QString());
    type(Qt::Key_Q);
    QCOMPARE(e3->text(), QStringLiteral("q"));
}

// postKeyDown queues the key, so nothing is logged until events are processed. It then runs all
// four stages as a typed Escape would, without changing the text.
void TestFormEvents::postedKeyRunsTheKeyHandlers() {
    logFormKeys();
    logKeys(e1, QStringLiteral("e1"));
    e1->setText(QStringLiteral("x"));
    ev->postKeyDown(Qt::Key_Escape);
    QVERIFY(log.isEmpty()); // queued, as a posted key is
    QTRY_COMPARE(log, (QStringList{"form 16777216", "e1 16777216", "form #27", "e1 #27"}));
    QCOMPARE(e1->text(), QStringLiteral("x"));
    // With no control focused the form itself receives it.
    log.clear();
    // With no control focused, only the form's handlers run.
    e1->clearFocus();
    ev->postKeyDown(Qt::Key_Escape);
    QTRY_COMPARE(log, (QStringList{"form 16777216", "form #27"}));
}

// A list that forwards typing: a printable key moves the focus to the box
// (its move's handlers first) and runs every key handler once, as typed
// there; other keys, and the keys of an editor inside the list, stay.
void TestFormEvents::typingForwardedToItsBox_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("inEditor");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("boxText");
    // The entry into e2 is logged before any key stage. e2 receives the character, so "x" becomes
    // "xa".
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << false
                            << QStringList{"enter e2", "form 65", "e2 65", "form #97", "e2 #97"}
                            << "e2"
                            << "xa";
    QTest::newRow("shifted") << int(Qt::Key_Slash) << int(Qt::ShiftModifier) << false
                             << QStringList{"enter e2", "form 47S", "e2 47S", "form #47", "e2 #47"}
                             << "e2"
                             << "x/";
    // Keys that type nothing, Enter, Ctrl and Alt combinations stay on the list and run the list's
    // handlers.
    QTest::newRow("arrow") << int(Qt::Key_Down) << 0 << false
                           << QStringList{"form 16777237", "list 16777237"} << "list"
                           << "x";
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << false
                           << QStringList{"form 16777220", "list 16777220", "form #13", "list #13"}
                           << "list"
                           << "x";
    QTest::newRow("ctrl letter") << int(Qt::Key_U) << int(Qt::ControlModifier) << false
                                 << QStringList{"form 85C", "list 85C", "form #21", "list #21"}
                                 << "list"
                                 << "x";
    QTest::newRow("alt letter") << int(Qt::Key_W) << int(Qt::AltModifier) << false
                                << QStringList{"form 87A", "list 87A"} << "list"
                                << "x";
    // Keys typed in an editor inside the list are not forwarded. The form handlers still run and
    // the editor takes the 'a'.
    QTest::newRow("editor in the list")
        << int(Qt::Key_A) << 0 << true << QStringList{"form 65", "form #97"} << "editor"
        << "x";
}

// The list gets strong focus so it can hold the focus itself. Object names let the test read where
// the focus ended.
void TestFormEvents::typingForwardedToItsBox() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, inEditor);
    QFETCH(QStringList, expected);
    QFETCH(QString, focus);
    QFETCH(QString, boxText);
    auto *list = new QFrame(form_.get());
    list->setObjectName(QStringLiteral("list"));
    list->setFocusPolicy(Qt::StrongFocus);
    auto *editor = new QLineEdit(list);
    editor->setObjectName(QStringLiteral("editor"));
    e2->setObjectName(QStringLiteral("e2"));
    form_->layout()->addWidget(list);
    list->show();
    ev->forwardTyping(list, e2);
    e2->setText(QStringLiteral("x"));
    (inEditor ? static_cast<QWidget *>(editor) : list)->setFocus(Qt::OtherFocusReason);
    // Handlers are registered and the log cleared only after the starting focus is set, so that
    // setup move does not count.
    logFormKeys();
    logKeys(list, QStringLiteral("list"));
    logKeys(e2, QStringLiteral("e2"));
    logFocus();
    log.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(log, expected);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(e2->text(), boxText);
    QCOMPARE(editor->text(), inEditor ? QStringLiteral("a") : QString());
}

// QTEST_MAIN creates the application and runs each private slot between init() and cleanup().
QTEST_MAIN(TestFormEvents)
#include "test_formevents.moc"
