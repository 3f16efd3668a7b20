/*
 * Resets, team access, roster lookups and the rules for the single gameRecord. ResetGame applies
 * its bits in order: a full reset (which reloads the rules and forces a clock reset), then the
 * clock, then statistics. It then passes the same bits to ResetTeam for both teams. The rules move
 * between gameRecord.rules and the two default globals, and LoadRules overlays them with the
 * "$RULES" file.
 */
#include "game/gameops.h"

#include <cstring>
#include <iterator>
#include <string>

#include "game/helpers.h"
#include "platform/fileio.h"

namespace {

// Team 1 is home; every other value, negative included, becomes the visitor's 0, so the result
// always indexes a two-element array.
int TeamIndex(int team)
{
    return team == 1 ? 1 : 0;
}

// Zeros the counters from shots to faceoffsLost; name, uni, gp and gs stay as they were.
void ClearCounters(BoxLine& line)
{
    std::memset(reinterpret_cast<char*>(&line) + BoxLineCountersOffset, 0, BoxLineCountersBytes);
}

// A clock counting up starts at 0, otherwise at defaultMinutes (45 at start).
int ResetClockMinutes()
{
    return gameRecord.rules.clockUp != 0 ? 0 : defaultMinutes;
}

}  // namespace

void ResetTeam(int team, uint8_t flags)
{
    team = TeamIndex(team);
    GameRecord& g = gameRecord;
    if (flags & ResetTeamIdentities) {
        CopyField(g.teams[team].id, team == 0 ? "VIS     " : "HOME    ");
        CopyField(g.teams[team].name, team == 0 ? "Visitor" : "Home");
        // The name becomes 20 characters, e.g. "Home" followed by 16 blanks.
        PadRight(g.teams[team].name, sizeof g.teams[team].name - 1);
    }
    if (flags & ResetStatistics) {
        g.teamStats[team] = TeamPeriodTotals{};
        g.lineScores[team] = LineScore{};
        g.teamTotals[team] = BoxLine{};
        for (BoxLine& line : g.rosters[team]) ClearCounters(line);
    }
    if (flags & ResetRosterIdentities) {
        // Places restart at 0 to 74, so later sorts keep the file's order for tied keys.
        for (int i = 0; i < RosterSize; ++i) g.rosterPlaces[team][i] = static_cast<uint8_t>(i);
        for (BoxLine& line : g.rosters[team]) {
            // Blank-filled, not emptied: FindOrAddPlayerByUni takes a blank uni as a free line.
            FillBlanks(line.name, sizeof line.name - 1);
            FillBlanks(line.uni, sizeof line.uni - 1);
            line.gp = 0;
            line.gs = 0;
        }
    }
}

void ResetGame(uint8_t flags)
{
    GameRecord& g = gameRecord;
    if (flags & ResetFull) {
        std::memset(g.teams, 0, sizeof g.teams);
        std::memset(g.teamRecords, 0, sizeof g.teamRecords);
        g.goalieChangeCount = 0;
        g.scoreCount = 0;
        g.penaltyCount = 0;
        std::memset(g.gameDate, 0, sizeof g.gameDate);
        std::memset(g.location, 0, sizeof g.location);
        std::memset(g.startTime, 0, sizeof g.startTime);
        std::memset(g.endTime, 0, sizeof g.endTime);
        std::memset(g.officials, 0, sizeof g.officials);
        std::memset(g.stars, 0, sizeof g.stars);
        g.attendance = 0;
        g.gameFlags = 0;
        std::memset(g.schedNote, 0, sizeof g.schedNote);
        std::memset(g.notes, 0, sizeof g.notes);
        g.rules = RulesBlock{};
        g.teams[0].vh = 'V';
        g.teams[1].vh = 'H';
        LoadRules();
        DefaultsToRules();
        flags |= ResetClock;  // the clock and periods, from the rules just read
    }
    if (flags & ResetClock) {
        g.currentPeriod = 1;
        g.clockPeriod = 1;
        g.clockMinutes = ResetClockMinutes();
        g.clockSeconds = 0;
    }
    if (flags & ResetStatistics) {
        g.goalieChangeCount = 0;
        g.scoreCount = 0;
        g.penaltyCount = 0;
        std::memset(g.goalieChanges, 0, sizeof g.goalieChanges);
        std::memset(g.scores, 0, sizeof g.scores);
        std::memset(g.penalties, 0, sizeof g.penalties);
        // Entry 1, the first goalie change slot, starts at the opening clock minute.
        g.goalieChanges[1].min = ResetClockMinutes();
    }
    // ResetTeam looks only at the team bits, so ResetFull alone leaves the rosters and team
    // figures untouched.
    ResetTeam(0, flags);
    ResetTeam(1, flags);
}

char* TeamId(int team)
{
    return gameRecord.teams[TeamIndex(team)].id;
}

char* TeamName(int team)
{
    return gameRecord.teams[TeamIndex(team)].name;
}

BoxLine* FindPlayerByName(int team, const char* name)
{
    // A blank name would otherwise match every line that a reset filled with blanks.
    if (IsBlank(name)) return nullptr;
    // Most names differ from the one looked for in their first letter.
    for (BoxLine& line : gameRecord.rosters[TeamIndex(team)])
        if (line.name[0] == name[0] && std::strcmp(line.name, name) == 0) return &line;
    return nullptr;
}

BoxLine* FindOrAddPlayerByUni(int team, const char* uni)
{
    team = TeamIndex(team);
    if (!uni) uni = "";
    BoxLine* roster = gameRecord.rosters[team];
    // strncmp(line.uni, uni, 2) == 0, without a call per line: the pages
    // look up every goal and penalty several times a refresh.
    for (int i = 0; i < RosterSize; ++i) {
        const char* have = roster[i].uni;
        // An empty uni matches only an empty uni; otherwise both characters must agree, so "1"
        // matches "1" but not "12".
        if (have[0] == uni[0] && (uni[0] == '\0' || have[1] == uni[1])) return &roster[i];
    }
    for (int i = 0; i < RosterSize; ++i) {
        if (IsBlank(roster[i].uni)) {
            CopyField(roster[i].uni, uni);  // its first two characters
            return &roster[i];
        }
    }
    if (std::strcmp(uni, "TM") == 0) return &gameRecord.rosterOverflow[team];
    // Retrying as "TM" finds the team line, or, with the roster still full, ends at the overflow
    // line above, so the recursion goes at most one level deep.
    return FindOrAddPlayerByUni(team, "TM");
}

void DefaultsToRules()
{
    gameRecord.rules.prds = defaultPeriods;
    gameRecord.rules.minutes = defaultMinutes;
}

void RulesToDefaults()
{
    defaultPeriods = gameRecord.rules.prds;
    defaultMinutes = gameRecord.rules.minutes;
}

void LoadRules()
{
    DefaultsToRules();
    char path[4096];
    MakeProgramPath(path, "$RULES");
    std::string bytes;
    if (ReadFileHead(path, bytes, sizeof(RulesBlock)) != 0) return;

    // The file is the rules block as little-endian ints; a short file
    // replaces only the bytes it has.
    unsigned char image[sizeof(RulesBlock)];
    int ints[sizeof(RulesBlock) / 4];
    // The current rules become bytes, lowest first, so the image is the same on any host; minutes
    // 45 gives 45, 0, 0, 0 at offset 4.
    std::memcpy(ints, &gameRecord.rules, sizeof ints);
    for (size_t i = 0; i < std::size(ints); ++i) {
        uint32_t v = static_cast<uint32_t>(ints[i]);
        for (int b = 0; b < 4; ++b) image[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    // A 6-byte file replaces prds and the low two bytes of minutes; the rest keep their current
    // values.
    std::memcpy(image, bytes.data(), bytes.size());
    for (size_t i = 0; i < std::size(ints); ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(image[i * 4 + b]) << (8 * b);
        ints[i] = static_cast<int>(v);
    }
    std::memcpy(&gameRecord.rules, ints, sizeof ints);
    RulesToDefaults();
}

char* MakeProgramPath(char* buf, size_t cap, const char* name)
{
    // With ProgramDir giving ".", the name "$RULES" becomes "./$RULES".
    return MakePath(buf, cap, ProgramDir(), name);
}
