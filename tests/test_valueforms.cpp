#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "game/statreaders.h"
#include "game/valueforms.h"

TEST(ValueForms, Integers)
{
    struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"+3", 3},
        {"1,284", 1},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" \t9", 9},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadInt(c.text), c.value) << c.text;
}

TEST(ValueForms, Clocks)
{
    struct {
        const char* text;
        int minutes, seconds;
    } cases[] = {
        {"12:34", 12, 34},
        {"5", 5, 0},
        {"", 0, 0},
        {":30", 0, 0},
        {"7: 08", 7, 8},
        {" 3:4x", 3, 4},
        {"3 :4", 3, 0},
        {"59:75", 59, 75},
        {"x:1", 0, 0},
    };
    for (const auto& c : cases) {
        int m = -1, s = -1;
        ReadClock(c.text, m, s);
        EXPECT_EQ(m, c.minutes) << c.text;
        EXPECT_EQ(s, c.seconds) << c.text;
    }
}

TEST(ValueForms, ListsOfSeven)
{
    struct {
        const char* text;
        std::vector<int> values;
    } cases[] = {
        {"1,2,3", {1, 2, 3, -1, -1, -1, -1}},
        {"1, 2,3", {1, 2, 3, -1, -1, -1, -1}},
        {"1 ,2", {1, -1, -1, -1, -1, -1, -1}},
        {"1,2,3,4,5,6,7,8,9", {1, 2, 3, 4, 5, 6, 7}},
        {",5", {-1, -1, -1, -1, -1, -1, -1}},
        {"4,x,6", {4, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        int dst[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        ReadIntList(c.text, dst, 7);
        EXPECT_EQ(std::vector<int>(dst, dst + 7), c.values) << c.text;
        EXPECT_EQ(dst[7], -1) << c.text;  // never past the seven
    }
}

TEST(ValueForms, SavesLists)
{
    struct {
        const char* text;
        std::vector<int> values;
    } cases[] = {
        {"3,4,5", {3, 4, 5, -1}},
        {"3,,5", {3, -1, -1, -1}},
        {"3,4,", {3, 4, -1, -1}},
        {"", {-1, -1, -1, -1}},
        {"3 4,5", {3, 5, -1, -1}},
        {" -2 , 6", {-2, 6, -1, -1}},
        {"1,2,3,4,5,6", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        int dst[5] = {-1, -1, -1, -1, -1};
        ReadSavesList(c.text, dst, 4);
        EXPECT_EQ(std::vector<int>(dst, dst + 4), c.values) << c.text;
        EXPECT_EQ(dst[4], -1) << c.text;
    }
}

TEST(ValueForms, TeamLettersAndNames)
{
    EXPECT_EQ(TeamLetter("H"), 1);
    EXPECT_EQ(TeamLetter("h"), 0);
    EXPECT_EQ(TeamLetter("Home"), 0);
    EXPECT_EQ(TeamLetter(""), 0);
    EXPECT_EQ(LowerName("GoalieChange"), "goaliechange");
    EXPECT_EQ(LowerName("A_B\xC9"), "a_b\xC9");
}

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

TEST(ValueForms, AttributeNamesMatchInAnyCaseOnly)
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
TEST(ValueForms, LineEndsAndReferencesAreFoundAnywhereInAValue)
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
