#pragma once
// Status lines that show a path or URL too long for them.
class QLabel;
class QString;

// From now on the label draws a text wider than its box without the
// middle of its path, where a status line can best spare it: the words
// before the path ("Could not load: ") stay whole, and so does the reason in
// parentheses after it wherever the path can make room for it. The path
// gives way first: its folders, whole and in their place an ellipsis, from
// the one after the path's root ("/home/", "C:\", "http://host/") towards
// the file, then the root, then the file's name from its middle (its start
// and extension stay longest), then the whole path but an ellipsis. Only
// then does the reason: what failed before its last ": " ("Cannot write
// 7.body.htm: ") goes, or the place it ends in ("Connection refused:
// http://host/x.xml") is shortened as the path is. A reason that fits in no
// such form leaves the file's name whole where it can and shows as far as
// it fits. The label carries the whole text as its tooltip; its text()
// stays the whole text.
void ElideInMiddle(QLabel* label);

// What such a label draws for its text in its box now.
QString StatusLineShown(const QLabel* label);
