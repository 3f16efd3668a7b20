#pragma once
// The game file loader: reads one "lcgame" document into gameRecord and into
// the play lists below. One instance for the run, never shown.
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "game/gamerecord.h"
#include "game/keplist.h"
#include "game/statreaders.h"
#include "game/textfile.h"
#include "platform/xmlparser.h"

// One play-by-play line, filed by period number in periodPlays.
struct PlayEntry {
    int kind;  // 'p' a play, 'c' a comment or a message
    char clock[9];  // "-" when the element gives none
    char action[23];
    int vh;  // 1 when the play's team is "H"
    uint8_t goal;
    int textIndex;  // the entry's line in playTexts
};

constexpr int PlayPeriods = 9;  // play lists for period numbers 0 to 8
constexpr size_t PlayLineMax = 511;  // a longer play-by-play line is cut

class TformLoadGame {
public:
    TformLoadGame();
    ~TformLoadGame();
    TformLoadGame(const TformLoadGame&) = delete;
    TformLoadGame& operator=(const TformLoadGame&) = delete;

    // True when the parse reached the end tag of "lcgame".
    bool LoadGameFile(const std::string& path);
    // The load of a game file's bytes in hand, as LoadGameFile loads the
    // bytes it reads, without the file and its work copy.
    bool LoadGameText(std::string_view text);
    void ResetLoadState();

    // The uniform of the team's player of that name, or "" (a text in the
    // record: copy it before the record changes).
    const char* FindPlayerUniByName(int team, const char* name);

    void parserGameBeginElement(TickXMLp& sender, const std::string& entry);
    void parserGameEndElement(TickXMLp& sender, const std::string& entry);
    void parserGameEmptyElement(TickXMLp& sender, const std::string& entry);

    TickXMLp parserGame;
    std::string fileName;
    std::string localCopyPath;
    std::string source, version, generated;
    std::string gameId;
    std::string conference;
    std::string lastPlayText;
    int visTimeoutsLeft = 3;
    int homeTimeoutsLeft = 3;
    std::string periodClock;
    bool loaded = false;
    // The last LoadGameFile refused the file as larger than InputFileMaxBytes.
    bool tooLarge = false;
    int officialCount = 0;
    int playerIndex = 0;
    int teamIndex = 0;
    int noteCount = 0;
    int periodNumber = 0;
    int textCount = 0;
    int starCount = 0;
    std::string section;
    KepList periodPlays[PlayPeriods];
    KepList playTexts;

private:
    // The game file's bytes, read again into the same buffer at every load
    // while the file does not outgrow it.
    FileBytes readBuffer;
    // Writes the work copy from readBuffer while the same bytes are parsed
    // (declared after it, so that a write in hand ends before it goes).
    ReplacingWriter workCopy;
    // The period of each play list entry in the order they were added, with
    // PlayHasText set when texts were added just before it.
    std::vector<uint8_t> playOrder;
    static constexpr uint8_t PlayHasText = 0x80;
    void ReleasePlayItems();
    bool ParseGameText(std::string_view text);

    enum class Element {
        Other,
        Lcgame,
        Venue,
        Status,
        Official,
        Note,
        Rules,
        Star,
        Team,
        Linescore,
        Lineprd,
        Totals,
        Shots,
        GoalType,
        Penalty,
        Misc,
        Goalie,
        GoalieChange,
        Powerplay,
        Player,
        Period,
        Plays,
        Play,
        Comment,
        Score,
        Pen,
        Show,
    };
    static Element ElementOf(std::string_view name);
    void Dispatch(TickXMLp& parser, const std::string& entry);

    void ReadLcgame(TickXMLp& parser);
    void ReadVenue(TickXMLp& parser);
    void ReadStatus(TickXMLp& parser);
    void ReadOfficial(TickXMLp& parser);
    void ReadStar(TickXMLp& parser);
    void ReadNote(TickXMLp& parser);
    void ReadRules(TickXMLp& parser);
    void ReadTeam(TickXMLp& parser);
    void ReadLinescore(TickXMLp& parser);
    void ReadLineprd(TickXMLp& parser);
    void ReadTotals(TickXMLp& parser);
    void ReadPowerplay(TickXMLp& parser);
    void ReadPlayer(TickXMLp& parser);
    void ReadShots(TickXMLp& parser);
    void ReadGoalType(TickXMLp& parser);
    void ReadPenalty(TickXMLp& parser);
    void ReadMisc(TickXMLp& parser);
    void ReadGoalie(TickXMLp& parser);
    void ReadGoalieChange(TickXMLp& parser);
    void ReadPeriod(TickXMLp& parser);
    void ReadPlay(TickXMLp& parser);
    void ReadComment(TickXMLp& parser);
    void ReadScore(TickXMLp& parser);
    void ReadPen(TickXMLp& parser);
    void ReadShow(TickXMLp& parser);

    BoxLine& StatTarget();
    // Files head and text as one line, cut to PlayLineMax, as the entry's text.
    void AddPlayText(PlayEntry& entry, std::string_view head, std::string_view text);

    // The attribute walks' room for values built anew, kept from element to
    // element and from load to load.
    AttrScratch scratch;
    // The text being parsed, and the last play's text while it is a part of
    // it: lastPlayText is set from it when the parse ends.
    std::string_view parseInput;
    std::string_view lastPlayTextInInput;
    bool lastPlayTextPending = false;
    void TakeLastPlayText();

    // Statistics of a player past the roster's room land here and are lost.
    BoxLine discardLine{};
};

extern TformLoadGame* formLoadGame;
