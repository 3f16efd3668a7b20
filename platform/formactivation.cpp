#include "platform/formactivation.h"

#include <QApplication>
#include <QEvent>

namespace {

bool IsForm(QObject* object)
{
    if (!object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow()) return false;
    return QByteArray(object->metaObject()->className()).startsWith("Tform");
}

// An application-wide filter sees the activation before the window itself,
// so by the time the window's handler asks, Previous() already names the
// form it replaced.
class Tracker : public QObject {
public:
    QPointer<QWidget> current;
    QPointer<QWidget> previous;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && IsForm(watched)) {
            previous = current;
            current = static_cast<QWidget*>(watched);
        }
        return false;
    }
};

Tracker* tracker = nullptr;

}  // namespace

namespace FormActivation {

void Install()
{
    if (tracker) return;
    tracker = new Tracker;
    tracker->setParent(qApp);
    qApp->installEventFilter(tracker);
}

QWidget* Previous()
{
    return tracker ? tracker->previous.data() : nullptr;
}

}  // namespace FormActivation
