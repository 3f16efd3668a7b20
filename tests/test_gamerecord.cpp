/*
 * Checks how the shared gameRecord and the defaultPeriods and defaultMinutes globals behave under
 * ResetGame, rules files, roster lookups and the BoxLine counter layout. The fixture puts back the
 * same start state before and after each test, because every test changes these globals.
 * WriteRules writes a "$RULES" file, and ResetGame picks it up during the same test. Roster tests
 * call FindOrAddPlayerByUni and FindPlayerByName, then compare the returned pointers with
 * addresses inside gameRecord.rosters, so both which line is chosen and its position are checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"

namespace fs = std::filesystem;

namespace {

// Every test starts from a zero record and the start-up defaults, inside a
// fresh temporary folder, since the rules file is read from the current
// directory.
class GameRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The serial counter, process id and steady-clock ticks together give each test its own
        // folder name, both within one run and across test processes started at the same time.
        static std::atomic<int> serial{0};
        oldDir_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
            ("fenwold-gamerecord-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) +
             "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        // The working directory changes only after the folder exists, so a "$RULES" file from
        // another test or from the real program folder is never seen.
        fs::current_path(dir_);
        // defaultPeriods and defaultMinutes are put back by hand, since a test with a rules file
        // changes them and they outlive that test.
        gameRecord = GameRecord{};
        defaultPeriods = 2;
        defaultMinutes = 45;
    }
    void TearDown() override
    {
        // The old directory is restored before the folder is removed, so the process is not left
        // inside a deleted directory.
        fs::current_path(oldDir_);
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(dir_, ec);
        gameRecord = GameRecord{};
        defaultPeriods = 2;
        defaultMinutes = 45;
    }

    // Each int is written as four bytes, low byte first: 15 becomes 0F 00 00 00. A bytes value
    // smaller than the image cuts the file short. The default SIZE_MAX keeps it whole.
    static void WriteRules(const std::vector<int>& ints, size_t bytes = SIZE_MAX)
    {
        std::string image;
        for (int v : ints)
            for (int b = 0; b < 4; ++b) image.push_back(static_cast<char>((static_cast<unsigned>(v) >> (8 * b)) & 0xFF));
        if (bytes < image.size()) image.resize(bytes);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before ResetGame reads it.
        std::ofstream("$RULES", std::ios::binary) << image;
    }

    fs::path oldDir_, dir_;
};

std::string Str(const char* s) { return s; }

// Counts lines whose uniform is blank, which is how FindOrAddPlayerByUni tells a free line. After
// ResetAll each team has 75.
int FreeLines(int team)
{
    int n = 0;
    for (const BoxLine& line : gameRecord.rosters[team]) n += IsBlank(line.uni) ? 1 : 0;
    return n;
}

TEST_F(GameRecordTest, FullResetGivesAFreshGame)
{
    // Every byte is first made 0x5A, so any field that ResetAll does not write still holds it and
    // fails the zero checks below. showFlags and rosterOverflow[1] are recorded to show that
    // ResetAll leaves them as they were.
    std::memset(&gameRecord, 0x5A, sizeof gameRecord);
    gameRecord.showFlags = ShowFlags{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const BoxLine overflowBefore = gameRecord.rosterOverflow[1];

    ResetGame(ResetAll);
    const GameRecord& g = gameRecord;

    EXPECT_EQ(g.teams[0].vh, 'V');
    EXPECT_EQ(g.teams[1].vh, 'H');
    EXPECT_EQ(Str(g.teams[0].id), "VIS     ");
    EXPECT_EQ(Str(g.teams[1].id), "HOME    ");
    EXPECT_EQ(Str(g.teams[0].name), "Visitor             ");
    EXPECT_EQ(Str(g.teams[1].name), "Home                ");
    EXPECT_EQ(Str(TeamId(1)), "HOME    ");
    EXPECT_EQ(Str(TeamName(0)), "Visitor             ");
    EXPECT_EQ(g.currentPeriod, 1);
    EXPECT_EQ(g.clockPeriod, 1);
    EXPECT_EQ(g.clockMinutes, 45);
    EXPECT_EQ(g.clockSeconds, 0);
    EXPECT_EQ(g.goalieChangeCount + g.scoreCount + g.penaltyCount + g.attendance + g.gameFlags, 0);

    EXPECT_TRUE(IsAllZero(g.teamRecords, sizeof g.teamRecords));
    EXPECT_TRUE(IsAllZero(g.gameDate, sizeof g.gameDate));
    EXPECT_TRUE(IsAllZero(g.location, sizeof g.location));
    EXPECT_TRUE(IsAllZero(g.startTime, sizeof g.startTime));
    EXPECT_TRUE(IsAllZero(g.endTime, sizeof g.endTime));
    EXPECT_TRUE(IsAllZero(g.officials, sizeof g.officials));
    EXPECT_TRUE(IsAllZero(g.stars, sizeof g.stars));
    EXPECT_TRUE(IsAllZero(g.schedNote, sizeof g.schedNote));
    EXPECT_TRUE(IsAllZero(g.notes, sizeof g.notes));
    EXPECT_TRUE(IsAllZero(g.scores, sizeof g.scores));
    EXPECT_TRUE(IsAllZero(g.penalties, sizeof g.penalties));
    EXPECT_TRUE(IsAllZero(g.lineScores, sizeof g.lineScores));
    EXPECT_TRUE(IsAllZero(g.teamStats, sizeof g.teamStats));
    EXPECT_TRUE(IsAllZero(g.teamTotals, sizeof g.teamTotals));
    // Only the entry at index 1 gets the period length in its min. Index 0 is not checked, and
    // every entry from index 2 on must be zero.
    EXPECT_EQ(g.goalieChanges[1].min, 45);
    GoalieChangeEntry first = g.goalieChanges[1];
    first.min = 0;
    EXPECT_TRUE(IsAllZero(&first, sizeof first));
    EXPECT_TRUE(IsAllZero(g.goalieChanges + 2, sizeof g.goalieChanges - 2 * sizeof g.goalieChanges[0]));

    EXPECT_EQ(g.rules.prds, 2);
    EXPECT_EQ(g.rules.minutes, 45);
    // With no rules file, only prds and minutes, the first 8 bytes of the rules, are non-zero.
    EXPECT_TRUE(IsAllZero(&g.rules.reserved8, sizeof g.rules - 8));

    for (int team = 0; team < 2; ++team) {
        EXPECT_EQ(FreeLines(team), 75);
        for (const BoxLine& line : g.rosters[team]) {
            ASSERT_EQ(Str(line.name), std::string(20, ' '));
            ASSERT_EQ(Str(line.uni), "  ");
            ASSERT_EQ(line.gp + line.gs, 0);
            ASSERT_TRUE(IsAllZero(reinterpret_cast<const char*>(&line) + BoxLineCountersOffset,
                                  BoxLineCountersBytes));
        }
    }
    const ShowFlags expectFlags{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(std::memcmp(&g.showFlags, &expectFlags, sizeof expectFlags), 0);
    EXPECT_EQ(std::memcmp(&g.rosterOverflow[1], &overflowBefore, sizeof overflowBefore), 0);
}

TEST_F(GameRecordTest, PartialResetsTouchOnlyTheirPart)
{
    ResetGame(ResetAll);
    // p points into gameRecord.rosters and stays valid across the resets below, because ResetGame
    // changes the record in place.
    BoxLine* p = FindOrAddPlayerByUni(0, "7");
    CopyField(p->name, "Quorl");
    p->goals = 3;
    p->gp = 1;
    gameRecord.scoreCount = 2;
    CopyField(gameRecord.location, "Fenwold Field");
    gameRecord.currentPeriod = 4;

    // ResetStatistics clears counters such as goals and scoreCount, but keeps name, uniform, gp,
    // location and period.
    ResetGame(ResetStatistics);
    EXPECT_EQ(p->goals, 0);
    EXPECT_EQ(gameRecord.scoreCount, 0);
    EXPECT_EQ(Str(p->name), "Quorl");
    EXPECT_EQ(Str(p->uni), "7");
    EXPECT_EQ(p->gp, 1);
    EXPECT_EQ(Str(gameRecord.location), "Fenwold Field");
    EXPECT_EQ(gameRecord.currentPeriod, 4);

    p->goals = 2;
    // ResetRosterIdentities blanks the uniform but leaves the counters, so the goals set since the
    // last reset stay at 2.
    ResetGame(ResetRosterIdentities);
    EXPECT_EQ(p->goals, 2);
    EXPECT_EQ(Str(p->uni), "  ");

    ResetGame(ResetClock);
    EXPECT_EQ(gameRecord.currentPeriod, 1);
    EXPECT_EQ(Str(gameRecord.location), "Fenwold Field");
}

TEST_F(GameRecordTest, NoRulesFileKeepsTheDefaults)
{
    ResetGame(ResetAll);
    EXPECT_EQ(gameRecord.rules.prds, 2);
    EXPECT_EQ(gameRecord.rules.minutes, 45);
    EXPECT_EQ(defaultPeriods, 2);
    EXPECT_EQ(defaultMinutes, 45);
}

TEST_F(GameRecordTest, RulesFileSetsRulesAndDefaults)
{
    // From the expectations below: the first int is prds, the second minutes, the eighth minminor
    // and the tenth minmatch.
    WriteRules({4, 15, 0, 0, 0, 0, 0, 2, 5, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ResetGame(ResetAll);
    EXPECT_EQ(gameRecord.rules.prds, 4);
    EXPECT_EQ(gameRecord.rules.minutes, 15);
    EXPECT_EQ(gameRecord.rules.minminor, 2);
    EXPECT_EQ(gameRecord.rules.minmatch, 10);
    EXPECT_EQ(defaultPeriods, 4);
    EXPECT_EQ(defaultMinutes, 15);
    EXPECT_EQ(gameRecord.clockMinutes, 15);
    EXPECT_EQ(gameRecord.goalieChanges[1].min, 15);

    // The file's figures stay the defaults for the run, even once it is gone.
    fs::remove("$RULES");
    // prds is spoiled on purpose to show that the reset refills it from the defaults that the file
    // set earlier. minminor comes back 0, so only prds and minutes were carried over.
    gameRecord.rules.prds = 9;
    ResetGame(ResetAll);
    EXPECT_EQ(gameRecord.rules.prds, 4);
    EXPECT_EQ(gameRecord.rules.minutes, 15);
    EXPECT_EQ(gameRecord.rules.minminor, 0);
}

TEST_F(GameRecordTest, RulesFileWithClockUpStartsTheClockAtZero)
{
    // A non-zero fourth int sets clockUp. The clock and the first goalie change then start at 0,
    // while rules.minutes keeps the file's 15.
    WriteRules({4, 15, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    gameRecord.clockMinutes = 33;
    ResetGame(ResetAll);
    EXPECT_NE(gameRecord.rules.clockUp, 0);
    EXPECT_EQ(gameRecord.clockMinutes, 0);
    EXPECT_EQ(gameRecord.goalieChanges[1].min, 0);
    EXPECT_EQ(gameRecord.rules.minutes, 15);
}

TEST_F(GameRecordTest, ShortRulesFileReplacesOnlyTheBytesItHas)
{
    struct Case {
        size_t bytes;
        int defaultPrds;
        int prds, minutes;
    } cases[] = {
        {0, 2, 2, 45},
        {4, 2, 3, 45},
        // The low byte of the minutes from the file, the rest of that int
        // from the default 45 (whose higher bytes are 0).
        {5, 2, 3, 20},
        // Half of the periods from the file: 03 00 over 02 00 01 00.
        {2, 0x10002, 0x10003, 45},
    };
    // Each case sets the defaults again, because the case before it has just overwritten them from
    // its file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        defaultPeriods = c.defaultPrds;
        defaultMinutes = 45;
        WriteRules({3, 20}, c.bytes);
        ResetGame(ResetAll);
        EXPECT_EQ(gameRecord.rules.prds, c.prds);
        EXPECT_EQ(gameRecord.rules.minutes, c.minutes);
        EXPECT_EQ(defaultPeriods, c.prds);
        EXPECT_EQ(defaultMinutes, c.minutes);
        // clockUp stays 0, since the file never holds more than two ints.
        EXPECT_EQ(gameRecord.rules.clockUp, 0);
    }
}

TEST_F(GameRecordTest, MakeProgramPathNamesTheCurrentDirectory)
{
    char buf[32];
    // The name is joined onto the current directory, ".". A 5-byte buffer holds four characters
    // and the terminator, so "./$RULES" is cut to "./$R".
    EXPECT_EQ(Str(MakeProgramPath(buf, "$RULES")), "./$RULES");
    char tiny[5];
    EXPECT_EQ(Str(MakeProgramPath(tiny, "$RULES")), "./$R");
}

TEST_F(GameRecordTest, FindOrAddPlayerByUniTakesFreeLinesAndMatchesTwoCharacters)
{
    ResetGame(ResetAll);
    BoxLine* const roster = gameRecord.rosters[0];

    // An unknown uniform takes the first free line, in roster order.
    BoxLine* five = FindOrAddPlayerByUni(0, "5");
    EXPECT_EQ(five, &roster[0]);
    EXPECT_EQ(Str(five->uni), "5");
    BoxLine* fiftyFive = FindOrAddPlayerByUni(0, "55");
    EXPECT_EQ(fiftyFive, &roster[1]);
    EXPECT_EQ(FindOrAddPlayerByUni(0, "5"), five);

    // Only the first two characters count, and they are what a line takes.
    BoxLine* twelve = FindOrAddPlayerByUni(0, "123");
    EXPECT_EQ(twelve, &roster[2]);
    EXPECT_EQ(Str(twelve->uni), "12");
    EXPECT_EQ(FindOrAddPlayerByUni(0, "12"), twelve);
    EXPECT_EQ(FindOrAddPlayerByUni(0, "129"), twelve);
    // Three of the 75 lines are taken (5, 55 and 12), leaving 72.
    EXPECT_EQ(FreeLines(0), 72);

    // The home roster is its own.
    EXPECT_EQ(FindOrAddPlayerByUni(1, "5"), &gameRecord.rosters[1][0]);

    // A named line with a blank uniform is still free.
    CopyField(roster[3].name, "Quorl");
    roster[3].goals = 2;
    // The uniform alone decides whether a line is free, so "9" takes roster[3] and keeps the name
    // and goals already there.
    BoxLine* nine = FindOrAddPlayerByUni(0, "9");
    EXPECT_EQ(nine, &roster[3]);
    EXPECT_EQ(Str(nine->name), "Quorl");
}

TEST_F(GameRecordTest, EmptyUniformLeavesTheFreeLineFree)
{
    ResetGame(ResetAll);
    FindOrAddPlayerByUni(0, "4");
    // An empty uniform returns the first free line without writing to it, so the same line comes
    // back each time and the free count stays 74.
    BoxLine* a = FindOrAddPlayerByUni(0, "");
    EXPECT_EQ(a, &gameRecord.rosters[0][1]);
    EXPECT_TRUE(IsBlank(a->uni));
    EXPECT_EQ(FindOrAddPlayerByUni(0, ""), a);
    EXPECT_EQ(FindOrAddPlayerByUni(0, nullptr), a);
    EXPECT_EQ(FreeLines(0), 74);
}

TEST_F(GameRecordTest, FullRosterFallsToTheTeamLineThenToTheOverflowLine)
{
    ResetGame(ResetAll);
    for (int i = 0; i < RosterSize; ++i) {
        // i / 10 picks a letter and i % 10 a digit, so the 75 lines get the distinct uniforms A0
        // through G4.
        char uni[3] = {static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10), 0};
        ASSERT_EQ(FindOrAddPlayerByUni(1, uni), &gameRecord.rosters[1][i]);
    }
    EXPECT_EQ(FreeLines(1), 0);
    BoxLine* overflow = &gameRecord.rosterOverflow[1];
    // On a full roster, a uniform not found gives the overflow line. "TM" does too while no line
    // carries it. Neither call writes into the overflow line.
    EXPECT_EQ(FindOrAddPlayerByUni(1, "99"), overflow);
    EXPECT_EQ(FindOrAddPlayerByUni(1, "TM"), overflow);
    EXPECT_EQ(FindOrAddPlayerByUni(1, ""), overflow);
    EXPECT_EQ(Str(overflow->uni), "");
    EXPECT_EQ(Str(overflow->name), "");

    CopyField(gameRecord.rosters[1][40].uni, "TM");
    // Once a line has the uniform "TM", an unknown uniform falls to that team line instead of the
    // overflow line.
    EXPECT_EQ(FindOrAddPlayerByUni(1, "99"), &gameRecord.rosters[1][40]);
    // The visitor's roster is untouched by all this.
    EXPECT_EQ(FreeLines(0), 75);
}

TEST_F(GameRecordTest, OutOfRangeTeamIsTakenAsTheVisitor)
{
    ResetGame(ResetAll);
    EXPECT_EQ(TeamId(7), gameRecord.teams[0].id);
    EXPECT_EQ(TeamName(-1), gameRecord.teams[0].name);
    // Team 2 is out of range, so the visitor's roster is used.
    EXPECT_EQ(FindOrAddPlayerByUni(2, "3"), &gameRecord.rosters[0][0]);
}

TEST_F(GameRecordTest, FindPlayerByNameMatchesExactly)
{
    ResetGame(ResetAll);
    CopyField(FindOrAddPlayerByUni(0, "1")->name, "QUORL");
    CopyField(FindOrAddPlayerByUni(0, "2")->name, "Quorl ");
    CopyField(FindOrAddPlayerByUni(0, "3")->name, "Pat Quorl");
    CopyField(FindOrAddPlayerByUni(0, "4")->name, "Abcdefghijklmnopqrstuvwxyz");  // cut to 20
    CopyField(FindOrAddPlayerByUni(1, "5")->name, "Quorl");

    struct Case {
        int team;
        const char* name;
        const char* uni;  // nullptr: none found
    } cases[] = {
        {0, "Quorl", nullptr},
        {0, "QUORL", "1"},
        {0, "Quorl ", "2"},
        {0, "Pat Quorl", "3"},
        {0, "pat quorl", nullptr},
        {0, "Abcdefghijklmnopqrst", "4"},
        {0, "Abcdefghijklmnopqrstuvwxyz", nullptr},
        {1, "Quorl", "5"},
        {0, "", nullptr},
        {0, "   ", nullptr},
        {0, "                    ", nullptr},  // the name of every free line
        {0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // The match is exact and case-sensitive, a trailing blank counts, and stored names are cut
        // to 20 characters. A blank name never matches, not even the 20-blank name of a free line.
        BoxLine* line = FindPlayerByName(c.team, c.name);
        if (!c.uni) {
            EXPECT_EQ(line, nullptr);
        } else {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(Str(line->uni), c.uni);
        }
    }
}

TEST(BoxLineLayout, CountersCopyOutAndBackByIndex)
{
    BoxLine line{};
    line.shots = 1;
    line.savesByPeriod[8] = 9;
    line.firstGoalieChange = 4;
    line.faceoffsLost = 7;
    int counters[BoxLineCounterCount];
    // GetCounters copies the counters out in layout order: shots comes first, faceoffsLost last,
    // and CounterIndex maps a field's offset to its index.
    GetCounters(line, counters);
    EXPECT_EQ(counters[0], 1);
    EXPECT_EQ(counters[CounterIndex(offsetof(BoxLine, savesByPeriod)) + 8], 9);
    EXPECT_EQ(counters[CounterIndex(offsetof(BoxLine, firstGoalieChange))], 4);
    EXPECT_EQ(counters[BoxLineCounterCount - 1], 7);
    counters[CounterIndex(offsetof(BoxLine, goals))] = 5;
    SetCounters(line, counters);
    EXPECT_EQ(line.goals, 5);
    // The goalie area holds firstGoalieChange and savesByPeriod. It reads as zero once those two
    // are cleared, which shows that shots, goals and faceoffsLost lie outside it.
    EXPECT_TRUE(HasNonZero(reinterpret_cast<const char*>(&line) + GoalieCountersOffset, GoalieCountersBytes));
    line.firstGoalieChange = 0;
    line.savesByPeriod[8] = 0;
    EXPECT_FALSE(HasNonZero(reinterpret_cast<const char*>(&line) + GoalieCountersOffset, GoalieCountersBytes));
}

}  // namespace
