#pragma once
// The one place where the pages' Windows-1252 bytes become what a widget
// shows.
#include <string>

#include <QString>

#include "pages/pages.h"

class QLabel;
class QListWidget;

// Windows-1252 bytes (up to the first zero byte) to the text a widget shows.
// A carriage return becomes a line feed: the pages break label lines with CR,
// Qt labels break them at LF.
QString decodeForDisplay(const char* bytes);
QString decodeForDisplay(const std::string& bytes);

// Shows a page text in a label; a label the layout marks "autoSize" then
// takes the size of its text, as the stacked labels of the pages need.
void SetLabelText(QLabel* label, const std::string& bytes);

// Shows the lines in the list exactly as clearing it and adding them would:
// no current item, nothing selected, the list's first line (or the page's
// first line to show) at the top; a list that opens on its end ends on its
// last line whole, at whatever size the list has. A row whose text is
// unchanged is not touched; changed rows take their new text, and rows are
// removed from or added at the end, so a live rewrite that changes a few
// lines sets a few texts and repaints those rows, and a list none of whose
// lines changed is not repainted. A list whose rows are measured one by one,
// or whose row count or first row changed, is laid out and repainted whole.
// A list that drops far more rows than it keeps, tens of thousands, hands the
// memory they held back to the system.
void ShowLines(QListWidget* list, const pages::List& lines);

// Whether a list that opens on its end shows its last line whole at the size
// it has now, as it opened or as the user scrolled it back down; false for
// any other list, and for one the user scrolled up from its end.
bool ShowsItsEnd(const QListWidget* list);

// Scrolls a list that opens on its end to end on its last line whole at the
// size it has now, as the last ShowLines would have at that size; any other
// list stays as it is.
void ShowItsEnd(QListWidget* list);
