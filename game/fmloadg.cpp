/*
 * Loads a game's XML into the shared gameRecord and the play lists by way of TickXMLp callbacks.
 * LoadGameFile reads the bytes once, starts a work copy and parses them; LoadGameText parses text
 * it is given. Both go through ParseGameText. Start and self-closing tags go through Dispatch,
 * which maps the name with ElementOf to a Read method. End tags clear the section, move to the
 * next player line, and mark the load complete when the lcgame end tag arrives. The state the
 * callbacks share decides where each figure lands: teamIndex, playerIndex, section and
 * periodNumber are set by earlier elements, so the order of elements and attributes matters.
 */
#include "game/fmloadg.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "game/gameops.h"
#include "game/helpers.h"
#include "game/itempool.h"
#include "game/runpaths.h"
#include "game/statreaders.h"
#include "game/textfile.h"
#include "game/valueforms.h"
#include "game/wordwise.h"

TformLoadGame* formLoadGame = nullptr;

namespace {

// Sets one period's slot and keeps slot 0 as the running total. Period 1 restarts the total and
// later periods add to it with AddWrap. For example, periods 1, 2, 3 with 4, 5, 6 give group[0] =
// 4, then 9, then 15. A period 2 read before period 1 is lost from the total once period 1
// arrives.
void SetGroup(int (&group)[PeriodSlots], int period, int v)
{
    group[period] = v;
    group[0] = period == 1 ? v : AddWrap(group[0], v);
}

}  // namespace

// Self-closing elements are dispatched exactly like start tags, so they read their attributes but
// get no end-tag handling. ResetLoadState gives the counters their starting values before any
// load.
TformLoadGame::TformLoadGame()
{
    parserGame.OnBeginElement = [this](TickXMLp& s, const std::string& e) { parserGameBeginElement(s, e); };
    parserGame.OnEndElement = [this](TickXMLp& s, const std::string& e) { parserGameEndElement(s, e); };
    parserGame.OnEmptyElement = [this](TickXMLp& s, const std::string& e) { parserGameEmptyElement(s, e); };
    ResetLoadState();
}

TformLoadGame::~TformLoadGame()
{
    for (KepList& list : periodPlays) KepListFree(list);
    KepListFree(playTexts);
}

// The record is reset before the path is checked, so a missing file returns false and leaves an
// emptied record rather than the previous game.
bool TformLoadGame::LoadGameFile(const std::string& path)
{
    loaded = false;
    tooLarge = false;
    ResetGame(ResetAll);
    fileName = path;
    if (!PathExists(path.c_str())) return false;
    localCopyPath = runPaths.startDir + "/" + runPaths.workFileName;
    // The file is read once: the work copy and the record come from the same
    // bytes, however the scorer's program rewrites the file meanwhile.
    FileBytes& text = readBuffer;
    FileIdentity game;
    if (!ReadFileBytes(path, text, &game)) {
        // errno is read right after the failed read, so tooLarge is set only when that read itself
        // reported EFBIG.
        tooLarge = errno == EFBIG;
        return false;
    }
    // The copy is kept for whoever looks into the start folder; the bytes
    // just read are parsed whether or not it could be written, since a
    // folder that cannot be written (read-only media) would otherwise leave
    // every game unreadable, or show the earlier game whose copy it could
    // not remove either. It is written while the bytes are parsed, and
    // is in place when the load returns, as it would be written first; the
    // last line's end that the parser wants is added before the writer
    // starts, as its bytes stay untouched until it is done.
    const std::string_view asRead = text.View();
    EndLastLine(text);
    // No copy is started when the work copy is the very file just read, so a game opened from the
    // work copy is not written over itself.
    if (!IsSameFile(localCopyPath, game)) workCopy.Start(localCopyPath, asRead);
    // Its destructor finishes the writer on every way out, including an exception from
    // ParseGameText, so the copy is complete before the caller sees the result or the error.
    struct CopyInPlace {
        ReplacingWriter& writer;
        ~CopyInPlace() { writer.Finish(); }
    } copyInPlace{workCopy};
    return ParseGameText(text.View());
}

// Nothing is copied and tooLarge is left as it was; only the record and the load state are reset
// before parsing.
bool TformLoadGame::LoadGameText(std::string_view text)
{
    loaded = false;
    ResetGame(ResetAll);
    return ParseGameText(text);
}

// Returns loaded, which only the lcgame end tag sets. A text cut short, or one without that
// element, fills the record as far as it goes and still returns false.
bool TformLoadGame::ParseGameText(std::string_view text)
{
    ResetLoadState();
    parserGame.Reset = true;
    parserGame.FlushOnEOL = false;
    parserGame.PreserveWhiteSpace = false;
    // ReadPlay compares play texts against this view to tell whether a text points into the bytes
    // being parsed.
    parseInput = text;
    try {
        parserGame.SetInputText(parseInput);
    } catch (...) {
        // Runs before the rethrow, so a handler's exception still leaves lastPlayText holding a
        // copy and no view into the caller's bytes.
        TakeLastPlayText();
        throw;
    }
    TakeLastPlayText();
    // After a game far larger than this one, the lists' pool gives back
    // what this one does not need.
    KepItemPoolTrim();
    return loaded;
}

// Runs before every parse and from the constructor. It gives each team three timeouts, sets the
// period clock to "15:00", and frees the previous load's plays; defaultPeriods and loaded are not
// touched here.
void TformLoadGame::ResetLoadState()
{
    officialCount = playerIndex = teamIndex = noteCount = periodNumber = textCount = starCount = 0;
    section.clear();
    lastPlayText.clear();
    visTimeoutsLeft = 3;
    homeTimeoutsLeft = 3;
    periodClock = "15:00";
    ReleasePlayItems();
}

void TformLoadGame::ReleasePlayItems()
{
    // The items go back last added first, so that the next load, taking
    // blocks last released first, gets them in the order this one added
    // them: a play's entry and text side by side, and a smaller game on the
    // first pages of a larger one. Released list by list, the blocks of a
    // size both lists use came back in turns of whole lists, and after a
    // few larger games a game's items lay spread over four times the pages.
    int left[PlayPeriods];
    // Each playOrder entry records one added play: its period number, plus the PlayHasText bit
    // when the play added a text.
    size_t entries = 0;
    for (int p = 0; p < PlayPeriods; ++p) entries += static_cast<size_t>(left[p] = periodPlays[p].count);
    int text = playTexts.count - 1;
    // The ordered release runs only when the lists hold exactly as many entries as playOrder
    // recorded; otherwise everything is freed as the lists hold it.
    if (entries == playOrder.size()) {
        // Walks the plays newest first. Each one is the last remaining entry of its period's list.
        // Example: order {1+text, 1, 2+text} with texts 0 and 1. First, period 2's entry frees
        // text 1. Then period 1's textless entry frees nothing. Finally period 1's first entry
        // frees text 0.
        for (size_t k = playOrder.size(); k-- > 0;) {
            const int p = playOrder[k] & ~PlayHasText;
            // An unexpected period or an exhausted list ends the ordered walk; the list frees
            // below take what is left.
            if (p >= PlayPeriods || left[p] == 0) break;
            void* entry = periodPlays[p].items[--left[p]];
            // Its texts were added before it, the last of them at its index.
            const int first = playOrder[k] & PlayHasText ? static_cast<PlayEntry*>(entry)->textIndex : text + 1;
            KepItemFree(entry);
            for (; text >= first && text >= 0; --text) KepItemFree(playTexts.items[text]);
        }
        // Whatever the order did not reach is released as the lists hold it.
        for (int p = 0; p < PlayPeriods; ++p) periodPlays[p].count = left[p];
        playTexts.count = text + 1;
    }
    playOrder.clear();
    KepListFree(playTexts);
    for (KepList& list : periodPlays) KepListFree(list);
}

// If the last play text pointed into the parse input, it is copied now, while those bytes are
// still alive. Then every view into the input is dropped.
void TformLoadGame::TakeLastPlayText()
{
    if (lastPlayTextPending) lastPlayText = lastPlayTextInInput;
    lastPlayTextPending = false;
    lastPlayTextInInput = {};
    parseInput = {};
}

// Matches the whole name exactly, case included, with trailing blanks ignored on both sides. The
// first roster line that matches wins. A bad team, a null name, blank roster names and no match
// all give "". A match returns the roster line's own uni field.
const char* TformLoadGame::FindPlayerUniByName(int team, const char* name)
{
    if (team < 0 || team > 1 || !name) return "";
    std::string wanted(name);
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    for (BoxLine& line : gameRecord.rosters[team]) {
        if (IsBlank(line.name)) continue;
        std::string_view stored(line.name);
        while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
        if (stored == wanted) return line.uni;
    }
    return "";
}

void TformLoadGame::parserGameBeginElement(TickXMLp& sender, const std::string& entry)
{
    Dispatch(sender, entry);
}

void TformLoadGame::parserGameEmptyElement(TickXMLp& sender, const std::string& entry)
{
    Dispatch(sender, entry);
}

void TformLoadGame::parserGameEndElement(TickXMLp&, const std::string& entry)
{
    switch (ElementOf(entry)) {
    // The next player element fills the next roster line. Clearing the section stops later figures
    // from going to the team totals.
    case Element::Player:
        section.clear();
        ++playerIndex;
        break;
    case Element::Team:
    case Element::Totals:
    case Element::Plays:
    case Element::Period:
        section.clear();
        break;
    // The only place loaded becomes true, so a complete load needs the document's closing tag.
    case Element::Lcgame:
        loaded = true;
        break;
    default:
        break;
    }
}

namespace {

// Every element is looked up, start and end tags alike: each name has a slot
// of its own in a table of 64, found from its length and its first and last
// letters.
constexpr size_t ElementSlot(size_t length, char first, char last)
{
    // OR-ing with 0x20 folds ASCII capitals to lower case, so "TEAM" and "team" share a slot, and
    // the final & 63 keeps the index in 0..63. Example for "pen": 112*28 + 110 + 3*3 = 3255, and
    // 3255 & 63 = 55.
    return (static_cast<unsigned char>(first | 0x20) * 28u + static_cast<unsigned char>(last | 0x20) + length * 3) & 63;
}

}  // namespace

TformLoadGame::Element TformLoadGame::ElementOf(std::string_view name)
{
    struct Row {
        std::string_view name;
        Element element;
    };
    static constexpr Row kNames[] = {
        {"pen", Element::Pen},
        {"note", Element::Note},
        {"star", Element::Star},
        {"team", Element::Team},
        {"misc", Element::Misc},
        {"play", Element::Play},
        {"show", Element::Show},
        {"venue", Element::Venue},
        {"rules", Element::Rules},
        {"shots", Element::Shots},
        {"plays", Element::Plays},
        {"score", Element::Score},
        {"lcgame", Element::Lcgame},
        {"status", Element::Status},
        {"totals", Element::Totals},
        {"goalie", Element::Goalie},
        {"player", Element::Player},
        {"period", Element::Period},
        {"lineprd", Element::Lineprd},
        {"penalty", Element::Penalty},
        {"comment", Element::Comment},
        {"official", Element::Official},
        {"goaltype", Element::GoalType},
        {"linescore", Element::Linescore},
        {"powerplay", Element::Powerplay},
        {"goaliechange", Element::GoalieChange},
    };
    struct Slot {
        size_t length = 0;  // 0: no name
        FoldedName folded;
        Element element = Element::Other;
    };
    struct Table {
        Slot slots[64];
        bool sound = true;  // no two names share a slot, every name is lower-case letters of 16 at most
    };
    // Built at compile time. Each listed name goes into the slot its length and end letters
    // choose, together with its folded form.
    static constexpr Table kTable = [] {
        Table t{};
        for (const Row& row : kNames) {
            Slot& slot = t.slots[ElementSlot(row.name.size(), row.name.front(), row.name.back())];
            // Two names in one slot, or a name over 16 letters, clear sound. The static_assert
            // then stops the build, so a new name that collides needs a different ElementSlot.
            if (slot.length != 0 || row.name.size() > 16) t.sound = false;
            for (char c : row.name)
                if (c < 'a' || c > 'z') t.sound = false;
            slot = {row.name.size(), FoldLetters(row.name.data(), row.name.size()), row.element};
        }
        return t;
    }();
    static_assert(kTable.sound);
    const size_t n = name.size();
    // No listed name is empty or longer than 16, so such names are Other without a lookup.
    if (n == 0 || n > 16) return Element::Other;
    const Slot& slot = kTable.slots[ElementSlot(n, name.front(), name.back())];
    // Two names that share a slot but not a length, or a length but not their folded letters, give
    // Other. A name is recognised only when it equals a listed one.
    if (slot.length != n) return Element::Other;
    const FoldedName f = FoldLetters(name.data(), n);
    return f.head == slot.folded.head && f.tail == slot.folded.tail ? slot.element : Element::Other;
}

void TformLoadGame::Dispatch(TickXMLp& parser, const std::string& entry)
{
    switch (ElementOf(entry)) {
    case Element::Lcgame:
        return ReadLcgame(parser);
    case Element::Venue:
        return ReadVenue(parser);
    case Element::Status:
        return ReadStatus(parser);
    case Element::Official:
        return ReadOfficial(parser);
    case Element::Note:
        return ReadNote(parser);
    case Element::Rules:
        return ReadRules(parser);
    case Element::Star:
        return ReadStar(parser);
    case Element::Team:
        return ReadTeam(parser);
    case Element::Linescore:
        return ReadLinescore(parser);
    case Element::Lineprd:
        return ReadLineprd(parser);
    case Element::Totals:
        return ReadTotals(parser);
    case Element::Shots:
        return ReadShots(parser);
    case Element::GoalType:
        return ReadGoalType(parser);
    case Element::Penalty:
        return ReadPenalty(parser);
    case Element::Misc:
        return ReadMisc(parser);
    case Element::Goalie:
        return ReadGoalie(parser);
    case Element::GoalieChange:
        return ReadGoalieChange(parser);
    case Element::Powerplay:
        return ReadPowerplay(parser);
    case Element::Player:
        return ReadPlayer(parser);
    case Element::Period:
        return ReadPeriod(parser);
    // Marks the play section and nothing more; the plays themselves come from Play and Comment
    // elements.
    case Element::Plays:
        section = "plays";
        return;
    case Element::Play:
        return ReadPlay(parser);
    case Element::Comment:
        return ReadComment(parser);
    case Element::Score:
        return ReadScore(parser);
    case Element::Pen:
        return ReadPen(parser);
    case Element::Show:
        return ReadShow(parser);
    // Unknown elements are ignored, and so are their attributes.
    case Element::Other:
        return;
    }
}

// ---- document, venue, status and officials

void TformLoadGame::ReadLcgame(TickXMLp& parser)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "source") source = value;
        else if (name == "version") version = value;
        else if (name == "generated") generated = value;
    });
}

void TformLoadGame::ReadVenue(TickXMLp& parser)
{
    GameRecord& g = gameRecord;
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "gameid") gameId = value;
        else if (name == "visid") CopyField(g.teams[0].id, value);
        else if (name == "homeid") CopyField(g.teams[1].id, value);
        else if (name == "visname") CopyField(g.teams[0].name, value);
        else if (name == "homename") CopyField(g.teams[1].name, value);
        else if (name == "date") CopyField(g.gameDate, value);
        else if (name == "location") CopyField(g.location, value);
        else if (name == "start") CopyField(g.startTime, value);
        else if (name == "end") CopyField(g.endTime, value);
        else if (name == "attend") g.attendance = ReadInt(value);
        else if (name == "leaguegame") {
            // Only a first letter 'Y' counts: "Yes" sets the flag, while "y" or "N" leaves it as
            // ResetGame left it. Flags are only ever added here.
            if (!value.empty() && value[0] == 'Y') g.gameFlags |= GameLeague;
        } else if (name == "neutralgame") {
            if (!value.empty() && value[0] == 'Y') g.gameFlags |= GameNeutralSite;
        } else if (name == "nitegame") {
            if (!value.empty() && value[0] == 'Y') g.gameFlags |= GameNight;
        } else if (name == "schednote") CopyField(g.schedNote, value);
    });
}

void TformLoadGame::ReadStatus(TickXMLp& parser)
{
    GameRecord& g = gameRecord;
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "period") {
            g.currentPeriod = ReadInt(value);
        } else if (name == "clock") {
            ReadClock(value, g.clockMinutes, g.clockSeconds);
            // Takes currentPeriod as it stands when the clock is read, so a period attribute
            // written after the clock does not reach clockPeriod.
            g.clockPeriod = g.currentPeriod;
        }
    });
}

void TformLoadGame::ReadOfficial(TickXMLp& parser)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name != "name") return;
        // No page shows more than three; a seventh has nowhere to go.
        if (officialCount < OfficialSlots) CopyField(gameRecord.officials[officialCount], value);
        // The count stops at OfficialSlots, so every later name is skipped.
        if (officialCount < OfficialSlots) ++officialCount;
    });
}

void TformLoadGame::ReadStar(TickXMLp& parser)
{
    // A sixth star is read into nothing: the record keeps five.
    StarEntry spare{};
    StarEntry& star = starCount < StarSlots ? gameRecord.stars[starCount] : spare;
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "vh") star.vh = TeamLetter(value);
        else if (name == "uni") CopyField(star.uni, value);
    });
    // Past the last slot the count stays put, so every further star keeps going to the local
    // spare.
    if (starCount < StarSlots) ++starCount;
}

void TformLoadGame::ReadNote(TickXMLp& parser)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        // The note count moves only when a text is stored, so a note without text takes no slot.
        if (name == "text" && noteCount < NoteSlots) CopyField(gameRecord.notes[noteCount++], value);
    });
}

void TformLoadGame::ReadRules(TickXMLp& parser)
{
    RulesBlock& r = gameRecord.rules;
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "prds") r.prds = ReadInt(value);
        else if (name == "minutes") r.minutes = ReadInt(value);
        else if (name == "minutesot") r.minutesot = ReadInt(value);
        else if (name == "minminor") r.minminor = ReadInt(value);
        else if (name == "minmajor") r.minmajor = ReadInt(value);
        else if (name == "minmatch") r.minmatch = ReadInt(value);
        else if (name == "shootoutshot") r.shootoutshot = ReadInt(value);
        else if (name == "shootoutteam") r.shootoutteam = ReadInt(value);
    });
}

// ---- teams, line scores and team figures

void TformLoadGame::ReadTeam(TickXMLp& parser)
{
    GameRecord& g = gameRecord;
    section = "team";
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "vh") {
            // A first letter 'V' selects the visitor; anything else, an empty value included,
            // selects the home team. The player index restarts only when vh is read, and
            // attributes before it write to the team selected earlier.
            teamIndex = !value.empty() && value[0] == 'V' ? 0 : 1;
            playerIndex = 0;
            g.teams[teamIndex].vh = value.empty() ? '\0' : value[0];
        } else if (name == "id") {
            CopyField(g.teams[teamIndex].id, value);
        } else if (name == "name") {
            CopyField(g.teams[teamIndex].name, value);
        } else if (name == "record") {
            CopyField(g.teamRecords[teamIndex], value);
        } else if (name == "conf") {
            conference = value;
        }
    });
}

void TformLoadGame::ReadLinescore(TickXMLp& parser)
{
    GameRecord& g = gameRecord;
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "line") {
            // Up to seven numbers, for the period slots 1 to 7; slot 0 takes the separate "score"
            // attribute.
            ReadIntList(value, &g.lineScores[teamIndex].goals[1], 7);
        } else if (name == "periods") {
            int n = ReadInt(value);
            // Clamped so that at least one period is assumed, even for 0 or a negative number.
            if (n < 1) n = 1;
            g.currentPeriod = n;
            defaultPeriods = n;
        } else if (name == "shotline") {
            ReadIntList(value, &g.teamStats[teamIndex].shots[1], 7);
        } else if (name == "score") {
            g.lineScores[teamIndex].goals[0] = ReadInt(value);
        } else if (name == "shots") {
            g.teamStats[teamIndex].shots[0] = ReadInt(value);
        }
    });
}

void TformLoadGame::ReadLineprd(TickXMLp& parser)
{
    TeamPeriodTotals& t = gameRecord.teamStats[teamIndex];
    LineScore& line = gameRecord.lineScores[teamIndex];
    // The period has to come first; figures before it, or for a period the
    // record has no column for, are dropped.
    int p = 0;
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        int v = ReadInt(value);
        if (name == "prd") {
            p = v;
            return;
        }
        // Only periods 1 to 8 are kept, the columns after the total in slot 0.
        if (p < 1 || p > 8) return;
        if (name == "score") SetGroup(line.goals, p, v);
        else if (name == "shots") SetGroup(t.shots, p, v);
        else if (name == "saves") SetGroup(t.saves, p, v);
        else if (name == "ppg") SetGroup(t.powerPlayGoals, p, v);
        else if (name == "ppatt") SetGroup(t.powerPlayOpportunities, p, v);
        else if (name == "fowon") SetGroup(t.faceoffsWon, p, v);
        else if (name == "pen") SetGroup(t.penaltyCount, p, v);
        else if (name == "psec") SetGroup(t.penaltySeconds, p, v);
        else if (name == "gb") SetGroup(t.groundBalls, p, v);
        else if (name == "dc") SetGroup(t.drawControls, p, v);
        else if (name == "fpg") SetGroup(t.freePositionGoals, p, v);
        else if (name == "fpa") t.freePositionAttempts = p == 1 ? v : AddWrap(t.freePositionAttempts, v);
        else if (name == "fouls") SetGroup(t.fouls, p, v);
        else if (name == "clockv") SetGroup(t.clockViolations, p, v);
        else if (name == "clearm") SetGroup(t.clearsMade, p, v);
        else if (name == "cleara") SetGroup(t.clearsAttempted, p, v);
        else if (name == "turnover") SetGroup(t.turnovers, p, v);
    });
}

void TformLoadGame::ReadTotals(TickXMLp&)
{
    // From here until the team or totals end tag, StatTarget sends statistics to the team's totals
    // line.
    section = "totals";
}

void TformLoadGame::ReadPowerplay(TickXMLp& parser)
{
    TeamPeriodTotals& t = gameRecord.teamStats[teamIndex];
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        // Sets only the game totals in slot 0, not any period's figure.
        if (name == "ppg") t.powerPlayGoals[0] = ReadInt(value);
        else if (name == "ppopp") t.powerPlayOpportunities[0] = ReadInt(value);
    });
}

// ---- player statistics

BoxLine& TformLoadGame::StatTarget()
{
    // Team totals win over the player index while the section is "totals".
    if (section == "totals") return gameRecord.teamTotals[teamIndex];
    if (playerIndex >= 0 && playerIndex < RosterSize) return gameRecord.rosters[teamIndex][playerIndex];
    // A player past the last roster line is read into a line that is cleared on each call, so his
    // figures are dropped.
    discardLine = BoxLine{};
    return discardLine;
}

void TformLoadGame::ReadPlayer(TickXMLp& parser)
{
    section = "player";
    BoxLine& line = StatTarget();
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "uni") CopyField(line.uni, value);
        else if (name == "name") CopyField(line.name, value);
        else if (name == "gp") line.gp = static_cast<uint8_t>(ReadInt(value));
    });
}

void TformLoadGame::ReadShots(TickXMLp& parser)
{
    ReadStatShots(parser, StatTarget());
}

void TformLoadGame::ReadGoalType(TickXMLp& parser)
{
    ReadStatGoalType(parser, StatTarget());
}

void TformLoadGame::ReadPenalty(TickXMLp& parser)
{
    BoxLine& line = StatTarget();
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "count") line.penaltyCount = ReadInt(value);
        else if (name == "seconds") line.penaltySeconds = ReadInt(value);
        else if (name == "minor") line.minorPenalties = ReadInt(value);
        else if (name == "major") line.majorPenalties = ReadInt(value);
        else if (name == "match") line.matchPenalties = ReadInt(value);
    });
}

void TformLoadGame::ReadMisc(TickXMLp& parser)
{
    BoxLine& line = StatTarget();
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "facewon") line.faceoffsWon = ReadInt(value);
        else if (name == "facelost") line.faceoffsLost = ReadInt(value);
        else if (name == "gb") line.groundBalls = ReadInt(value);
        else if (name == "dc") line.drawControls = ReadInt(value);
        else if (name == "turnover") line.turnovers = ReadInt(value);
        else if (name == "minutes") line.minutesPlayed = ReadInt(value);
        else if (name == "seconds") line.secondsPlayed = ReadInt(value);
    });
    // Recomputed after all attributes, so the total is right whatever order won and lost come in.
    // A side the element omits keeps the value the line already had.
    line.faceoffs = AddWrap(line.faceoffsWon, line.faceoffsLost);
}

void TformLoadGame::ReadGoalie(TickXMLp& parser)
{
    ReadStatGoalie(parser, StatTarget());
}

void TformLoadGame::ReadGoalieChange(TickXMLp& parser)
{
    GameRecord& g = gameRecord;
    // The record holds 39 changes; later ones are ignored whole, so that no
    // goalie is marked by a change that is not listed.
    if (g.goalieChangeCount >= GoalieChangeSlots - 1) return;
    int n = ++g.goalieChangeCount;
    GoalieChangeEntry& e = g.goalieChanges[n];
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "vh") {
            e.vh = TeamLetter(value);
        } else if (name == "prd") {
            e.prd = ReadInt(value);
        } else if (name == "time") {
            ReadClock(value, e.min, e.sec);
        } else if (name == "uni") {
            CopyField(e.uni, value);
            // Uses e.vh as read so far, so the team must precede the uni among the attributes.
            BoxLine* line = FindOrAddPlayerByUni(e.vh, e.uni);
            // Only the first change naming a player marks him. That number is the key by which the
            // rosters are put in goalie order.
            if (line->firstGoalieChange == 0) line->firstGoalieChange = n;
        }
    });
}

// ---- periods, plays, scores, penalties and display switches

void TformLoadGame::ReadPeriod(TickXMLp& parser)
{
    section = "period";
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "number") periodNumber = ReadInt(value);
        else if (name == "clock") periodClock = value;
    });
}

void TformLoadGame::AddPlayText(PlayEntry& entry, std::string_view head, std::string_view text)
{
    // textIndex takes the index of the text added last. The head is cut to PlayLineMax, and the
    // text to whatever room the head leaves.
    entry.textIndex = textCount++;
    const size_t n = std::min(head.size(), PlayLineMax), m = std::min(text.size(), PlayLineMax - n);
    // A value ends at the text's first zero byte, so the line holds none.
    KepListAddJoined(playTexts, head.substr(0, n), text.substr(0, m));
}

void TformLoadGame::ReadPlay(TickXMLp& parser)
{
    // Plays of a period number the lists do not have are dropped whole.
    if (periodNumber < 0 || periodNumber >= PlayPeriods) return;
    const int textsBefore = textCount;
    PlayEntry entry{};
    entry.kind = 'p';
    entry.clock[0] = '-';
    // The clock, padded to six and a space, heads a play's line.
    char head[sizeof entry.clock + 6] = {'-', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    size_t headLength = 7;
    // A play's elements are thousands: the names are told apart by length first.
    WalkAttributes(parser, scratch, [&](NameRef name, std::string_view value) {
        switch (name.text.size()) {
        case 4:
            if (name == "text") {
                std::string_view text = value;
                // A leading '*' marks a goal and is not shown in the line.
                if (!text.empty() && text[0] == '*') {
                    entry.goal = 1;
                    text.remove_prefix(1);
                }
                // Kind 'c' comes from an action of "MSG". It only drops the head when the action
                // attribute comes before the text.
                if (entry.kind == 'c') AddPlayText(entry, {}, text);
                else AddPlayText(entry, std::string_view(head, headLength), text);
                // Every play sets the last text, and only the last one
                // counts: a text that stands in the bytes being parsed is
                // copied when the parse ends.
                const auto at = reinterpret_cast<uintptr_t>(text.data()),
                           from = reinterpret_cast<uintptr_t>(parseInput.data());
                // The text counts as pending only when it lies wholly inside parseInput. The
                // addresses are compared as integers.
                lastPlayTextPending = text.size() <= parseInput.size() && at >= from &&
                    at - from <= parseInput.size() - text.size();
                if (lastPlayTextPending) lastPlayTextInInput = text;
                else lastPlayText = text;
            }
            break;
        case 5:
            if (name == "clock") {
                // CopyField, and the head beside it, byte by byte: a clock
                // is a few bytes.
                size_t n = 0;
                for (; n + 1 < sizeof entry.clock && n < value.size() && value[n] != '\0'; ++n)
                    head[n] = entry.clock[n] = value[n];
                entry.clock[n] = '\0';
                // The head is padded to at least six characters, then one blank. Example: clock
                // "12:34" has n = 5, giving headLength 7 and head "12:34  ".
                headLength = std::max<size_t>(n, 6) + 1;
                for (; n < headLength; ++n) head[n] = ' ';
            }
            break;
        case 6:
            if (name == "action") {
                size_t n = 0;
                for (; n + 1 < sizeof entry.action && n < value.size() && value[n] != '\0'; ++n)
                    entry.action[n] = value[n];
                entry.action[n] = '\0';
                if (value == "GOAL") entry.goal = 1;
                else if (value == "MSG") entry.kind = 'c';
            }
            break;
        case 2:
            if (name == "vh") entry.vh = TeamLetter(value);
            break;
        }
    });
    // An entry is stored even for a play with no attributes. Each stored entry has its matching
    // playOrder record, and ReleasePlayItems relies on the two matching.
    KepListAdd(periodPlays[periodNumber], &entry, sizeof entry);
    playOrder.push_back(static_cast<uint8_t>(periodNumber | (textCount != textsBefore ? PlayHasText : 0)));
}

void TformLoadGame::ReadComment(TickXMLp& parser)
{
    // Like a play, but there is never a head: the line is the text alone, under the clock "-".
    if (periodNumber < 0 || periodNumber >= PlayPeriods) return;
    const int textsBefore = textCount;
    PlayEntry entry{};
    entry.kind = 'c';
    CopyField(entry.clock, "-");
    WalkAttributes(parser, scratch, [&](NameRef name, std::string_view value) {
        if (name == "text") AddPlayText(entry, {}, value);
    });
    KepListAdd(periodPlays[periodNumber], &entry, sizeof entry);
    playOrder.push_back(static_cast<uint8_t>(periodNumber | (textCount != textsBefore ? PlayHasText : 0)));
}

void TformLoadGame::ReadScore(TickXMLp& parser)
{
    GameRecord& g = gameRecord;
    // Slot 0 stays unused, and scores past the last slot are ignored whole.
    if (g.scoreCount >= ScoreSlots - 1) return;
    ScoreEntry& e = g.scores[++g.scoreCount];
    auto lookUp = [&](char(&uni)[3], std::string_view name) {
        // Names are looked up on the team from the vh read so far, so vh must come first. A name
        // that matches no player leaves the uni empty.
        if (BoxLine* line = FindPlayerByName(e.vh, std::string(name).c_str())) CopyField(uni, line->uni);
    };
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "vh") e.vh = TeamLetter(value);
        else if (name == "prd") e.prd = ReadInt(value);
        else if (name == "time") ReadClock(value, e.min, e.sec);
        else if (name == "name") lookUp(e.scorerUni, value);
        else if (name == "assist1") lookUp(e.assist1Uni, value);
        else if (name == "assist2") lookUp(e.assist2Uni, value);
        else if (name == "type") {
            if (value == "PP") e.flags |= ScorePowerPlay;
            else if (value == "SH") e.flags |= ScoreShortHanded;
            else if (value == "PS") e.flags |= ScorePenaltyShot;
            else if (value == "SO") e.flags |= ScoreShootout;
        } else if (name == "seasong") e.seasonGoals = ReadInt(value);
        else if (name == "seasona1") e.seasonAssists1 = ReadInt(value);
        else if (name == "seasona2") e.seasonAssists2 = ReadInt(value);
    });
}

void TformLoadGame::ReadPen(TickXMLp& parser)
{
    GameRecord& g = gameRecord;
    // Same rules as scores: entries start at slot 1, extra penalties are ignored, and vh must
    // precede name for the uni lookup to find the right team.
    if (g.penaltyCount >= PenaltySlots - 1) return;
    PenaltyEntry& e = g.penalties[++g.penaltyCount];
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        if (name == "vh") e.vh = TeamLetter(value);
        else if (name == "prd") e.prd = ReadInt(value);
        else if (name == "time") ReadClock(value, e.min, e.sec);
        else if (name == "name") {
            if (BoxLine* line = FindPlayerByName(e.vh, std::string(value).c_str())) CopyField(e.uni, line->uni);
        } else if (name == "type") {
            if (value == "MINOR") e.flags |= PenaltyMinor;
            else if (value == "MAJOR") e.flags |= PenaltyMajor;
            else if (value == "MATCH") e.flags |= PenaltyMatch;
        } else if (name == "abbrev") CopyField(e.abbrev, value);
        else if (name == "desc") CopyField(e.desc, value);
        else if (name == "seconds") e.seconds = ReadInt(value);
        else if (name == "pp") {
            if (value == "Y") e.flags |= PenaltyManUp;
        }
    });
}

void TformLoadGame::ReadShow(TickXMLp& parser)
{
    ShowFlags& f = gameRecord.showFlags;
    // Every show element first puts all switches back to these defaults. The last show element
    // therefore decides, and any switch it leaves out takes its default.
    f = ShowFlags{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        static const struct {
            const char* name;
            int ShowFlags::*flag;
        } switches[] = {
            {"sog", &ShowFlags::sog},
            {"turnovers", &ShowFlags::turnovers},
            {"faceoffs", &ShowFlags::faceoffs},
            {"penalties", &ShowFlags::penalties},
            {"clears", &ShowFlags::clears},
            {"todetails", &ShowFlags::todetails},
            {"fouls", &ShowFlags::fouls},
            {"dcs", &ShowFlags::dcs},
            {"fpas", &ShowFlags::fpas},
            {"nll", &ShowFlags::nll},
            {"reversemin", &ShowFlags::reversemin},
        };
        // Each attribute name is checked against all eleven switches; an attribute matching none
        // changes nothing.
        for (const auto& s : switches)
            if (name == s.name) f.*(s.flag) = ReadInt(value);
    });
}
