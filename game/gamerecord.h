#pragma once
// The one game held in memory. Plain records of fixed-width, zero-terminated
// Windows-1252 text fields and 32-bit counters: a text of N characters is a
// char[N + 1]. Every copy into such a field goes through CopyField
// (helpers.h), so a longer value is cut, never spilled.
#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr int RosterSize = 75;  // roster lines per team
constexpr int GoalieChangeSlots = 40;  // entries 1 to 39; slot 0 unused
constexpr int ScoreSlots = 80;  // entries 1 to 79
constexpr int PenaltySlots = 50;  // entries 1 to 49
constexpr int OfficialSlots = 6;
constexpr int StarSlots = 5;
constexpr int NoteSlots = 4;
constexpr int PeriodSlots = 9;  // element 0 the total, 1 to 8 the periods

// The statistics line of a player, of a team's "TM" line or of a team's
// totals; also the item of the season lists, so that a season line can be
// added to a game line counter by counter.
struct BoxLine {
    char name[21];
    char uni[3];
    uint8_t gp;
    uint8_t gs;
    // Counters, shots to faceoffsLost, one unbroken run of ints.
    int shots;
    int shotsOnGoal;
    int goals;
    int assists;
    int hatTricks;
    int penaltyShotAttempts;
    int freePositionShots;
    int gameWinningGoals;
    int emptyNetGoals;
    int overtimeGoals;
    int firstGoals;
    int unassistedGoals;
    int penaltyShotGoals;
    int shootoutGoals;
    int gameTyingGoals;
    int freePositionGoals;
    int powerPlayGoals;
    int shortHandedGoals;
    int penaltyCount;
    int fouls;
    int minorPenalties;
    int majorPenalties;
    int matchPenalties;
    int penaltySeconds;
    // Goalie counters, wins to firstGoalieChange.
    int wins;
    int losses;
    int ties;
    int goalieMinutes;
    int goalieSeconds;  // beyond goalieMinutes; may exceed 59
    int goalsAgainst;
    int saves;
    int savesByPeriod[9];
    int powerPlayGoalsAgainst;
    int shortHandedGoalsAgainst;
    int emptyNetGoalsAgainst;
    int shutouts;
    int shotsFaced;
    int freePositionGoalsAgainst;
    int firstGoalieChange;
    // End of the goalie counters.
    int minutesPlayed;
    int secondsPlayed;
    int groundBalls;
    int turnovers;
    int causedTurnovers;
    int drawControls;
    int faceoffs;
    int faceoffsWon;
    int faceoffsLost;
};

// The counters as one run of ints, so that code which treats them alike
// (reset, merges, zero tests) can copy them out with memcpy, work on an
// int array and copy them back, without naming every field.
constexpr size_t BoxLineCountersOffset = offsetof(BoxLine, shots);
constexpr int BoxLineCounterCount = 56;
constexpr size_t BoxLineCountersBytes = BoxLineCounterCount * sizeof(int);
constexpr size_t GoalieCountersOffset = offsetof(BoxLine, wins);
constexpr size_t GoalieCountersBytes =
    offsetof(BoxLine, firstGoalieChange) + sizeof(int) - offsetof(BoxLine, wins);
// Index in the counter run of the counter at a field offset:
// CounterIndex(offsetof(BoxLine, saves)).
constexpr int CounterIndex(size_t fieldOffset)
{
    return static_cast<int>((fieldOffset - BoxLineCountersOffset) / sizeof(int));
}
void GetCounters(const BoxLine& line, int (&counters)[BoxLineCounterCount]);
void SetCounters(BoxLine& line, const int (&counters)[BoxLineCounterCount]);

static_assert(std::is_standard_layout_v<BoxLine> && std::is_trivially_copyable_v<BoxLine>);
static_assert(offsetof(BoxLine, faceoffsLost) + sizeof(int) - BoxLineCountersOffset ==
                  BoxLineCountersBytes,
              "the counters must be one unbroken run");
static_assert(GoalieCountersBytes == 23 * sizeof(int));

struct TeamHeader {
    char vh;  // 'V' or 'H'
    char id[9];  // "VIS     " / "HOME    " after a reset
    char name[21];  // "Visitor" / "Home" blank-padded to 20 after a reset
};

struct LineScore {
    int goals[PeriodSlots];  // 0 the total, 1 to 8 the periods
};

struct TeamPeriodTotals {
    int shots[PeriodSlots];
    int saves[PeriodSlots];
    int drawControls[PeriodSlots];
    int freePositionGoals[PeriodSlots];
    int penaltyCount[PeriodSlots];
    int penaltySeconds[PeriodSlots];
    int fouls[PeriodSlots];
    int clockViolations[PeriodSlots];
    int powerPlayOpportunities[PeriodSlots];
    int powerPlayGoals[PeriodSlots];
    int clearsMade[PeriodSlots];
    int clearsAttempted[PeriodSlots];
    int groundBalls[PeriodSlots];
    int faceoffsWon[PeriodSlots];
    int turnovers[PeriodSlots];
    int freePositionAttempts;
};

// Flag bits of ScoreEntry::flags.
constexpr int ScorePowerPlay = 0x1;
constexpr int ScoreShortHanded = 0x2;
constexpr int ScorePenaltyShot = 0x100;
constexpr int ScoreShootout = 0x200;

struct ScoreEntry {
    int vh;
    char scorerUni[3];
    char assist1Uni[3];
    char assist2Uni[3];
    int prd;
    int min;
    int sec;
    int flags;
    int seasonGoals;
    int seasonAssists1;
    int seasonAssists2;
};

// Flag bits of PenaltyEntry::flags.
constexpr int PenaltyMinor = 0x10;
constexpr int PenaltyMajor = 0x20;
constexpr int PenaltyMatch = 0x40;
constexpr int PenaltyManUp = 0x80;

struct PenaltyEntry {
    char abbrev[5];
    char desc[83];
    int vh;
    char uni[4];
    int prd;
    int min;
    int sec;
    int flags;
    int seconds;
};

struct GoalieChangeEntry {
    int vh;
    char uni[12];
    int prd;
    int min;
    int sec;
};

struct StarEntry {
    int vh;  // 1 home, 0 visitor
    char uni[4];
};

// Display switches; a switch is on when non-zero. No reset touches them.
struct ShowFlags {
    int sog;
    int turnovers;
    int faceoffs;
    int penalties;
    int clears;
    int todetails;
    int fouls;
    int dcs;
    int fpas;
    int nll;
    int reversemin;
};

// The rules of the game; in memory the same 80-byte image as the "$RULES"
// file (32-bit little-endian ints).
struct RulesBlock {
    int prds;
    int minutes;
    int reserved8;
    int clockUp;  // non-zero: the clock counts up from 0
    int shootoutshot;
    int shootoutteam;
    int minutesot;
    int minminor;
    int minmajor;
    int minmatch;
    int reserved40[10];
};
static_assert(sizeof(RulesBlock) == 80);
static_assert(offsetof(RulesBlock, clockUp) == 12 && offsetof(RulesBlock, minmatch) == 36);

// Flag bits of GameRecord::gameFlags.
constexpr int GameLeague = 1;
constexpr int GameNeutralSite = 2;
constexpr int GameNight = 4;

struct GameRecord {
    BoxLine teamTotals[2];
    TeamHeader teams[2];
    char teamRecords[2][21];
    int goalieChangeCount;
    int scoreCount;
    int penaltyCount;
    int currentPeriod;
    int clockPeriod;
    int clockMinutes;
    int clockSeconds;
    char gameDate[13];
    char location[42];
    char startTime[9];
    char endTime[9];
    char officials[OfficialSlots][21];
    StarEntry stars[StarSlots];
    int attendance;
    int gameFlags;
    char schedNote[52];
    RulesBlock rules;
    LineScore lineScores[2];
    GoalieChangeEntry goalieChanges[GoalieChangeSlots];
    ScoreEntry scores[ScoreSlots];
    PenaltyEntry penalties[PenaltySlots];
    TeamPeriodTotals teamStats[2];
    BoxLine rosters[2][RosterSize];
    // Handed out only by FindOrAddPlayerByUni when a full roster has no
    // "TM" line; never reset, sorted or shown.
    BoxLine rosterOverflow[2];
    // Where each roster line stood when its roster was last reset, moved
    // with the line by the sorts: a file fills the lines in its own order,
    // and players whose sort keys tie keep that order through every sort.
    uint8_t rosterPlaces[2][RosterSize];
    ShowFlags showFlags;
    char notes[NoteSlots][61];
};
static_assert(std::is_standard_layout_v<GameRecord> && std::is_trivially_copyable_v<GameRecord>);

// The single process-wide game; all zero at start.
extern GameRecord gameRecord;

// Periods and minutes when nothing else says; 2 and 45 at start.
extern int defaultPeriods;
extern int defaultMinutes;
