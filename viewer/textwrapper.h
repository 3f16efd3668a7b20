#pragma once
// Breaks one play text into lines of at most `width` characters for the
// play-by-play list. Made for one text, used once and thrown away.
#include <cstddef>
#include <functional>
#include <string>

#include "game/keplist.h"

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
    // The same lines, each handed over as a piece of `text` (start and
    // length) without a copy.
    void ForEachLine(const std::function<void(const char*, size_t)>& line) const;

    int width;
    std::string text;
};
