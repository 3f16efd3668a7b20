#include "viewer/textwrapper.h"

namespace {

// Blanks and control characters both count as white space at the ends of a
// piece; bytes above 127 are letters of the code page, never white space.
bool IsSpaceOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Hands over the piece from..to without the white space at its ends.
void TrimmedPiece(const std::string& s, size_t from, size_t to,
                  const std::function<void(const char*, size_t)>& line)
{
    while (from < to && IsSpaceOrControl(s[from]))
        ++from;
    while (to > from && IsSpaceOrControl(s[to - 1]))
        --to;
    line(s.data() + from, to - from);
}

}  // namespace

TTextWrapper::TTextWrapper(int width) : width(width) {}

TTextWrapper::~TTextWrapper() = default;

void TTextWrapper::Append(const char* more)
{
    if (more)
        text += more;
}

void TTextWrapper::WrapInto(KepList& lines) const
{
    ForEachLine([&lines](const char* piece, size_t n) { KepListAddString(lines, std::string(piece, n).c_str()); });
}

void TTextWrapper::ForEachLine(const std::function<void(const char*, size_t)>& line) const
{
    // A width below 1 could never advance; one character a line is the
    // narrowest sound reading.
    const size_t w = width < 1 ? 1 : static_cast<size_t>(width);
    size_t n = text.size();
    while (n > 0 && IsSpaceOrControl(text[n - 1]))
        --n;

    size_t start = 0;
    for (;;) {
        if (start + w >= n) {
            TrimmedPiece(text, start, n, line);
            return;
        }
        // The search begins just after a full window, so a piece of exactly
        // w characters followed by a blank stays whole.
        size_t pos = start + w;
        while (text[pos] != ' ' && pos > start)
            --pos;
        if (pos <= start)
            pos = start + w;
        TrimmedPiece(text, start, pos, line);
        start = pos;
    }
}
