/*
 * Table-driven checks of how the game's text readers turn attribute strings into numbers, clock
 * times, fixed-size integer lists, a team flag and lower-cased names. Each table pairs an input
 * with its expected result, and every failing assertion prints the input text. The list tests fill
 * a buffer one slot longer than the count passed and seed it with -1, so they show which slots a
 * reader writes, which it leaves alone, and that it never writes past the count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "game/statreaders.h"
#include "game/valueforms.h"

// Leading spaces and tabs are skipped and a sign is accepted. Reading stops at the first
// non-digit, so "1,284" gives 1. No digits gives 0, and out-of-range values clamp to INT_MAX or
// INT_MIN rather than wrapping.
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

// Both outputs start at -1, so every row shows that the minutes and seconds are always written.
// Without leading minute digits nothing is read and both are 0. A space may follow the colon but
// not precede it. Seconds are not range-checked, so 59:75 stays as given.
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

// Reading stops at the first item that is not a number: after a space before a comma, after a
// leading comma, or at "x". Slots past that point keep their -1, and at most seven are filled.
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

// Unlike ReadIntList, extra text after a number inside an item is skipped up to the next comma, so
// "3 4,5" gives 3,5. An empty item such as ",," ends the list.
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

// Only the exact single upper-case "H" counts as 1. LowerName folds ASCII letters only, so the
// byte 0xC9 passes through unchanged.
TEST(ValueForms, TeamLettersAndNames)
{
    EXPECT_EQ(TeamLetter("H"), 1);
    EXPECT_EQ(TeamLetter("h"), 0);
    EXPECT_EQ(TeamLetter("Home"), 0);
    EXPECT_EQ(TeamLetter(""), 0);
    EXPECT_EQ(LowerName("GoalieChange"), "goaliechange");
    EXPECT_EQ(LowerName("A_B\xC9"), "a_b\xC9");
}
