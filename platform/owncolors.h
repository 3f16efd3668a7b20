#pragma once
// Colours a window paints of its own. The desktop's text colour is made for
// the desktop's ground (a dark theme's is light grey): over a ground of the
// window's own, a text keeps the colour its layout names, or is black.
#include <QColor>

class QWidget;

// Paints the widget's ground: the rows of a list or text box, the face of
// any other widget. Where the widget's own palette names no text colour, its
// text, and that of the children that name none either, turns black.
void SetGroundColor(QWidget* w, const QColor& ground);

// The colour of the widget's text over that ground.
void SetTextColor(QWidget* w, const QColor& text);
