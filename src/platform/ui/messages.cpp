#include "platform/ui/messages.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>

namespace platform {

namespace {

struct TestState {
    bool on = false;
    QList<MessageBoxes::Shown> shown;
    QQueue<int> answers;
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
    box->setDefaultButton(buttons == MessageBoxes::Buttons::YesNoDefaultNo
                              ? QMessageBox::No
                              : buttonsOf(buttons).first().button);
    return box;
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
    if (st.on) {
        st.shown.append({icon, caption, text, buttons, true});
        return st.answers.isEmpty() ? defaultButton(buttons) : st.answers.dequeue();
    }
    QPointer<QMessageBox> box = makeBox(parent, icon, caption, text, buttons);
    box->exec();
    int answer = closedAnswer(buttons);
    if (!box) // its parent went away while it was open
        return answer;
    const auto pressed = box->standardButton(box->clickedButton());
    for (const auto &s : buttonsOf(buttons))
        if (s.button == pressed)
            answer = s.answer;
    delete box;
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

void MessageBoxes::notify(QWidget *parent, const QString &caption, const QString &text) {
    auto &st = state();
    if (st.on) {
        st.shown.append({Icon::Information, caption, text, Buttons::Ok, false});
        return;
    }
    QMessageBox *box = makeBox(parent, Icon::Information, caption, text, Buttons::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The operator goes on typing into the window that raised the notice.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
}

void MessageBoxes::setTestMode(bool on) {
    auto &st = state();
    st.on = on;
    st.shown.clear();
    st.answers.clear();
}

bool MessageBoxes::testMode() {
    return state().on;
}

const QList<MessageBoxes::Shown> &MessageBoxes::shown() {
    return state().shown;
}

void MessageBoxes::clearShown() {
    state().shown.clear();
    state().answers.clear();
}

void MessageBoxes::queueAnswer(int answer) {
    state().answers.enqueue(answer);
}

} // namespace platform
