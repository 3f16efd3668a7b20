#pragma once
// Operations on the single GameRecord: reset, team access, roster lookups and
// the rules with their defaults and the "$RULES" file.
#include <cstddef>
#include <cstdint>

#include "game/gamerecord.h"

// Bits of ResetGame / ResetTeam.
enum ResetBits : uint8_t {
    ResetRosterIdentities = 1,  // names, uniforms, gp and gs of the roster lines
    ResetStatistics = 2,  // entry lists, totals, line scores, team figures, roster counters
    ResetTeamIdentities = 4,  // team ids and names
    ResetFull = 8,  // every game text and value, the rules; implies ResetClock
    ResetClock = 16,  // current period and clock
    ResetAll = 31,
};

void ResetGame(uint8_t flags);
void ResetTeam(int team, uint8_t flags);

// Team 1 is the home team; every other value is taken as the visitor.
char* TeamId(int team);
char* TeamName(int team);

// The first roster line whose name equals name exactly; nullptr for a blank
// name or no match.
BoxLine* FindPlayerByName(int team, const char* name);
// A line for the uniform, never nullptr: the line with it, else a free line
// that takes it, else the "TM" line, else the team's overflow line.
BoxLine* FindOrAddPlayerByUni(int team, const char* uni);

void RulesToDefaults();
void DefaultsToRules();
// Rules from the defaults, then from the "$RULES" file in the current
// directory when it opens (up to 80 bytes; the file's values become the
// defaults).
void LoadRules();

char* MakeProgramPath(char* buf, size_t cap, const char* name);
template <size_t N>
inline char* MakeProgramPath(char (&buf)[N], const char* name)
{
    return MakeProgramPath(buf, N, name);
}
