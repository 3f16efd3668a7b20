/*
 * Collects a play text through Append, then WrapInto adds its lines of at most width characters to
 * a list.
 */
#include "pages/textwrapper.h"

TTextWrapper::TTextWrapper(int width) : width(width) {}

TTextWrapper::~TTextWrapper() = default;

void TTextWrapper::Append(const char* more)
{
    if (more)
        text += more;
}

void TTextWrapper::WrapInto(KepList& lines) const
{
    // Each piece is a span inside text with no terminator of its own, so it becomes a string
    // before being added.
    ForEachWrappedLine(text, width,
                       [&lines](const char* piece, size_t n) { KepListAddString(lines, std::string(piece, n).c_str()); });
}
