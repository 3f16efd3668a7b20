/*
 * Every numeric reader here goes through ScanInt, which skips white space, takes a sign and
 * decimal digits, clamps the result into int and moves pos past what it read. ReadClock,
 * ReadIntList and ReadSavesList call it again from that position, so each decides how a following
 * separator is matched.
 */
#include "game/valueforms.h"

#include <climits>
#include <cstdint>

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one "%d" at pos; on success moves pos past it.
bool ScanInt(std::string_view s, size_t& pos, int& out)
{
    size_t p = pos;
    while (p < s.size() && IsSpace(s[p])) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p >= s.size() || !IsDigit(s[p])) return false;
    int64_t v = 0;
    // Digits past 2^32 are consumed but no longer added, so v stays within int64 and then clamps:
    // "99999999999" gives INT_MAX, and with a minus sign INT_MIN.
    for (; p < s.size() && IsDigit(s[p]); ++p)
        if (v <= INT64_C(1) << 32) v = v * 10 + (s[p] - '0');
    if (negative) v = -v;
    out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN
                                              : static_cast<int>(v);
    pos = p;
    return true;
}

}  // namespace

int ReadInt(std::string_view value)
{
    size_t pos = 0;
    int v = 0;
    return ScanInt(value, pos, v) ? v : 0;
}

void ReadClock(std::string_view value, int& minutes, int& seconds)
{
    minutes = 0;
    seconds = 0;
    size_t pos = 0;
    if (!ScanInt(value, pos, minutes)) return;
    if (pos >= value.size() || value[pos] != ':') return;
    ++pos;
    ScanInt(value, pos, seconds);
}

int ReadClockSeconds(std::string_view value)
{
    int minutes, seconds;
    ReadClock(value, minutes, seconds);
    // Unsigned math wraps rather than overflowing, so minutes of INT_MAX give a wrapped int.
    return static_cast<int>(static_cast<uint32_t>(minutes) * 60u + static_cast<uint32_t>(seconds));
}

int ReadIntList(std::string_view value, int* dst, int n)
{
    size_t pos = 0;
    int written = 0;
    while (written < n) {
        int v;
        if (!ScanInt(value, pos, v)) break;
        dst[written++] = v;
        // The comma must come right after the number: "3 ,4" gives only 3 here.
        if (pos >= value.size() || value[pos] != ',') break;
        ++pos;
    }
    return written;
}

void ReadSavesList(std::string_view value, int* dst, int room)
{
    size_t pos = 0;
    for (int item = 0;; ++item) {
        int v;
        if (!ScanInt(value, pos, v)) return;
        if (item < room) dst[item] = v;
        // Anything up to the next comma is skipped, so "3 ,4" gives 3 and 4.
        size_t comma = value.find(',', pos);
        if (comma == std::string_view::npos) return;
        pos = comma + 1;
    }
}

std::string LowerName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
