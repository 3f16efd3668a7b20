#pragma once
// The season file loader: reads one team's "lcseas" file into that team's
// season list, and later adds a player's season figures to his game line for
// the player window. One instance for the run, never shown.
//
// The career loader (fmloadc.h) reads the same statistics elements and adds
// its lines the same way; the functions after the class serve both.
#include <string>

#include "game/gamerecord.h"
#include "game/keplist.h"
#include "game/statreaders.h"
#include "platform/xmlparser.h"

// One list per team (0 visitor, 1 home) of owned BoxLine items, in the order
// the players stand in the file; never sorted.
extern KepList SeasonLists[2];

class TformLoadSeason {
public:
    TformLoadSeason();
    ~TformLoadSeason();
    TformLoadSeason(const TformLoadSeason&) = delete;
    TformLoadSeason& operator=(const TformLoadSeason&) = delete;

    // Empties the team's list and reads the file into it. True when the end
    // tag of "lcseas" was seen; a file cut short keeps the lines read before
    // the cut. A missing file gives false and an empty list; a file that
    // exists but cannot be read throws std::runtime_error.
    bool LoadSeason(int team, const std::string& path);

    // The player of gameLine looked up by name key in the team's list: on a
    // match result := game figures plus season figures and true; otherwise
    // false with result untouched.
    bool GetSeasonLine(int team, const BoxLine& gameLine, BoxLine& result);

    // Frees both season lists; the destructor calls it.
    void FormDestroy();

    void parserSeasonBeginElement(TickXMLp& sender, const std::string& name);
    void parserSeasonEndElement(TickXMLp& sender, const std::string& name);

    TickXMLp parserSeason;
    KepList* curList = nullptr;
    bool loaded = false;
    // The player being read: his start tag clears it, his end tag stores a copy.
    BoxLine seasonWorkLine{};

private:
    void ReadPlayer(TickXMLp& parser);
    void ReadTotals(TickXMLp& parser);
    void ReadShots(TickXMLp& parser);
    void ReadGoalType(TickXMLp& parser);
    void ReadPenalties(TickXMLp& parser);
    void ReadMisc(TickXMLp& parser);
    void ReadGoalie(TickXMLp& parser);
};

extern TformLoadSeason* formLoadSeason;

// ---- shared by the season and the career loader

// True when the two names give one name key (MakeNameKey).
bool SameNameKey(const char* searchKey, const char* name);
// The name key of name into key (20 characters, blank-padded).
void NameKeyOf(const char* name, char (&key)[21]);

// result := a game line plus a stored season or career line: cleared, games
// played added in 8 bits, every counter from shots to faceoffsLost added in
// wrapping 32-bit arithmetic, except savesByPeriod and firstGoalieChange,
// which stay 0 with the name, uniform and games started. The player window
// tells goalie lines by firstGoalieChange among other counters, so a game
// line whose only goalie figure is that one must not make the sum a goalie
// line. Minutes and seconds are summed apart and not carried.
void AddStoredLine(const BoxLine& gameLine, const BoxLine& stored, BoxLine& result);
