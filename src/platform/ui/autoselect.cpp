#include "platform/ui/autoselect.h"

#include "platform/ui/formevents.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace platform {

namespace {

const char *const kProperty = "quillAutoSelect";

// Boxes outside a window with a FormEvents router select here. Inside such a
// window the router selects, so that the selection comes before the box's
// entry handler runs (as the handlers expect) and not after it.
class AutoSelectFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override {
        if (ev->type() == QEvent::FocusIn) {
            auto *edit = qobject_cast<QLineEdit *>(obj);
            if (edit && !FormEvents::routes(edit->window()))
                selectOnFocus(edit, static_cast<QFocusEvent *>(ev)->reason());
        }
        return false;
    }
};

AutoSelectFilter *filter() {
    static QPointer<AutoSelectFilter> f;
    if (!f)
        f = new AutoSelectFilter(QCoreApplication::instance());
    return f;
}

} // namespace

bool selectOnFocus(QWidget *w, Qt::FocusReason reason) {
    auto *edit = qobject_cast<QLineEdit *>(w);
    if (!edit || !autoSelectOnFocus(edit))
        return false;
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::OtherFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::ShortcutFocusReason:
        edit->selectAll();
        return true;
    default:
        return false;
    }
}

void setAutoSelectOnFocus(QLineEdit *edit, bool on) {
    if (!edit)
        return;
    if (!edit->property(kProperty).isValid())
        edit->installEventFilter(filter());
    edit->setProperty(kProperty, on);
}

bool autoSelectOnFocus(const QLineEdit *edit) {
    return edit && edit->property(kProperty).toBool();
}

} // namespace platform
