/*
 * Checks MessageBoxes, guarded and onClicked. In test mode, every box is recorded in shown() with
 * its icon, caption, text, buttons, modality and answer. A box is answered from the queue filled
 * by queueAnswer, or else by default. With test mode off, real QMessageBox windows are driven from
 * inside their own modal loop, by a zero-delay timer or through realbox::showNextForReal, which
 * passes the open box to a callback. The guard tests expect an exception to become an Error box
 * and to end only the handler that threw it. init and cleanup turn test mode on and off around
 * each test.
 */
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "realbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

using platform::MessageBoxes;
using Icon = MessageBoxes::Icon;
using Buttons = MessageBoxes::Buttons;

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageBoxes::setTestMode(true); }
    void cleanup() { MessageBoxes::setTestMode(false); }
    void testModeRecordsAndAnswersFromTheQueue();
    void realBoxAnswersTheButtonPressed_data();
    void realBoxAnswersTheButtonPressed();
    void enterAnswersTheDefault_data();
    void enterAnswersTheDefault();
    void destructiveYesTakesOnlyItsAltLetter_data();
    void destructiveYesTakesOnlyItsAltLetter();
    void aRealBoxLeftOpenIsClosedByTheGuard();
    void notifyDoesNotBlock();
    void guardedShowsTheErrorAndEndsOnlyTheHandler();
    void clickHandlerRunsGuarded();
};

void TestMessages::testModeRecordsAndAnswersFromTheQueue() {
    // error records an Icon::Error box with the caption first, then the text, and a single Ok
    // button.
    MessageBoxes::error(nullptr, QStringLiteral("Недостатні дані"),
                        QStringLiteral("Невірний локатор!"));
    // Queued answers are used in order: the next question gets No, the box after it gets Cancel.
    MessageBoxes::queueAnswer(MessageBoxes::IdNo);
    MessageBoxes::queueAnswer(MessageBoxes::IdCancel);
    QCOMPARE(MessageBoxes::question(nullptr, QStringLiteral("Q"), QStringLiteral("one")),
             int(MessageBoxes::IdNo));
    QCOMPARE(MessageBoxes::show(nullptr, Icon::Warning, QStringLiteral("W"), QStringLiteral("two"),
                                Buttons::YesNoCancel),
             int(MessageBoxes::IdCancel));
    // With the queue empty, a box answers with its first button.
    QCOMPARE(MessageBoxes::question(nullptr, QStringLiteral("Q"), QStringLiteral("three")),
             int(MessageBoxes::IdYes));
    // An Icon::None box with an empty caption is still recorded; its answer is Ok, the first of
    // OkCancel.
    QCOMPARE(MessageBoxes::show(nullptr, Icon::None, QString(), QStringLiteral("four"),
                                Buttons::OkCancel),
             int(MessageBoxes::IdOk));

    // Five records, in call order: the error, then the four asking boxes.
    const auto &shown = MessageBoxes::shown();
    QCOMPARE(shown.size(), 5);
    QCOMPARE(shown[0].icon, Icon::Error);
    QCOMPARE(shown[0].caption, QStringLiteral("Недостатні дані"));
    QCOMPARE(shown[0].text, QStringLiteral("Невірний локатор!"));
    QCOMPARE(shown[0].buttons, Buttons::Ok);
    QCOMPARE(shown[1].icon, Icon::Question);
    QCOMPARE(shown[1].buttons, Buttons::YesNo);
    QCOMPARE(shown[2].icon, Icon::Warning);
    QCOMPARE(shown[4].icon, Icon::None);
    // Boxes that ask a question are recorded as modal, unlike the notify box below.
    QVERIFY(shown[4].modal);

    MessageBoxes::queueAnswer(MessageBoxes::IdNo);
    // clearShown also drops the No still in the queue, so the next question answers Yes, its first
    // button.
    MessageBoxes::clearShown();
    QVERIFY(MessageBoxes::shown().isEmpty());
    QCOMPARE(MessageBoxes::question(nullptr, QString(), QString()), int(MessageBoxes::IdYes));
}

void TestMessages::realBoxAnswersTheButtonPressed_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press"); // QMessageBox::StandardButton, 0 = close the box
    QTest::addColumn<int>("answer");
    QTest::newRow("ok") << int(Buttons::Ok) << int(QMessageBox::Ok) << int(MessageBoxes::IdOk);
    QTest::newRow("cancel") << int(Buttons::OkCancel) << int(QMessageBox::Cancel)
                            << int(MessageBoxes::IdCancel);
    QTest::newRow("no") << int(Buttons::YesNo) << int(QMessageBox::No) << int(MessageBoxes::IdNo);
    QTest::newRow("yes") << int(Buttons::YesNoCancel) << int(QMessageBox::Yes)
                         << int(MessageBoxes::IdYes);
    // Closing a box answers Cancel where it has one; an Ok-only box answers Ok.
    QTest::newRow("closed yes/no/cancel")
        << int(Buttons::YesNoCancel) << 0 << int(MessageBoxes::IdCancel);
    QTest::newRow("closed ok") << int(Buttons::Ok) << 0 << int(MessageBoxes::IdOk);
}

void TestMessages::realBoxAnswersTheButtonPressed() {
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);
    // With test mode off, show opens a real QMessageBox and blocks in its event loop until the box
    // is answered.
    MessageBoxes::setTestMode(false);
    QString seenText;
    // The zero-delay timer fires from inside the box's modal loop, when the box is the active
    // modal widget.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenText = box->text();
        // A press of 0 means rejecting the box, as its close box would.
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            box->reject();
    });
    const int got = MessageBoxes::show(nullptr, Icon::Question, QStringLiteral("Caption"),
                                       QStringLiteral("Text"), Buttons(buttons));
    QCOMPARE(got, answer);
    QCOMPARE(seenText, QStringLiteral("Text"));
}

// Enter presses the default button: "Ні" for a destructive question. The
// buttons carry the interface's own words, the destructive "Так" with its
// Alt letter marked.
void TestMessages::enterAnswersTheDefault_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("yes");
    QTest::newRow("yes/no") << int(Buttons::YesNo) << int(MessageBoxes::IdYes)
                            << QStringLiteral("Так");
    QTest::newRow("destructive yes/no")
        << int(Buttons::YesNoDefaultNo) << int(MessageBoxes::IdNo) << QStringLiteral("&Так");
}

void TestMessages::enterAnswersTheDefault() {
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QFETCH(QString, yes);
    // In test mode, the unqueued answer also follows the default button: No for YesNoDefaultNo,
    // Yes for YesNo.
    QCOMPARE(MessageBoxes::question(nullptr, QString(), QString(), Buttons(buttons)), answer);
    MessageBoxes::setTestMode(false);
    QStringList words;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Reads the Yes and No texts in that order, to compare with the yes column and "Ні".
        for (const auto b : {QMessageBox::Yes, QMessageBox::No})
            words << box->button(b)->text();
        // Return presses the default button, which decides the answer that is checked below.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(MessageBoxes::question(nullptr, QStringLiteral("Caption"), QStringLiteral("Text"),
                                    Buttons(buttons)),
             answer);
    QCOMPARE(words, (QStringList{yes, QStringLiteral("Ні")}));
}

// The destructive "Так" answers its Alt letter, typed on a Ukrainian layout
// or on the same key of a Latin one, and nothing else: the letter alone
// leaves the question open (Esc then answers "Ні").
void TestMessages::destructiveYesTakesOnlyItsAltLetter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    // Alt with the key of Т, and Alt+N on a Latin layout, both answer Yes; without Alt, the
    // question stays open.
    QTest::newRow("Alt+Т") << 0x0422 << int(Qt::AltModifier) << int(MessageBoxes::IdYes);
    QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << int(MessageBoxes::IdYes);
    QTest::newRow("т") << 0x0422 << int(Qt::NoModifier) << int(MessageBoxes::IdNo);
    QTest::newRow("Shift+Т") << 0x0422 << int(Qt::ShiftModifier) << int(MessageBoxes::IdNo);
}

void TestMessages::destructiveYesTakesOnlyItsAltLetter() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    bool openAfterKey = false;
    // The next question opens a real box, and the callback gets it once it is up.
    realbox::showNextForReal([&](QWidget *box) {
        // The text sent with the key is the lower-case letter, as typing it on a layout would
        // give.
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(key),
                            QString(QChar(key).toLower()), Qt::KeyboardModifiers(modifiers));
        // openAfterKey is true if the box is still visible after 300 ms of waiting.
        openAfterKey = !QTest::qWaitFor([box] { return !box->isVisible(); }, 300);
        if (openAfterKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QCOMPARE(
        MessageBoxes::question(nullptr, QString(), QStringLiteral("Text"), Buttons::YesNoDefaultNo),
        answer);
    // The box stayed open exactly in the cases where the answer is No.
    QCOMPARE(openAfterKey, answer == MessageBoxes::IdNo);
    // The real box is recorded in shown() too, with the answer it gave.
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QCOMPARE(MessageBoxes::shown()[0].answer, answer);
}

// A real box that the test's keys do not close is closed by the guard as by
// its close box: the test goes on instead of blocking.
void TestMessages::aRealBoxLeftOpenIsClosedByTheGuard() {
    bool up = false;
    // The callback closes nothing, so the guard closes the box as its close box would; for this
    // question that answers No.
    realbox::showNextForReal([&](QWidget *) { up = true; }, 50);
    QCOMPARE(
        MessageBoxes::question(nullptr, QString(), QStringLiteral("Text"), Buttons::YesNoDefaultNo),
        int(MessageBoxes::IdNo));
    QVERIFY(up);
    // The next box is the test mode's again: recorded, answered at once.
    QCOMPARE(
        MessageBoxes::question(nullptr, QString(), QStringLiteral("Text"), Buttons::YesNoDefaultNo),
        int(MessageBoxes::IdNo));
    // Both boxes are recorded: the real one and the one answered in test mode.
    QCOMPARE(MessageBoxes::shown().size(), 2);
}

void TestMessages::notifyDoesNotBlock() {
    // In test mode, notify is recorded as a box that is not modal.
    MessageBoxes::notify(nullptr, QStringLiteral("LPT"), QStringLiteral("port"));
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QVERIFY(!MessageBoxes::shown().first().modal);

    MessageBoxes::setTestMode(false);
    // With test mode off, notify opens a real box and returns without waiting for it.
    MessageBoxes::notify(nullptr, QStringLiteral("LPT"), QStringLiteral("shown, not waited for"));
    QMessageBox *box = nullptr;
    // The box is found among the top-level widgets by its text.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w);
            b && b->text() == QStringLiteral("shown, not waited for"))
            box = b;
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    // The QPointer turns null when the box is destroyed; QTRY_VERIFY expects closing to delete the
    // box, not only hide it.
    QPointer<QMessageBox> gone(box);
    box->close();
    QTRY_VERIFY(!gone);
}

void TestMessages::guardedShowsTheErrorAndEndsOnlyTheHandler() {
    int steps = 0;
    // guarded returns true when the handler ends without an exception, and shows nothing.
    QVERIFY(platform::guarded(nullptr, [&] { ++steps; }));
    QVERIFY(MessageBoxes::shown().isEmpty());

    // An exception makes guarded return false; the step after the throw never runs.
    QVERIFY(!platform::guarded(nullptr, [&] {
        ++steps;
        throw std::runtime_error("Cannot open file \"sum.log\".");
        ++steps;
    }));
    QCOMPARE(steps, 2); // what ran before the error stays done
    // strToInt throws on "x1"; its message is shown[1].
    QVERIFY(!platform::guarded(nullptr, [] { platform::strToInt(QStringLiteral("x1")); }));
    // An exception that is not a std::exception is still caught, and is shown with the generic
    // text in shown[2].
    QVERIFY(!platform::guarded(nullptr, [] { throw 42; }));
    // An error inside a nested handler does not reach the outer one.
    QVERIFY(platform::guarded(nullptr, [&] {
        platform::guarded(nullptr, [] { throw std::runtime_error("inner"); });
        ++steps;
    }));
    QCOMPARE(steps, 3);

    const auto &shown = MessageBoxes::shown();
    // Four boxes: the file error, the integer error, the unknown error and the inner one; the call
    // that succeeded showed none.
    QCOMPARE(shown.size(), 4);
    for (const auto &s : shown) {
        QCOMPARE(s.icon, Icon::Error);
        QCOMPARE(s.caption, QStringLiteral("Quillborovance"));
        QCOMPARE(s.buttons, Buttons::Ok);
    }
    QCOMPARE(shown[0].text, QStringLiteral("Cannot open file \"sum.log\"."));
    QCOMPARE(shown[1].text, QStringLiteral("'x1' не є цілим числом"));
    QCOMPARE(shown[2].text, QStringLiteral("Невідома помилка."));
    QCOMPARE(shown[3].text, QStringLiteral("inner"));
}

void TestMessages::clickHandlerRunsGuarded() {
    // Every click runs the handler; an error in one is shown and the next
    // click runs it again.
    MessageBoxes::clearShown();
    // The form is passed to onClicked along with the button and the handler.
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Зберегти"), &form);
    int clicks = 0;
    platform::onClicked(button, &form, [&] {
        if (++clicks == 2)
            throw std::runtime_error("disk full");
    });
    // The second of three clicks throws: all three run, and exactly one box is shown.
    for (int i = 0; i < 3; ++i)
        button->click();
    QCOMPARE(clicks, 3);
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QCOMPARE(MessageBoxes::shown().first().text, QStringLiteral("disk full"));
}

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
