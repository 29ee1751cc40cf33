/*
 * Builds the cluster window's controls and ties them to one ClusterSession. Connecting splits the
 * chosen host-list entry into the hidden host and port fields, then opens the session. Each state
 * change then sets the caption and the buttons. Received text goes straight to the TerminalView,
 * and every command sent is either echoed there or reported as not sent. The host list is read on
 * the first show, after setContext has had a chance to supply the start folder.
 */
#include "cluster/ui/tfclust.h"

#include "cluster/commands.h"
#include "cluster/hostlist.h"
#include "cluster/ui/terminalview.h"
#include "common/qtext.h"
#include "common/shippeddata.h"
#include "platform/ui/errors.h"
#include "platform/ui/formevents.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

// A QPointer reads as null once the widget it points to is destroyed.
QPointer<TFClust> FClust;

namespace {

// Window captions; the connecting, connected and disconnected ones get host_ appended.
const QString kCaption = QStringLiteral(" DX Кластер");
const QString kConnecting = QStringLiteral(" DX Кластер:      З'єднується.... із ");
// The last letter of "З'єднанo" is a Latin o: the caption is kept letter for letter.
const QString kConnected = QStringLiteral(" DX Кластер:      З'єднанo із ");
const QString kDisconnected = QStringLiteral(" DX Кластер:      Роз'єднано - ");

// How long "SENT" rests after each key in the command line.
constexpr int kSentPauseMs = 100;

// Keeps the command line one command, whatever is pasted or set into it:
// what the operator sees is what Enter sends.
class OneCommand : public QValidator {
public:
    using QValidator::QValidator;
    // Lets cluster::oneCommand rewrite the text and move the cursor along with it, then always
    // answers Acceptable, so no typing or paste is refused, only reshaped.
    State validate(QString &input, int &pos) const override {
        qsizetype cursor = pos;
        input = cluster::oneCommand(input, &cursor);
        pos = int(cursor);
        return Acceptable;
    }
};

// Tests find controls by the objectName set here.
QPushButton *button(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The session asks for the own call through this lambda each time it needs it, so a context set
// after construction still reaches it.
TFClust::TFClust(QWidget *parent) : QWidget(parent), session_([this] { return ownCall(); }) {
    build();
    // Sets the buttons for the session's starting state, before any stateChanged arrives.
    updateButtons();
}

void TFClust::build() {
    setObjectName(QStringLiteral("FClust"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(590, 399);

    RichEdit1 = new cluster::ui::TerminalView(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setEditText(QLatin1String(kDefaultHost));

    Edit1 = new QLineEdit(QLatin1String(kDefaultHost), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Edit1 and Edit2 are never shown; ComboBox1Select fills them and Button2Click reads them.
    Edit1->hide();
    Edit2 = new QLineEdit(QString::number(cluster::kTelnetPort), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->hide();
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // The validator keeps the line to one command, and the length limit caps it at
    // cluster::kMaxCommandChars.
    Edit3->setMaxLength(cluster::kMaxCommandChars);
    Edit3->setValidator(new OneCommand(Edit3));

    Button1 = button(this, "Button1", QStringLiteral("CLOSE"));
    Button2 = button(this, "Button2", QStringLiteral("CONN"));
    // Canned button i shows the caption of kCannedCommands[i] and calls CannedClick(i), which
    // sends that entry's command.
    QPushButton **canned[] = {&Button3, &Button4, &Button5, &Button6, &Button7, &Button8};
    const char *cannedNames[] = {"Button3", "Button4", "Button5", "Button6", "Button7", "Button8"};
    auto *cannedRow = new QHBoxLayout;
    for (int i = 0; i < int(cluster::kCannedCommands.size()); ++i) {
        *canned[i] = button(this, cannedNames[i], quill::qs(cluster::kCannedCommands[i].caption));
        cannedRow->addWidget(*canned[i]);
        platform::onClicked(*canned[i], this, [this, i] { CannedClick(i); });
    }
    BtnSent = button(this, "BtnSent", QStringLiteral("SENT"));
    Button10 = button(this, "Button10", QStringLiteral("Вихід"));

    auto *top = new QHBoxLayout;
    top->addWidget(ComboBox1, 1);
    top->addWidget(Button2);
    top->addWidget(Button1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Edit3, 1);
    bottom->addWidget(BtnSent);
    bottom->addWidget(Button10);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(RichEdit1, 1);
    layout->addLayout(cannedRow);
    layout->addLayout(bottom);

    // Connects a button to a member handler through a member-function pointer, so each click goes
    // through platform::onClicked.
    const auto wire = [this](QPushButton *b, void (TFClust::*handler)()) {
        platform::onClicked(b, this, [this, handler] { (this->*handler)(); });
    };
    wire(Button1, &TFClust::Button1Click);
    wire(Button2, &TFClust::Button2Click);
    wire(BtnSent, &TFClust::BtnSentClick);
    wire(Button10, &TFClust::Button10Click);
    // Picking an entry from the list fills the hidden host and port fields at once; typed text is
    // handled later by Button2Click.
    connect(ComboBox1, &QComboBox::textActivated, this, [this](const QString &text) {
        platform::guarded(this, [this, &text] { ComboBox1Select(text); });
    });

    // Alt+C anywhere in the form moves focus to the command line, and each key in Edit3 goes to
    // Edit3KeyDown.
    events_ = new platform::FormEvents(this);
    events_->setFormKeyDown(
        [this](int key, Qt::KeyboardModifiers mods) { FormKeyDown(key, mods); });
    events_->onKeyDown(Edit3, [this](int key, Qt::KeyboardModifiers) { Edit3KeyDown(key); });

    sentPause_.setSingleShot(true);
    sentPause_.setInterval(kSentPauseMs);
    connect(&sentPause_, &QTimer::timeout, this, [this] { BtnSent->setEnabled(true); });

    // Open and Closed change the caption as well as the buttons; any other state, such as
    // Connecting, only updates the buttons.
    connect(&session_, &cluster::ClusterSession::stateChanged, this,
            [this](cluster::ClusterSession::State s) {
                platform::guarded(this, [this, s] {
                    if (s == cluster::ClusterSession::State::Open)
                        TnCnxSessionConnected();
                    else if (s == cluster::ClusterSession::State::Closed)
                        TnCnxSessionClosed();
                    else
                        updateButtons();
                });
            });
    connect(&session_, &cluster::ClusterSession::received, this, [this](const QString &text) {
        platform::guarded(this, [this, &text] { TnCnxDataAvailable(text); });
    });
    // Session notices become lines of their own in the display, after the text already queued
    // there.
    connect(&session_, &cluster::ClusterSession::failed, this, [this](const QString &reason) {
        RichEdit1->appendLine(QStringLiteral("Помилка з'єднання: ") + reason);
    });
    connect(&session_, &cluster::ClusterSession::closedByNode, this,
            [this] { RichEdit1->appendLine(QStringLiteral("Вузол закрив з'єднання.")); });
    connect(&session_, &cluster::ClusterSession::negotiationBroken, this, [this] {
        RichEdit1->appendLine(
            QStringLiteral("Вузол надіслав пошкоджене узгодження параметрів; його пропущено."));
    });
    connect(&session_, &cluster::ClusterSession::repliesDropped, this, [this] {
        RichEdit1->appendLine(QStringLiteral(
            "Вузол не приймає надісланого, тож відповіді на його запити пропускаються."));
    });
}

void TFClust::setContext(ClusterContext context) {
    context_ = std::move(context);
}

void TFClust::setShippedDirs(const QStringList &dirs) {
    shippedDirs_ = dirs;
    shippedDirsSet_ = true;
}

QString TFClust::ownCall() const {
    return context_.ownCall ? context_.ownCall() : QString();
}

// Shipped folders set by setShippedDirs take the place of the lookup from the program folder.
// Without a startDir function, an empty start folder is passed on.
QString TFClust::hostListFile() const {
    const QStringList shipped =
        shippedDirsSet_ ? shippedDirs_
                        : quill::shippedDataDirs(QCoreApplication::applicationDirPath());
    return cluster::hostListPath(context_.startDir ? context_.startDir() : QString(), shipped);
}

void TFClust::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // hostListRead_ limits the read to the first show; later shows leave the list as it is.
    if (!hostListRead_)
        platform::guarded(this, [this] { FormCreate(); });
}

void TFClust::FormCreate() {
    // The flag is set before reading, so a read that stops part way is not repeated on the next
    // show.
    hostListRead_ = true;
    const cluster::HostList list = cluster::readHostList(hostListFile());
    const QString typed = ComboBox1->currentText();
    // Clearing an editable combo also wipes its edit text. Index -1 followed by setEditText puts
    // the operator's text back instead of selecting the first entry.
    ComboBox1->clear();
    ComboBox1->addItems(list.entries);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(typed);
    // One notice, in the display; the list is just empty.
    if (!list.notice.isEmpty())
        RichEdit1->appendLine(QStringLiteral("Список вузлів порожній: ") + list.notice);
}

void TFClust::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_C && (modifiers & Qt::AltModifier))
        Edit3->setFocus(Qt::ShortcutFocusReason);
}

void TFClust::ComboBox1Select(const QString &text) {
    // The entry is split into host and port, and the port is stored as its decimal text.
    const cluster::HostPort hp = cluster::splitHostEntry(text);
    Edit1->setText(hp.host);
    Edit2->setText(QString::number(hp.port));
}

void TFClust::Button2Click() {
    // A click while connecting or open does nothing.
    if (session_.state() != cluster::ClusterSession::State::Closed)
        return;
    // A host typed into the list's box counts as much as one picked from it.
    ComboBox1Select(ComboBox1->currentText());
    host_ = Edit1->text();
    // The caption shows the attempt before open() runs, so a state change it triggers can
    // overwrite it.
    setWindowTitle(kConnecting + host_);
    session_.open(host_, cluster::portOrTelnet(Edit2->text()));
    RichEdit1->setFocus(Qt::OtherFocusReason);
}

// Sends the bye command only while open, and notes "no connection" only when already closed.
// close() runs in every state, so it also ends an attempt still in Connecting.
void TFClust::Button1Click() {
    if (session_.state() == cluster::ClusterSession::State::Open)
        sendCommand(quill::qs(cluster::kByeCommand));
    else if (session_.state() == cluster::ClusterSession::State::Closed)
        RichEdit1->appendLine(QStringLiteral("Немає з'єднання."));
    session_.close();
}

void TFClust::Button10Click() {
    // Leaving always closes the window, whatever the connection does.
    if (session_.state() == cluster::ClusterSession::State::Open)
        sendCommand(quill::qs(cluster::kByeCommand));
    session_.close();
    // Closing follows the session close in every state.
    close();
}

void TFClust::CannedClick(int index) {
    // Indexes outside kCannedCommands are ignored.
    if (index >= 0 && index < int(cluster::kCannedCommands.size()))
        sendCommand(quill::qs(cluster::kCannedCommands[index].command));
}

void TFClust::BtnSentClick() {
    // The command line keeps its text, so a command can be sent again.
    sendCommand(Edit3->text());
}

// Every key, not only Enter, disables SENT and restarts the 100 ms single-shot timer. With keys 60
// ms apart, SENT stays disabled while typing and comes back 100 ms after the last key.
void TFClust::Edit3KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        BtnSentClick();
    BtnSent->setEnabled(false);
    sentPause_.start();
}

void TFClust::sendCommand(const QString &command) {
    // send() returning false means nothing left; the command is then quoted in a notice instead of
    // being echoed.
    if (session_.send(command))
        RichEdit1->appendLine(cluster::commandEcho(command));
    else
        RichEdit1->appendLine(QStringLiteral("Немає з'єднання: \"%1\" не надіслано.").arg(command));
}

void TFClust::TnCnxSessionConnected() {
    setWindowTitle(kConnected + host_);
    updateButtons();
}

void TFClust::TnCnxSessionClosed() {
    setWindowTitle(kDisconnected + host_);
    updateButtons();
}

void TFClust::TnCnxDataAvailable(const QString &text) {
    RichEdit1->appendText(text);
}

// CONN is enabled only when closed, and the canned buttons only when open.
void TFClust::updateButtons() {
    using State = cluster::ClusterSession::State;
    const State s = session_.state();
    const bool open = s == State::Open;
    Button2->setEnabled(s == State::Closed);
    // "CLOSE" also abandons an attempt that hangs.
    Button1->setEnabled(open || s == State::Connecting);
    for (QPushButton *b : {Button3, Button4, Button5, Button6, Button7, Button8})
        b->setEnabled(open);
}
