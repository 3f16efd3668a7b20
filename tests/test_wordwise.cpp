// The word-at-a-time reads against their byte-by-byte forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "game/valueforms.h"
#include "game/wordwise.h"

namespace {

// Attribute names are compared a few bytes at a time: for names of every
// length the readers use, each case of each letter matches, and no other
// byte in any place does, not even one whose case bit makes it look like
// the letter or digit there.
template <size_t N>
void ExpectNameMatchesAsLowerCased(const char (&lower)[N])
{
    const std::string want(lower, N - 1);
    auto same = [&](const std::string& name) { return (NameRef{name} == lower) == (LowerName(name) == want); };
    EXPECT_TRUE(NameRef{want} == lower) << want;
    for (size_t i = 0; i < want.size(); ++i) {
        for (int b = 1; b < 256; ++b) {
            std::string name = want;
            name[i] = static_cast<char>(b);
            EXPECT_TRUE(same(name)) << want << " with byte " << b << " at " << i;
        }
    }
    EXPECT_TRUE(same(want.substr(1))) << want;
    EXPECT_TRUE(same(want + "s")) << want;
}

TEST(WordWise, AttributeNamesMatchInAnyCaseOnly)
{
    ExpectNameMatchesAsLowerCased("x");
    ExpectNameMatchesAsLowerCased("vh");
    ExpectNameMatchesAsLowerCased("uni");
    ExpectNameMatchesAsLowerCased("text");
    ExpectNameMatchesAsLowerCased("clock");
    ExpectNameMatchesAsLowerCased("assist1");
    ExpectNameMatchesAsLowerCased("seasona2");
    ExpectNameMatchesAsLowerCased("todetails");
    ExpectNameMatchesAsLowerCased("goaliechange");
    ExpectNameMatchesAsLowerCased("year_2_name");
    ExpectNameMatchesAsLowerCased("sixteenletters16");
    ExpectNameMatchesAsLowerCased("seventeenletters7");
    // A name to match with an upper-case letter in it matches nothing.
    EXPECT_FALSE(NameRef{"gp"} == "gP");
    EXPECT_FALSE(NameRef{"gP"} == "gP");
}

// Every value of a file is scanned for line ends and references many bytes
// at a time: each of CR, LF and "&" is found at every place of values of
// every length around the block sizes, and nothing else is taken for one.
TEST(WordWise, LineEndsAndReferencesAreFoundAnywhereInAValue)
{
    // A buffer holding more than the value, so that a scan past its end
    // would find what lies there.
    std::string buffer(80, 'x');
    for (size_t n = 0; n <= 40; ++n) {
        for (char c : {'\r', '\n', '&', '\x0c', '\x8d', '%', '\xa6'}) {
            for (size_t at = 0; at <= n; ++at) {
                std::fill(buffer.begin(), buffer.end(), 'x');
                buffer[n] = '&';  // just past the value
                buffer[n + 1] = '\n';
                if (at < n) buffer[at] = c;
                bool lineEnd = true, reference = true;
                FindLineEndsAndReferences(std::string_view(buffer.data(), n), lineEnd, reference);
                const bool inside = at < n;
                EXPECT_EQ(lineEnd, inside && (c == '\r' || c == '\n')) << "length " << n << " at " << at << " byte " << int(c);
                EXPECT_EQ(reference, inside && c == '&') << "length " << n << " at " << at << " byte " << int(c);
            }
        }
    }
    // All three in one value, and values made of them only.
    for (size_t n = 3; n <= 40; ++n) {
        std::string value(n, 'y');
        value[0] = '\r';
        value[n / 2] = '&';
        value[n - 1] = '\n';
        bool lineEnd = false, reference = false;
        FindLineEndsAndReferences(value, lineEnd, reference);
        EXPECT_TRUE(lineEnd && reference) << n;
        FindLineEndsAndReferences(std::string(n, '&'), lineEnd, reference);
        EXPECT_TRUE(!lineEnd && reference) << n;
        FindLineEndsAndReferences(std::string(n, '\r'), lineEnd, reference);
        EXPECT_TRUE(lineEnd && !reference) << n;
    }
}

// Element names are folded whole, the names the loader knows when compiled:
// a name of any length it knows equals one of them after folding exactly
// when it equals it lower-cased.
TEST(WordWise, ElementNamesFoldToTheirLetterNamesInAnyCaseOnly)
{
    const std::string names[] = {"a", "pen", "note", "venue", "lcgame", "lineprd", "official", "linescore",
                                 "goaliechangex", "sixteenletterssx"};
    auto equal = [](const FoldedName& a, const FoldedName& b) { return a.head == b.head && a.tail == b.tail; };
    for (const std::string& want : names) {
        const FoldedName folded = FoldLetters(want.data(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            for (int b = 1; b < 256; ++b) {
                std::string name = want;
                name[i] = static_cast<char>(b);
                EXPECT_EQ(equal(FoldLetters(name.data(), name.size()), folded), LowerName(name) == want)
                    << want << " with byte " << b << " at " << i;
            }
        }
    }
    // Folded when compiled, as the loader's table is.
    constexpr FoldedName atCompile = FoldLetters("goaliechange", 12);
    const std::string upper = "GoalieChange";
    EXPECT_TRUE(equal(FoldLetters(upper.data(), upper.size()), atCompile));
}

}  // namespace
