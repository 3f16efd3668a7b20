#include "game/fmloadc.h"

#include <cstdint>
#include <cstring>

#include "game/fmloads.h"
#include "game/helpers.h"
#include "game/textfile.h"
#include "game/valueforms.h"

KepList CareerLists[2];
TformLoadCareer* formLoadCareer = nullptr;

namespace {

// Exactly "TOTAL": case and blanks count, so "Total" is an ordinary year.
bool IsTotalRow(const CareerLine& line)
{
    return std::strcmp(line.year, "TOTAL") == 0;
}

}  // namespace

TformLoadCareer::TformLoadCareer()
{
    // Career files name elements and attributes such as "school_year".
    parserCareer.ExtraNameChars.assign(1, '_');
    // Self-closing elements stay unbound, as in the season file.
    parserCareer.OnBeginElement = [this](TickXMLp& s, const std::string& e) { parserCareerBeginElement(s, e); };
    parserCareer.OnEndElement = [this](TickXMLp& s, const std::string& e) { parserCareerEndElement(s, e); };
}

TformLoadCareer::~TformLoadCareer()
{
    FormDestroy();
}

void TformLoadCareer::FormDestroy()
{
    KepListFree(CareerLists[0]);
    KepListFree(CareerLists[1]);
}

void TformLoadCareer::LoadCareer(int team, const std::string& path)
{
    if (team < 0 || team > 1) return;
    curList = &CareerLists[team];
    KepListFree(*curList);
    if (!PathExists(path.c_str())) return;
    std::string text = ReadTextLines(path);
    parserCareer.Reset = true;
    parserCareer.FlushOnEOL = false;
    parserCareer.PreserveWhiteSpace = false;
    parserCareer.SetInputText(text);
}

bool TformLoadCareer::GetCareerLine(int team, const BoxLine& gameLine, BoxLine& result)
{
    if (team < 0 || team > 1) return false;
    char key[21];
    NameKeyOf(gameLine.name, key);
    curList = &CareerLists[team];
    for (int i = 0; i < KepListCount(*curList); ++i) {
        const auto* stored = static_cast<const CareerLine*>(KepListGet(*curList, i));
        if (stored && IsTotalRow(*stored) && SameNameKey(key, stored->line.name)) {
            AddStoredLine(gameLine, stored->line, result);
            return true;
        }
    }
    return false;
}

void TformLoadCareer::parserCareerBeginElement(TickXMLp& sender, const std::string& name)
{
    const std::string element = LowerName(name);
    if (element == "player") ReadPlayer(sender);
    else if (element == "stats") ReadStats(sender);
    // Only the figures of the "TOTAL" row are kept; every year's are skipped.
    if (!IsTotalRow(careerWorkLine)) return;
    if (element == "shots") ReadShots(sender);
    else if (element == "goaltype") ReadGoalType(sender);
    else if (element == "cautions") ReadCautions(sender);
    else if (element == "misc") ReadMisc(sender);
    else if (element == "goalie") ReadGoalie(sender);
}

void TformLoadCareer::parserCareerEndElement(TickXMLp&, const std::string& name)
{
    // A "TOTAL" row followed by another year's row stores nothing: the row
    // in effect at the player's end tag decides.
    if (LowerName(name) == "player" && IsTotalRow(careerWorkLine) && curList)
        KepListAdd(*curList, &careerWorkLine, sizeof careerWorkLine);
}

// The name and the row values are entity-decoded like every other value, so
// that a name written with "&amp;" keys the same as in the game file.
void TformLoadCareer::ReadPlayer(TickXMLp& parser)
{
    careerWorkLine = CareerLine{};
    WalkAttributes(parser, [this](NameRef name, std::string_view value) {
        if (name == "name") CopyField(careerWorkLine.line.name, value);
    });
}

// A row without "year", "gp" or "gs" keeps what the player's earlier rows set.
void TformLoadCareer::ReadStats(TickXMLp& parser)
{
    WalkAttributes(parser, [this](NameRef name, std::string_view value) {
        if (name == "year") CopyField(careerWorkLine.year, value);
        else if (name == "gp") careerWorkLine.line.gp = static_cast<uint8_t>(ReadInt(value));
        else if (name == "gs") careerWorkLine.line.gs = static_cast<uint8_t>(ReadInt(value));
    });
}

void TformLoadCareer::ReadShots(TickXMLp& parser) { ReadStatShots(parser, careerWorkLine.line); }
void TformLoadCareer::ReadGoalType(TickXMLp& parser) { ReadStatGoalType(parser, careerWorkLine.line); }
void TformLoadCareer::ReadCautions(TickXMLp& parser) { ReadStatPenalties(parser, careerWorkLine.line); }
void TformLoadCareer::ReadMisc(TickXMLp& parser) { ReadStatMisc(parser, careerWorkLine.line); }
void TformLoadCareer::ReadGoalie(TickXMLp& parser) { ReadStatGoalie(parser, careerWorkLine.line); }
