#pragma once
// Status lines that show a path or URL too long for them.
class QLabel;

// From now on the label draws a text wider than its box with the middle
// left out ("…"), where the two ends of a path tell most, and carries the
// whole text as its tooltip; its text() stays the whole text.
void ElideInMiddle(QLabel* label);
