#include "platform/ui/errors.h"
#include "platform/ui/messages.h"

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
    void notifyDoesNotBlock();
    void guardedShowsTheErrorAndEndsOnlyTheHandler();
    void clickHandlerRunsGuarded();
};

void TestMessages::testModeRecordsAndAnswersFromTheQueue() {
    MessageBoxes::error(nullptr, QStringLiteral("Недостатні дані"),
                        QStringLiteral("Невірний локатор!"));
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
    QCOMPARE(MessageBoxes::show(nullptr, Icon::None, QString(), QStringLiteral("four"),
                                Buttons::OkCancel),
             int(MessageBoxes::IdOk));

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
    QVERIFY(shown[4].modal);

    MessageBoxes::queueAnswer(MessageBoxes::IdNo);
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
    QTest::newRow("closed yes/no/cancel")
        << int(Buttons::YesNoCancel) << 0 << int(MessageBoxes::IdCancel);
    QTest::newRow("closed ok") << int(Buttons::Ok) << 0 << int(MessageBoxes::IdOk);
}

void TestMessages::realBoxAnswersTheButtonPressed() {
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);
    MessageBoxes::setTestMode(false);
    QString seenText;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenText = box->text();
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
// buttons carry the interface's own words.
void TestMessages::enterAnswersTheDefault_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes/no") << int(Buttons::YesNo) << int(MessageBoxes::IdYes);
    QTest::newRow("destructive yes/no") << int(Buttons::YesNoDefaultNo) << int(MessageBoxes::IdNo);
}

void TestMessages::enterAnswersTheDefault() {
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QCOMPARE(MessageBoxes::question(nullptr, QString(), QString(), Buttons(buttons)), answer);
    MessageBoxes::setTestMode(false);
    QStringList words;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (const auto b : {QMessageBox::Yes, QMessageBox::No})
            words << box->button(b)->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(MessageBoxes::question(nullptr, QStringLiteral("Caption"), QStringLiteral("Text"),
                                    Buttons(buttons)),
             answer);
    QCOMPARE(words, (QStringList{QStringLiteral("Так"), QStringLiteral("Ні")}));
}

void TestMessages::notifyDoesNotBlock() {
    MessageBoxes::notify(nullptr, QStringLiteral("LPT"), QStringLiteral("port"));
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QVERIFY(!MessageBoxes::shown().first().modal);

    MessageBoxes::setTestMode(false);
    MessageBoxes::notify(nullptr, QStringLiteral("LPT"), QStringLiteral("shown, not waited for"));
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w);
            b && b->text() == QStringLiteral("shown, not waited for"))
            box = b;
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QPointer<QMessageBox> gone(box);
    box->close();
    QTRY_VERIFY(!gone);
}

void TestMessages::guardedShowsTheErrorAndEndsOnlyTheHandler() {
    int steps = 0;
    QVERIFY(platform::guarded(nullptr, [&] { ++steps; }));
    QVERIFY(MessageBoxes::shown().isEmpty());

    QVERIFY(!platform::guarded(nullptr, [&] {
        ++steps;
        throw std::runtime_error("Cannot open file \"sum.log\".");
        ++steps;
    }));
    QCOMPARE(steps, 2); // what ran before the error stays done
    QVERIFY(!platform::guarded(nullptr, [] { platform::strToInt(QStringLiteral("x1")); }));
    QVERIFY(!platform::guarded(nullptr, [] { throw 42; }));
    // An error inside a nested handler does not reach the outer one.
    QVERIFY(platform::guarded(nullptr, [&] {
        platform::guarded(nullptr, [] { throw std::runtime_error("inner"); });
        ++steps;
    }));
    QCOMPARE(steps, 3);

    const auto &shown = MessageBoxes::shown();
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
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Зберегти"), &form);
    int clicks = 0;
    platform::onClicked(button, &form, [&] {
        if (++clicks == 2)
            throw std::runtime_error("disk full");
    });
    for (int i = 0; i < 3; ++i)
        button->click();
    QCOMPARE(clicks, 3);
    QCOMPARE(MessageBoxes::shown().size(), 1);
    QCOMPARE(MessageBoxes::shown().first().text, QStringLiteral("disk full"));
}

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
