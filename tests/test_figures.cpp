/*
 * Tests the game's figure helpers against a shared global gameRecord: name keys built in place,
 * roster sorts by uniform and by goalie change, goalie time with seconds carried into minutes,
 * goals-against averages scaled by the loaded rules, and the three-decimal average text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/figures.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"

namespace {

// MakeNameKey works in place and returns its argument, so the name must fit the 64-byte buffer
// with its terminator.
std::string Key(const char* name)
{
    char buf[64];
    std::strcpy(buf, name);
    EXPECT_EQ(MakeNameKey(buf), buf);
    return buf;
}

// Keys come back blank-padded to 20 characters, so expected keys are padded the same way before
// comparing.
std::string Padded(const std::string& s)
{
    std::string p = s;
    p.resize(20, ' ');
    return p;
}

TEST(MakeNameKey, Table)
{
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"Pat Quorl", "QUORL,PAT"},
        {"Quorl, Pat", "QUORL,PAT"},
        {"P. Quorl", "QUORL,P"},
        {"P.Quorl", "QUORL,P"},
        {"Quorl, P.", "QUORL,P"},
        {"Pat Ann Quorl", "ANN QUORL,PAT"},
        {"Quorl, Pat Ann", "QUORL,PAT ANN"},
        {"Quorl", "QUORL"},
        {"Quorl Jr., Pat", "QUORL JR.,PAT"},
        {"", ""},
        {"                    ", ""},
        {"  Pat   Quorl  ", "PAT   QUORL"},  // a leading blank splits off an empty first name
        {"quorl,pat", "QUORL,PAT"},
        {"Quorl,", "QUORL"},
        {",Pat", ",PAT"},
        {"P.J. Quorl", "J. QUORL,P"},  // only the second character's period splits
        {"Quorl, P.J.", "QUORL,PJ"},
        {"Jo\xEBl Quorl", "QUORL,JO\xEBL"},  // only a to z change case
        {"Patricia Quorlington-Smythe", "QUORLINGTON-SMYTHE,P"},  // cut to 20
    };
    for (const Case& c : cases) EXPECT_EQ(Key(c.name), Padded(c.key)) << '"' << c.name << '"';
}

// A three-word name splits before its last word, so "Pat Ann Quorl" keys as "ANN QUORL,PAT" while
// "Quorl, Pat Ann" keys as "QUORL,PAT ANN".
TEST(MakeNameKey, SamePersonWrittenTwoWays)
{
    EXPECT_EQ(Key("Pat Quorl"), Key("Quorl, Pat"));
    EXPECT_EQ(Key("P. Quorl"), Key("Quorl, P."));
    EXPECT_NE(Key("Pat Ann Quorl"), Key("Quorl, Pat Ann"));
    EXPECT_NE(Key("Pat Quorl"), Key("Quorl, Patrick"));
}

class RosterSortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // gameRecord is global, so it is zeroed before ResetGame and again in TearDown, keeping
        // rosters from leaking between tests.
        gameRecord = GameRecord{};
        ResetGame(ResetAll);
    }
    void TearDown() override { gameRecord = GameRecord{}; }

    // Returns the slot so a test can set its figures in the same statement.
    static BoxLine& Line(int team, int index, const char* uni, const char* name)
    {
        BoxLine& line = gameRecord.rosters[team][index];
        CopyField(line.uni, uni);
        CopyField(line.name, name);
        return line;
    }
    static std::vector<std::string> Unis(int team, int n)
    {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(gameRecord.rosters[team][i].uni);
        return out;
    }
};

TEST_F(RosterSortTest, ByUniformThenTeamLineThenFreeLines)
{
    Line(0, 0, "12", "Twelve").goals = 12;
    Line(0, 1, "3", "Three").goals = 3;
    Line(0, 2, "TM", "Team");
    Line(0, 3, "7", "Seven").goals = 7;
    // A line with only a name has a blank uniform and sorts with the free lines.
    CopyField(gameRecord.rosters[0][4].name, "Named but free");
    Line(0, 10, "99", "Ninety-nine");
    Line(0, 20, "A", "Letters");
    Line(1, 0, "9", "H9");
    Line(1, 1, "1", "H1");
    // Copied before sorting, to prove the sort leaves the overflow line byte for byte.
    BoxLine overflow = gameRecord.rosterOverflow[0];

    SortRostersByUni();
    // Letters come first, then uniforms in number order (3 before 12, unlike string order), then
    // TM, then blank lines.
    EXPECT_EQ(Unis(0, 7), (std::vector<std::string>{"A", "3", "7", "12", "99", "TM", "  "}));
    // Whole lines move.
    EXPECT_STREQ(gameRecord.rosters[0][1].name, "Three");
    EXPECT_EQ(gameRecord.rosters[0][1].goals, 3);
    EXPECT_STREQ(gameRecord.rosters[0][3].name, "Twelve");
    EXPECT_EQ(gameRecord.rosters[0][3].goals, 12);
    // The six lines with uniforms fill slots 0 to 5, so every later slot is blank.
    for (int i = 6; i < RosterSize; ++i) EXPECT_TRUE(IsBlank(gameRecord.rosters[0][i].uni)) << i;
    EXPECT_EQ(Unis(1, 3), (std::vector<std::string>{"1", "9", "  "}));
    EXPECT_EQ(std::memcmp(&overflow, &gameRecord.rosterOverflow[0], sizeof overflow), 0);
}

TEST_F(RosterSortTest, UniformsFiveAndOhFiveAreEqual)
{
    BoxLine a{}, b{}, tm{}, free{};
    CopyField(a.uni, "5");
    CopyField(b.uni, "05");
    CopyField(tm.uni, "TM");
    CopyField(free.uni, "  ");
    // Uniforms compare by number, so "5" and "05" tie.
    EXPECT_EQ(CompareByUni(a, b), 0);
    EXPECT_LT(CompareByUni(a, tm), 0);
    EXPECT_LT(CompareByUni(tm, free), 0);
    EXPECT_GT(CompareByUni(free, a), 0);
}

TEST_F(RosterSortTest, GoaliesInTheOrderOfTheirFirstChange)
{
    Line(0, 0, "30", "Third").firstGoalieChange = 3;
    BoxLine& played = Line(0, 1, "1", "Unnamed goalie");
    played.goalieMinutes = 60;
    Line(0, 2, "31", "First").firstGoalieChange = 1;
    Line(0, 3, "32", "Second").firstGoalieChange = 2;

    SortRostersByGoalieOrder();
    const BoxLine* r = gameRecord.rosters[0];
    // Lines no change names come first, the played goalie among them.
    int lastUnnamed = RosterSize - 4;
    for (int i = 0; i < lastUnnamed; ++i) ASSERT_EQ(r[i].firstGoalieChange, 0) << i;
    EXPECT_STREQ(r[RosterSize - 3].name, "First");
    EXPECT_STREQ(r[RosterSize - 2].name, "Second");
    EXPECT_STREQ(r[RosterSize - 1].name, "Third");
    bool found = false;
    for (int i = 0; i <= lastUnnamed; ++i) found |= std::strcmp(r[i].name, "Unnamed goalie") == 0;
    EXPECT_TRUE(found);
}

// Seconds above 59 carry into minutes: 59 minutes and 75 seconds show as 60:15.
TEST(Figures, GoalieTime)
{
    struct Case {
        int minutes, seconds;
        int shownMinutes, shownSeconds;
    } cases[] = {
        {59, 75, 60, 15},
        {0, 0, 0, 0},
        {10, 59, 10, 59},
        {0, 120, 2, 0},
        {45, 60, 46, 0},
    };
    for (const Case& c : cases) {
        BoxLine line{};
        line.goalieMinutes = c.minutes;
        line.goalieSeconds = c.seconds;
        EXPECT_EQ(GoalieMinutes(line), c.shownMinutes) << c.minutes << ":" << c.seconds;
        EXPECT_EQ(GoalieSecondsPart(line), c.shownSeconds) << c.minutes << ":" << c.seconds;
    }
}

// The average is goals against times game seconds over seconds played; with 2 periods of 45
// minutes a game is 5400 seconds, so 3 goals in 59:75 (3615 seconds) give 3 × 5400 / 3615, and no
// time in goal gives 0.
TEST(Figures, GoalsAgainstAverageUsesTheLoadedRules)
{
    struct Case {
        int prds, minutes;  // rules of the game
        int gMin, gSec, ga;  // the goalie's line
        float average;
    } cases[] = {
        {2, 45, 59, 75, 3, 3.0f * 5400 / 3615},  // 3615 seconds played
        {2, 45, 90, 0, 4, 4.0f},
        {2, 45, 45, 0, 4, 8.0f},
        {4, 15, 60, 0, 2, 2.0f},
        {4, 15, 30, 0, 2, 4.0f},
        {2, 45, 0, 0, 5, 0.0f},  // no time in goal
        {2, 45, 0, 0, 0, 0.0f},
    };
    // The rules are saved and restored because other tests read the same global record.
    const RulesBlock saved = gameRecord.rules;
    for (const Case& c : cases) {
        gameRecord.rules.prds = c.prds;
        gameRecord.rules.minutes = c.minutes;
        BoxLine line{};
        line.goalieMinutes = c.gMin;
        line.goalieSeconds = c.gSec;
        line.goalsAgainst = c.ga;
        EXPECT_FLOAT_EQ(GoalsAgainstAverage(line), c.average)
            << c.prds << "x" << c.minutes << " " << c.gMin << ":" << c.gSec << " ga " << c.ga;
    }
    gameRecord.rules = saved;
}

TEST(Figures, PointsAndRatio)
{
    BoxLine line{};
    line.goals = 2;
    line.assists = 3;
    EXPECT_EQ(Points(line), 5);
    // A zero denominator gives 0 rather than a division by zero.
    EXPECT_EQ(Ratio(3, 0), 0.0f);
    EXPECT_EQ(Ratio(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(Ratio(1, 4), 0.25f);
    EXPECT_FLOAT_EQ(Ratio(2, 3), 2.0f / 3.0f);
}

TEST(Figures, FormatAvg)
{
    struct Case {
        float x;
        const char* text;
    } cases[] = {
        {0.5f, " .500"},
        {1.0f, "1.000"},
        {0.0f, " .000"},
        {-0.25f, " -.250"},
        {0.3333f, " .333"},
        {12.5f, "12.500"},
        {-1.5f, "-1.500"},
        {0.9996f, "1.000"},
        {-0.0001f, " -.000"},
    };
    for (const Case& c : cases) {
        char buf[32];
        EXPECT_STREQ(FormatAvg(buf, c.x), c.text) << c.x;
    }
    char buf[16];
    EXPECT_STREQ(FormatAvg(buf, Ratio(3, 0)), " .000");
    // A 4-byte buffer holds three characters and the terminator, so 1.000 is cut to 1.0.
    char tiny[4];
    EXPECT_STREQ(FormatAvg(tiny, 1.0f), "1.0");
}

}  // namespace
