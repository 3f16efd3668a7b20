#pragma once
// What the window layouts say of fonts and list lines, made to hold here.
#include <QString>
#include <QStyledItemDelegate>

class QWidget;

// The fixed-pitch face that stands for the layouts' "Lucida Sans
// Typewriter": Liberation Mono, whose cell is the one the layouts were drawn
// for (an 11-pixel face fits a 12-pixel line, eight 13-pixel capitals fit 64
// pixels). Loaded from the run folder or the system's fonts when the font
// configuration does not know it; the system's fixed font otherwise.
QString LayoutFixedFamily();

// The face that stands for the layouts' "Arial" and "MS Sans Serif":
// Liberation Sans, drawn to Arial's widths, found as LayoutFixedFamily is;
// the system's sans otherwise.
QString LayoutSansFamily();

// The layouts name the fonts of the screens they were drawn for and give
// their sizes in pixels (written where Designer keeps points). Every widget
// with a font of its own gets LayoutFixedFamily for "Lucida Sans
// Typewriter", LayoutSansFamily for "MS Sans Serif" and "Arial" and DejaVu
// Sans, found as they are, for the symbol font "Webdings" (whose design-time
// "3" and "4" are left and right pointing triangles), each at the layout's
// pixels held as points of this screen, so that enlarging and shrinking go a
// point at a time.
void UseLayoutFonts(QWidget* root);

// The height of a list line: the list's fixed item height (its "itemHeight"
// property), so that a two-line list 28 pixels high shows both lines, or the
// row height a step of size fitted the list's rows to (its "rowHeight"
// property); but never less than the list font's ascent and descent.
int ListLineHeight(const QWidget* list);

class FixedLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
