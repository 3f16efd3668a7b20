#pragma once
// Breaks a play text into lines of at most `width` characters for the
// play-by-play list: the wrapper object holds one text, used once and thrown
// away; the page itself wraps a text where it lies.
#include <cstddef>
#include <string>
#include <string_view>

#include "game/keplist.h"

// The lines a wrapper of the width gives for the text, each handed to
// line(start, length) as a piece of the text itself: the pieces between
// the last blanks of each window of width characters, without the blanks
// and control characters at their ends. A text that fits is one piece; an
// empty or blank one is one empty piece.
template <typename Line>
void ForEachWrappedLine(std::string_view text, int width, Line&& line)
{
    // Blanks and control characters both count as white space at the ends
    // of a piece; bytes above 127 are letters of the code page.
    const auto isSpaceOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto trimmedPiece = [&](size_t from, size_t to) {
        while (from < to && isSpaceOrControl(text[from]))
            ++from;
        while (to > from && isSpaceOrControl(text[to - 1]))
            --to;
        line(text.data() + from, to - from);
    };
    // A width below 1 could never advance; one character a line is the
    // narrowest sound reading.
    const size_t w = width < 1 ? 1 : static_cast<size_t>(width);
    size_t n = text.size();
    while (n > 0 && isSpaceOrControl(text[n - 1]))
        --n;

    size_t start = 0;
    for (;;) {
        if (start + w >= n) {
            trimmedPiece(start, n);
            return;
        }
        // The search begins just after a full window, so a piece of exactly
        // w characters followed by a blank stays whole.
        size_t pos = start + w;
        while (text[pos] != ' ' && pos > start)
            --pos;
        if (pos <= start)
            pos = start + w;
        trimmedPiece(start, pos);
        start = pos;
    }
}

class TTextWrapper {
public:
    explicit TTextWrapper(int width);
    ~TTextWrapper();
    TTextWrapper(const TTextWrapper&) = delete;
    TTextWrapper& operator=(const TTextWrapper&) = delete;

    void Append(const char* more);
    // Adds the lines to `lines` as owned zero-terminated copies; always at
    // least one line, empty for an empty or blank text.
    void WrapInto(KepList& lines) const;

    int width;
    std::string text;
};
