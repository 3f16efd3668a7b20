#pragma once
// Building the viewer's page lines: printf formats into Windows-1252 bytes,
// the period labels, and the one place where those bytes become a QString.
#include <cstdint>
#include <string>

#include <QString>

#include "game/gamerecord.h"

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
// Writes the decimal digits of the magnitude so that they end at end; gives
// where they start.
inline char* DigitsBefore(char* end, unsigned long magnitude)
{
    do {
        *--end = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return end;
}

inline unsigned long Magnitude(long value)
{
    return value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
}

// Writes what "%<width>i" (or "%-<width>i" when left) gives for the value
// at p and gives the end; p must have room for max(width, 20) characters.
// The statistics columns are written this way into a local buffer and go
// into their line in one piece.
inline char* PutInt(char* p, long value, int width, bool left = false)
{
    if (value >= 0 && value <= 9) {
        // Most figures of a game are one digit.
        if (!left)
            for (int pad = width - 1; pad > 0; --pad)
                *p++ = ' ';
        *p++ = static_cast<char>('0' + value);
        if (left)
            for (int pad = width - 1; pad > 0; --pad)
                *p++ = ' ';
        return p;
    }
    char digits[24];
    char* const end = digits + sizeof digits;
    char* q = DigitsBefore(end, Magnitude(value));
    if (value < 0)
        *--q = '-';
    long pad = width - (end - q);
    if (!left)
        for (; pad > 0; --pad)
            *p++ = ' ';
    while (q != end)
        *p++ = *q++;
    for (; pad > 0; --pad)
        *p++ = ' ';
    return p;
}
// Writes what "%0<width>i" gives for the value at p and gives the end; p
// must have room for max(width, 21) characters.
inline char* PutZeroPadded(char* p, long value, int width)
{
    char digits[24];
    char* const end = digits + sizeof digits;
    const char* q = DigitsBefore(end, Magnitude(value));
    // The sign counts towards the width and stands before the zeros.
    long pad = width - (end - q) - (value < 0 ? 1 : 0);
    if (value < 0)
        *p++ = '-';
    for (; pad > 0; --pad)
        *p++ = '0';
    while (q != end)
        *p++ = *q++;
    return p;
}
// Appends what "%-<width>s" gives for the text, or "%-<width>.<width>s"
// when cut, without reading a format.
void AppendLeft(std::string& out, const char* text, size_t width, bool cut = false);
// Appends what "%<width>s" gives for the text.
void AppendRight(std::string& out, const char* text, size_t width);
// Appends what "%0<width>i" gives for the value.
void AppendZeroPadded(std::string& out, long value, int width);
// Appends what "%02i:%02i" gives for a clock's minutes and seconds.
void AppendClock(std::string& out, long min, long sec);
// Appends a penalty's length and description as "%<width>i:%02i-%s" gives
// them for its minutes, the seconds left over and the description.
void AppendPenaltyLength(std::string& out, int seconds, int width, const char* desc);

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

// What FindOrAddPlayerByUni gives, for a page that looks up every goal and
// penalty: the first two characters of every roster line's uniform are kept
// side by side, so a lookup reads a few hundred bytes instead of a stride
// through the roster lines. Made at the start of a page's fill; valid while
// nothing but FindOrAddPlayerByUni changes the rosters (no sort in between).
class RosterLookup {
public:
    RosterLookup();
    BoxLine* Find(int team, const char* uni);

private:
    uint16_t keys[2][RosterSize];
};
