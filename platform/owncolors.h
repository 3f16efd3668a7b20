#pragma once
// Colours a window paints of its own. The desktop's text colour is made for
// the desktop's ground (a dark theme's is light grey): over a ground of the
// window's own, a text keeps the colour its layout names, or is black.
#include <QColor>

class QWidget;

// Paints the widget's ground: the rows of a list or text box, the face of
// any other widget. The texts over it whose colour comes from nowhere turn
// black: a list's or text box's rows where it names no text colour, a
// label's (the widget itself, or one on it) where neither the label nor a
// widget between them names one. Scroll bars, buttons and the other
// controls on it keep the desktop's colours, as they keep its grounds.
void SetGroundColor(QWidget* w, const QColor& ground);

// The colour of a label's, list's or text box's text over that ground.
void SetTextColor(QWidget* w, const QColor& text);
