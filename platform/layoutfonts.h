#pragma once
// What the window layouts say of fonts and list lines, made to hold here.
#include <QStyledItemDelegate>

class QWidget;

// The layouts name the fonts of the screens they were drawn for and give
// their sizes in pixels (written where Designer keeps points). Every widget
// with a font of its own gets the system's fixed-pitch family for "Lucida
// Sans Typewriter", its sans family for "MS Sans Serif" and "Arial", at
// those pixel sizes.
void UseLayoutFonts(QWidget *root);

// List lines of the list's fixed item height (its "itemHeight" property), so
// that a two-line list 28 pixels high shows both lines.
class FixedLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
