#pragma once
// How the game, season and career files write their values. None of these
// ever fails: a malformed value fills what it can, the rest reads as 0.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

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

// NameIs for a name of n bytes at p and a name known when compiled, a few
// bytes at a time: the readers compare every attribute with their names.
// Two words of k bytes that overlap cover the n; a letter's byte with the
// 0x20 bit set is its lower-case letter, and only an upper-case letter's
// byte becomes one that way, so each letter of lower matches either case
// and every other byte only itself.
template <size_t n>
[[gnu::always_inline]] inline bool NameIsFolded(const char* p, const char* lower)
{
    constexpr size_t k = n >= 8 ? 8 : n >= 4 ? 4 : 2;
    using Word = std::conditional_t<k == 8, uint64_t, std::conditional_t<k == 4, uint32_t, uint16_t>>;
    Word nameHead, nameTail, head, tail, headCase = 0, tailCase = 0;
    std::memcpy(&nameHead, p, k);
    std::memcpy(&nameTail, p + n - k, k);
    std::memcpy(&head, lower, k);
    std::memcpy(&tail, lower + n - k, k);
    for (size_t i = 0; i < k; ++i) {
        const char h = lower[i], t = lower[n - k + i];
        // An upper-case letter in lower matches no name at all.
        if ((h >= 'A' && h <= 'Z') || (t >= 'A' && t <= 'Z')) return false;
        if (h >= 'a' && h <= 'z') headCase |= static_cast<Word>(Word{0x20} << (8 * i));
        if (t >= 'a' && t <= 'z') tailCase |= static_cast<Word>(Word{0x20} << (8 * i));
    }
    return (nameHead | headCase) == head && (nameTail | tailCase) == tail;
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
