#include "platform/owncolors.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Lists and text boxes draw their rows on the base colour, the rest on the
// window colour.
bool DrawsOnBase(const QWidget* w)
{
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
        qobject_cast<const QTextEdit*>(w) || qobject_cast<const QLineEdit*>(w);
}

}  // namespace

void SetGroundColor(QWidget* w, const QColor& ground)
{
    const bool base = DrawsOnBase(w);
    const QPalette::ColorRole text = base ? QPalette::Text : QPalette::WindowText;
    QPalette p = w->palette();
    p.setColor(base ? QPalette::Base : QPalette::Window, ground);
    // A palette names a role only where the widget itself set it: one that
    // the widget takes from its parent or the desktop is not named.
    if (!p.isBrushSet(QPalette::Active, text)) p.setColor(text, Qt::black);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void SetTextColor(QWidget* w, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(DrawsOnBase(w) ? QPalette::Text : QPalette::WindowText, text);
    w->setPalette(p);
}
