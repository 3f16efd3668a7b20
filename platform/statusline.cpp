#include "platform/statusline.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace {

class MiddleElider : public QObject {
public:
    explicit MiddleElider(QLabel* label) : QObject(label), label_(label) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != label_ || e->type() != QEvent::Paint) return false;
        const QRect box = label_->contentsRect();
        const QString text = label_->text();
        const QString shown = label_->fontMetrics().elidedText(text, Qt::ElideMiddle, box.width());
        // Set while painting, as the label tells no one of a new text.
        const QString tip = shown == text ? QString() : text;
        if (label_->toolTip() != tip) label_->setToolTip(tip);
        if (shown == text) return false;
        QPainter painter(label_);
        label_->style()->drawItemText(&painter, box, int(label_->alignment()), label_->palette(),
                                      label_->isEnabled(), shown, label_->foregroundRole());
        return true;
    }

private:
    QLabel* label_;
};

}  // namespace

void ElideInMiddle(QLabel* label)
{
    label->installEventFilter(new MiddleElider(label));
}
