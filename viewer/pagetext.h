#pragma once
// Building the viewer's page lines: printf formats into Windows-1252 bytes,
// the period labels, and the one place where those bytes become a QString.
#include <string>

#include <QString>

class QLabel;
class QListWidget;

// Period labels by period number 0 to 9.
extern const char* const PeriodNames[10];

// The label of a period: its PeriodNames entry, or, for a number outside the
// table, the number itself in decimal, so a stray period in a file shows as
// what it is and nothing is read outside the table.
std::string PeriodLabel(int prd);

// printf into a byte string, never cut.
std::string Sprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void AppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Appends what "%<width>i" (or "%-<width>i" when left) gives for the value,
// without reading a format: the statistics tables append thousands of them.
void AppendInt(std::string& out, long value, int width, bool left = false);
// Appends what "%-<width>s" gives for the text, or "%-<width>.<width>s"
// when cut, without reading a format.
void AppendLeft(std::string& out, const char* text, size_t width, bool cut = false);

// Windows-1252 bytes (up to the first zero byte) to the text a widget shows.
// A carriage return becomes a line feed: the pages break label lines with CR,
// Qt labels break them at LF.
QString decodeForDisplay(const char* bytes);
QString decodeForDisplay(const std::string& bytes);

// Shows a page text in a label; a label the layout marks "autoSize" then
// takes the size of its text, as the stacked labels of the pages need.
void SetLabelText(QLabel* label, const std::string& bytes);
void AddLine(QListWidget* list, const std::string& bytes);

// A team name as the tables show it: filled up with periods to 20
// characters and cut there.
std::string DottedName(int team);
