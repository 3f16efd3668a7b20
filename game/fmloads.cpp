/*
 * Loads season statistics files, one list of player lines per team, and adds a player's stored
 * season line to a game line. LoadSeason points curList at the team's list, empties it and hands
 * the file's text to parserSeason. Its begin-element callback fills seasonWorkLine from the
 * element's attributes, and each player end tag adds that line to curList. The "lcseas" end tag
 * sets loaded. GetSeasonLine searches the same lists by name key, so a team's list must be loaded
 * before lines are looked up for it.
 */
#include "game/fmloads.h"

#include <cstdint>
#include <cstring>

#include "game/figures.h"
#include "game/helpers.h"
#include "game/textfile.h"

// Indexed by team, 0 or 1; the lists last until FormDestroy or the next load for that team.
KepList SeasonLists[2];
TformLoadSeason* formLoadSeason = nullptr;

TformLoadSeason::TformLoadSeason()
{
    // Self-closing elements stay unbound: an element's data counts only when
    // it is written with a separate end tag.
    parserSeason.OnBeginElement = [this](TickXMLp& s, const std::string& e) { parserSeasonBeginElement(s, e); };
    parserSeason.OnEndElement = [this](TickXMLp& s, const std::string& e) { parserSeasonEndElement(s, e); };
}

TformLoadSeason::~TformLoadSeason()
{
    FormDestroy();
}

void TformLoadSeason::FormDestroy()
{
    KepListFree(SeasonLists[0]);
    KepListFree(SeasonLists[1]);
}

bool TformLoadSeason::LoadSeason(int team, const std::string& path)
{
    loaded = false;
    if (team < 0 || team > 1) return false;
    curList = &SeasonLists[team];
    // The list is emptied before the path is checked, so a missing file leaves the team with no
    // lines.
    KepListFree(*curList);
    if (!PathExists(path.c_str())) return false;
    std::string text = ReadTextLines(path);
    parserSeason.Reset = true;
    parserSeason.FlushOnEOL = false;
    parserSeason.PreserveWhiteSpace = false;
    parserSeason.SetInputText(text);
    // True only when the parse reached the "lcseas" end tag, the one place that sets loaded.
    return loaded;
}

bool TformLoadSeason::GetSeasonLine(int team, const BoxLine& gameLine, BoxLine& result)
{
    if (team < 0 || team > 1) return false;
    char key[21];
    NameKeyOf(gameLine.name, key);
    curList = &SeasonLists[team];
    // The first line whose name key matches wins; any later line with the same key is never used.
    for (int i = 0; i < KepListCount(*curList); ++i) {
        const auto* line = static_cast<const BoxLine*>(KepListGet(*curList, i));
        if (line && SameNameKey(key, line->name)) {
            AddStoredLine(gameLine, *line, result);
            return true;
        }
    }
    return false;
}

void TformLoadSeason::parserSeasonBeginElement(TickXMLp& sender, const std::string& name)
{
    using Reader = void (TformLoadSeason::*)(TickXMLp&);
    static const struct {
        const char* name;
        Reader reader;
    } table[] = {
        {"totals", &TformLoadSeason::ReadTotals},
        {"player", &TformLoadSeason::ReadPlayer},
        {"shots", &TformLoadSeason::ReadShots},
        {"goaltype", &TformLoadSeason::ReadGoalType},
        {"penalties", &TformLoadSeason::ReadPenalties},
        {"misc", &TformLoadSeason::ReadMisc},
        {"goalie", &TformLoadSeason::ReadGoalie},
    };
    // Element names are lower-cased first, so "Player" and "PLAYER" match; unlisted elements are
    // ignored.
    const std::string element = LowerName(name);
    for (const auto& row : table)
        if (element == row.name) {
            (this->*row.reader)(sender);
            return;
        }
}

void TformLoadSeason::parserSeasonEndElement(TickXMLp&, const std::string& name)
{
    const std::string element = LowerName(name);
    if (element == "player") {
        if (curList) KepListAdd(*curList, &seasonWorkLine, sizeof seasonWorkLine);
    } else if (element == "lcseas") {
        loaded = true;
    }
}

void TformLoadSeason::ReadPlayer(TickXMLp& parser)
{
    // Cleared so that statistics missing from this player's elements stay zero, not the previous
    // player's.
    seasonWorkLine = BoxLine{};
    WalkAttributes(parser, [this](NameRef name, std::string_view value) {
        // gp is cut to 8 bits, so a value of 300 is stored as 44.
        if (name == "name") CopyField(seasonWorkLine.name, value);
        else if (name == "gp") seasonWorkLine.gp = static_cast<uint8_t>(ReadInt(value));
    });
}

void TformLoadSeason::ReadTotals(TickXMLp&)
{
    // The side's totals are read into the working line but never stored: no
    // player end tag follows them.
    CopyField(seasonWorkLine.name, "Totals");
}

void TformLoadSeason::ReadShots(TickXMLp& parser) { ReadStatShots(parser, seasonWorkLine); }
void TformLoadSeason::ReadGoalType(TickXMLp& parser) { ReadStatGoalType(parser, seasonWorkLine); }
void TformLoadSeason::ReadPenalties(TickXMLp& parser) { ReadStatPenalties(parser, seasonWorkLine); }
void TformLoadSeason::ReadMisc(TickXMLp& parser) { ReadStatMisc(parser, seasonWorkLine); }
void TformLoadSeason::ReadGoalie(TickXMLp& parser) { ReadStatGoalie(parser, seasonWorkLine); }

// ---- shared by the season and the career loader

void NameKeyOf(const char* name, char (&key)[21])
{
    CopyField(key, name);
    MakeNameKey(key);
}

bool SameNameKey(const char* searchKey, const char* name)
{
    char key[21];
    NameKeyOf(name, key);
    return std::strcmp(searchKey, key) == 0;
}

void AddStoredLine(const BoxLine& gameLine, const BoxLine& stored, BoxLine& result)
{
    int game[BoxLineCounterCount], add[BoxLineCounterCount], sum[BoxLineCounterCount];
    GetCounters(gameLine, game);
    GetCounters(stored, add);
    for (int i = 0; i < BoxLineCounterCount; ++i) sum[i] = AddWrap(game[i], add[i]);

    const int saves = CounterIndex(offsetof(BoxLine, savesByPeriod));
    // Saves by period and the first goalie change are zeroed rather than summed across games.
    for (int p = 0; p < 9; ++p) sum[saves + p] = 0;
    sum[CounterIndex(offsetof(BoxLine, firstGoalieChange))] = 0;

    // gp and the sums are taken before result is cleared, so result may be the same object as
    // either input. The 8-bit sum wraps: 200 plus 100 gives 44.
    const auto gp = static_cast<uint8_t>(gameLine.gp + stored.gp);
    // Fields outside the counters, the name included, end up empty in result.
    result = BoxLine{};
    result.gp = gp;
    SetCounters(result, sum);
}
