/*
 * Shows the program's message boxes through one process-wide state. When test mode is on, that
 * state records each box and answers it from a queue, from a one-shot answerer or from the default
 * button, instead of showing it. makeBox builds a QMessageBox from the program's icon and button
 * set. runBox runs that box modally and maps the clicked toolkit button back to the program's own
 * answer codes through buttonsOf, the one table both directions share. show picks the path, error,
 * info, warning and question wrap it with a fixed icon, and notify opens a non-modal box that
 * deletes itself on close.
 */
#include "platform/ui/messages.h"

#include "platform/ui/destructive.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>

#include <utility>

namespace platform {

namespace {

// The state every static member of MessageBoxes shares; the function-local static in state() makes
// one per process, created on first use.
struct TestState {
    bool on = false;
    QList<MessageBoxes::Shown> shown;
    QQueue<int> answers;
    MessageBoxes::Answerer answerNext; // answerNextWith()
};

TestState &state() {
    static TestState s;
    return s;
}

QMessageBox::Icon qtIcon(MessageBoxes::Icon icon) {
    switch (icon) {
    case MessageBoxes::Icon::None:
        return QMessageBox::NoIcon;
    case MessageBoxes::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxes::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxes::Icon::Error:
        return QMessageBox::Critical;
    case MessageBoxes::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// The toolkit buttons of a set in display order, each with the answer it maps to; the first entry
// is the default button of every set but YesNoDefaultNo, and firstButton reads it too.
QList<ButtonSpec> buttonsOf(MessageBoxes::Buttons b) {
    using MB = MessageBoxes;
    switch (b) {
    case MB::Buttons::Ok:
        return {{QMessageBox::Ok, MB::IdOk}};
    case MB::Buttons::OkCancel:
        return {{QMessageBox::Ok, MB::IdOk}, {QMessageBox::Cancel, MB::IdCancel}};
    case MB::Buttons::YesNo:
    case MB::Buttons::YesNoDefaultNo:
        return {{QMessageBox::Yes, MB::IdYes}, {QMessageBox::No, MB::IdNo}};
    case MB::Buttons::YesNoCancel:
        return {{QMessageBox::Yes, MB::IdYes},
                {QMessageBox::No, MB::IdNo},
                {QMessageBox::Cancel, MB::IdCancel}};
    }
    return {{QMessageBox::Ok, MB::IdOk}};
}

// Cancel is looked for before No, so YesNoCancel gives IdCancel, YesNo and YesNoDefaultNo give
// IdNo, and Ok gives IdOk.
int closedAnswer(MessageBoxes::Buttons b) {
    const auto specs = buttonsOf(b);
    for (const int wanted : {int(MessageBoxes::IdCancel), int(MessageBoxes::IdNo)})
        for (const auto &s : specs)
            if (s.answer == wanted)
                return wanted;
    return MessageBoxes::IdOk;
}

QMessageBox *makeBox(QWidget *parent, MessageBoxes::Icon icon, const QString &caption,
                     const QString &text, MessageBoxes::Buttons buttons) {
    auto *box = new QMessageBox(qtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    for (const auto &s : buttonsOf(buttons))
        box->addButton(s.button);
    // The interface's own words on the buttons.
    const std::pair<QMessageBox::StandardButton, const char16_t *> words[] = {
        {QMessageBox::Yes, u"Так"}, {QMessageBox::No, u"Ні"}, {QMessageBox::Cancel, u"Скасувати"}};
    for (const auto &[button, word] : words)
        if (QAbstractButton *b = box->button(button))
            b->setText(QString::fromUtf16(word));
    // The Yes button gets a mnemonic and goes to makeDestructive with the key given, and No is
    // made both default and escape button, so Enter and Esc answer IdNo, as defaultButton()
    // reports.
    if (buttons == MessageBoxes::Buttons::YesNoDefaultNo) {
        auto *yes = qobject_cast<QPushButton *>(box->button(QMessageBox::Yes));
        yes->setText(QStringLiteral("&Так"));
        makeDestructive(yes, Qt::Key_N); // Т sits on the N key
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setDefaultButton(buttonsOf(buttons).first().button);
    }
    return box;
}

// Shows the box modally and deletes it: the answer of the button pressed,
// or of the close box.
int runBox(QMessageBox *made, MessageBoxes::Buttons buttons) {
    QPointer<QMessageBox> box = made;
    box->exec();
    // Starts from the close answer, so a box closed by its close box, or deleted while open,
    // returns that; only a pressed button listed in the set replaces it.
    int answer = closedAnswer(buttons);
    if (box) { // else its parent went away while it was open
        const auto pressed = box->standardButton(box->clickedButton());
        for (const auto &s : buttonsOf(buttons))
            if (s.button == pressed)
                answer = s.answer;
        delete box;
    }
    return answer;
}

} // namespace

int MessageBoxes::firstButton(Buttons buttons) {
    return buttonsOf(buttons).first().answer;
}

int MessageBoxes::defaultButton(Buttons buttons) {
    return buttons == Buttons::YesNoDefaultNo ? IdNo : firstButton(buttons);
}

int MessageBoxes::show(QWidget *parent, Icon icon, const QString &caption, const QString &text,
                       Buttons buttons) {
    auto &st = state();
    if (!st.on)
        return runBox(makeBox(parent, icon, caption, text, buttons), buttons);
    // The answerer is cleared before it runs, so it answers only this box, and a box it opens
    // itself falls back to the queue.
    const Answerer answerer = std::exchange(st.answerNext, {});
    if (!answerer) {
        // With nothing queued the default button answers, as Enter would.
        const int answer = st.answers.isEmpty() ? defaultButton(buttons) : st.answers.dequeue();
        st.shown.append({icon, caption, text, buttons, true, answer});
        return answer;
    }
    // Recorded before the answerer runs, with 0 as the answer until it returns; the index is kept
    // rather than a reference, since boxes the answerer opens append to the list.
    st.shown.append({icon, caption, text, buttons, true, 0});
    const qsizetype recorded = st.shown.size() - 1;
    // Held by a QPointer because run() deletes the box through runBox; the pointer then reads null
    // and the delete below does nothing.
    QPointer<QMessageBox> box = makeBox(parent, icon, caption, text, buttons);
    const int answer = answerer(box, [box, buttons] { return runBox(box, buttons); });
    delete box; // an answerer that did not show it
    // The answerer may have called clearShown() or setTestMode(), emptying the list; the answer is
    // then returned but not recorded.
    if (recorded < st.shown.size())
        st.shown[recorded].answer = answer;
    return answer;
}

void MessageBoxes::error(QWidget *parent, const QString &caption, const QString &text) {
    show(parent, Icon::Error, caption, text, Buttons::Ok);
}

void MessageBoxes::info(QWidget *parent, const QString &caption, const QString &text) {
    show(parent, Icon::Information, caption, text, Buttons::Ok);
}

void MessageBoxes::warning(QWidget *parent, const QString &caption, const QString &text) {
    show(parent, Icon::Warning, caption, text, Buttons::Ok);
}

int MessageBoxes::question(QWidget *parent, const QString &caption, const QString &text,
                           Buttons buttons) {
    return show(parent, Icon::Question, caption, text, buttons);
}

void MessageBoxes::notify(QWidget *parent, const QString &caption, const QString &text,
                          const std::function<void(QWidget *box)> &place) {
    auto &st = state();
    if (st.on) {
        // A notice in test mode is recorded as non-modal with answer 0 and never shown.
        st.shown.append({Icon::Information, caption, text, Buttons::Ok, false});
        return;
    }
    QMessageBox *box = makeBox(parent, Icon::Information, caption, text, Buttons::Ok);
    // Nothing keeps the pointer after show(), so the box frees itself when the operator closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The operator goes on typing into the window that raised the notice.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    if (place)
        place(box);
    box->show();
}

// Either way the records, the queued answers and any pending answerer are dropped, so each test
// starts empty.
void MessageBoxes::setTestMode(bool on) {
    auto &st = state();
    st.on = on;
    st.shown.clear();
    st.answers.clear();
    st.answerNext = {};
}

bool MessageBoxes::testMode() {
    return state().on;
}

const QList<MessageBoxes::Shown> &MessageBoxes::shown() {
    return state().shown;
}

// Leaves the mode and any pending answerer as they are.
void MessageBoxes::clearShown() {
    state().shown.clear();
    state().answers.clear();
}

void MessageBoxes::queueAnswer(int answer) {
    state().answers.enqueue(answer);
}

void MessageBoxes::answerNextWith(Answerer answerer) {
    state().answerNext = std::move(answerer);
}

} // namespace platform
