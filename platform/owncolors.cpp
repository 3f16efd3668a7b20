#include "platform/owncolors.h"

#include <QAbstractItemView>
#include <QLabel>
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

// A palette names a role only where the widget itself set it: one that the
// widget takes from its parent or the desktop is not named.
bool Names(const QWidget* w, QPalette::ColorRole role)
{
    return w->palette().isBrushSet(QPalette::Active, role);
}

void Blacken(QWidget* w, QPalette::ColorRole role)
{
    QPalette p = w->palette();
    p.setColor(role, Qt::black);
    w->setPalette(p);
}

// The labels over the ground that take their colour from nowhere: neither
// the label nor a widget between it and the ground names one. A colour set
// on the ground itself would reach its scroll bars and buttons as well, and
// those draw on grounds of the desktop's, in the desktop's colours.
void BlackenLabels(QWidget* ground)
{
    QList<QLabel*> labels = ground->findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(ground)) labels.prepend(label);
    for (QLabel* label : labels) {
        const QWidget* w = label;
        while (w != ground && !Names(w, QPalette::WindowText)) w = w->parentWidget();
        if (!Names(w, QPalette::WindowText)) Blacken(label, QPalette::WindowText);
    }
}

}  // namespace

void SetGroundColor(QWidget* w, const QColor& ground)
{
    const bool base = DrawsOnBase(w);
    QPalette p = w->palette();
    p.setColor(base ? QPalette::Base : QPalette::Window, ground);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    // A list's text colour reaches its scroll bars too, but they draw their
    // arrows in the window's text colour, which stays the desktop's.
    if (!base)
        BlackenLabels(w);
    else if (!Names(w, QPalette::Text))
        Blacken(w, QPalette::Text);
}

void SetTextColor(QWidget* w, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(DrawsOnBase(w) ? QPalette::Text : QPalette::WindowText, text);
    w->setPalette(p);
}
