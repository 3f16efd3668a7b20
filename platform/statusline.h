#pragma once
// Status lines that show a path or URL too long for them.
class QLabel;
class QString;

// From now on the label draws a text wider than its box without the
// middle of its path, where a status line can best spare it: the words
// before the path ("Could not load: ") and the file's own name stay whole;
// the folders go first, whole and in their place an ellipsis, from the one
// after the path's root ("/home/", "C:\", "http://host/") towards the file,
// then the root; a reason in parentheses after the path follows as far as
// it fits. The label carries the whole text as its tooltip; its text()
// stays the whole text.
void ElideInMiddle(QLabel* label);

// What such a label draws for its text in its box now.
QString StatusLineShown(const QLabel* label);
