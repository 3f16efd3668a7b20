#pragma once
// How the game, season and career files write their values. None of these
// ever fails: a malformed value fills what it can, the rest reads as 0.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "game/wordwise.h"

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits gives 0. Values past 32 bits saturate rather
// than wrap, so a corrupt file cannot turn a count negative.
int ReadInt(std::string_view value);

// "%d:%d": minutes, a colon right after them, seconds. A part that cannot be
// read stays 0, so a lone number is minutes and ":30" is nothing at all.
void ReadClock(std::string_view value, int& minutes, int& seconds);

// A "mm:ss" time read as ReadClock does, as seconds: mm * 60 + ss, in
// wrapping 32-bit arithmetic so no file value overflows.
int ReadClockSeconds(std::string_view value);

// "%d,%d,...": fills dst[0..n) number by number; each comma must follow its
// number directly, and reading stops at the first thing that does not fit.
// Returns how many entries were written.
int ReadIntList(std::string_view value, int* dst, int n);

// A saves-by-period list: an integer per comma-separated item, period 1
// first. The list ends at the first item without a number, or after the
// last item. Items past the room of dst are dropped.
void ReadSavesList(std::string_view value, int* dst, int room);

// Exactly "H" is the home team; every other value is the visitor.
inline int TeamLetter(std::string_view value) { return value == "H" ? 1 : 0; }

// Element and attribute names are compared after this (ASCII only, as the
// names are).
std::string LowerName(std::string_view name);

// True when name, lower-cased as LowerName does, is lower: the comparison
// without the lower-cased copy.
inline bool NameIs(std::string_view name, std::string_view lower)
{
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// A name as the file writes it, equal to a lower-case name in any case of
// its letters ("VH", "Vh" and "vh" are all "vh").
struct NameRef {
    std::string_view text;
    template <size_t N>
    bool operator==(const char (&lower)[N]) const
    {
        if (text.size() != N - 1) return false;
        if constexpr (N - 1 >= 2 && N - 1 <= 16) return NameIsFolded<N - 1>(text.data(), lower);
        else return NameIs(text, std::string_view(lower, N - 1));
    }
    bool operator==(std::string_view lower) const { return NameIs(text, lower); }
};

// Running sums of untrusted figures wrap instead of overflowing.
inline int AddWrap(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
