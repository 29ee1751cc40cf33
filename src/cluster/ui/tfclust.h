#pragma once
// The DX cluster window: a telnet terminal to a cluster node. The operator
// picks a node from "host.lst" (or types one), connects, is logged in with
// the own call, and sends typed or canned commands; everything the node
// sends is shown as plain text. Nothing received reaches the log.
//
// Main thread only. The window lives from start-up to exit; closing it by
// its frame only hides it, and an open connection stays open.

#include "cluster/session.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform {
class FormEvents;
}
namespace cluster::ui {
class TerminalView;
}

// What the window needs of the rest of the program, handed over by the main
// window when it opens the window.
struct ClusterContext {
    std::function<QString()> startDir; // StartDir, absolute
    std::function<QString()> ownCall;  // the own call as the operator typed it
};

class TFClust : public QWidget {
    Q_OBJECT
public:
    explicit TFClust(QWidget *parent = nullptr);

    // The node to connect to until the operator picks another.
    static constexpr const char *kDefaultHost = "localhost";

    void setContext(ClusterContext context);
    // Folders of the data shipped with the program; looked up from the
    // program's folder unless set (tests set their own).
    void setShippedDirs(const QStringList &dirs);
    // Reads the host list into the drop-down; done once, when the window is
    // first shown (the contest folder is known by then).
    void FormCreate();

    cluster::ClusterSession &session() { return session_; }

    // ---- controls, under the names tests find them by ----
    cluster::ui::TerminalView *RichEdit1 = nullptr; // the display
    QComboBox *ComboBox1 = nullptr;                 // host list, editable
    QLineEdit *Edit1 = nullptr;                     // hidden: host to connect to
    QLineEdit *Edit2 = nullptr;                     // hidden: port to connect to
    QLineEdit *Edit3 = nullptr;                     // command line
    QPushButton *Button1 = nullptr;                 // "CLOSE"
    QPushButton *Button2 = nullptr;                 // "CONN"
    QPushButton *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
    QPushButton *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr;
    QPushButton *BtnSent = nullptr;  // "SENT"
    QPushButton *Button10 = nullptr; // "Вихід"

    // ---- handlers ----
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ComboBox1Select(const QString &text);
    void Button1Click();
    void Button2Click();
    void CannedClick(int index); // Button3Click .. Button8Click
    void BtnSentClick();
    void Edit3KeyDown(int key);
    void Button10Click();
    void TnCnxSessionConnected();
    void TnCnxSessionClosed();
    void TnCnxDataAvailable(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void sendCommand(const QString &command);
    void updateButtons();
    QString ownCall() const;
    QString hostListFile() const;

    ClusterContext context_;
    QStringList shippedDirs_;
    bool shippedDirsSet_ = false;
    bool hostListRead_ = false;
    cluster::ClusterSession session_;
    platform::FormEvents *events_ = nullptr;
    QTimer sentPause_; // "SENT" rests briefly after each key in the command line
    QString host_;
};

extern QPointer<TFClust> FClust;
