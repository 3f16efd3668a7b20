// The season and career loaders: what they store from a file, how a stored
// line is found by name key and added to a game line, and the sample files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/runpaths.h"
#include "game/textfile.h"
#include "game/valueforms.h"
#include "support/iocount.h"

namespace fs = std::filesystem;

namespace {

// A scratch directory for one test, made empty on construction and removed with its files on
// destruction, so every file a test writes sits under a path no other test shares.
class TempDir {
public:
    TempDir()
    {
        // The counter is static and atomic, so each TempDir in the process gets the next number.
        // Two directories in one test (a fixture's and one of its own) therefore never collide,
        // and the process id in the name keeps test programs running side by side apart.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
            ("fenwold-seasoncareer-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clearing first removes anything left at this exact path by an earlier run that had the
        // same process id, so a test starts with only the files it writes.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~TempDir()
    {
        // The error_code overload does not throw. A directory that cannot be removed is left
        // behind instead of an exception leaving a destructor, which would end the program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Writes content to the named file and returns its full path.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const fs::path file = dir_ / name;
        // Binary mode keeps "\r\n" and lone "\r" bytes exactly as given. The temporary stream is
        // destroyed at the end of the statement, which closes it, so the whole file is on disk
        // before any loader opens it.
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    // Builds a path without creating a file. The missing-file tests use it for a name never
    // written, and SampleTest passes "" to get the directory itself with a trailing separator.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

// A game-side line with every counter zero and only the name set. A merge with it therefore yields
// the stored figures alone, apart from the fields the merge clears.
BoxLine GameLine(const char* name)
{
    BoxLine line{};
    // CopyField bounds the copy by the field, so a long game name is cut here the same way the
    // loader cuts a long name read from a file.
    CopyField(line.name, name);
    return line;
}

// Season lists hand back untyped item pointers; each item is cast back to the BoxLine these lists
// hold.
const BoxLine& SeasonItem(int team, int i)
{
    return *static_cast<const BoxLine*>(KepListGet(SeasonLists[team], i));
}

// Career items are CareerLine records: a year text plus the BoxLine read for that player, reached
// as .line.
const CareerLine& CareerItem(int team, int i)
{
    return *static_cast<const CareerLine*>(KepListGet(CareerLists[team], i));
}

// Wraps player elements in a season document with an XML declaration, an lcseas root and CRLF line
// ends.
std::string Seas(const std::string& players)
{
    return "<?xml version=\"1.0\"?>\r\n<lcseas team=\"T\">\r\n" + players + "</lcseas>\r\n";
}

// The same wrapper for a career document, with an lccareer root.
std::string Car(const std::string& players)
{
    return "<?xml version=\"1.0\"?>\r\n<lccareer team=\"T\">\r\n" + players + "</lccareer>\r\n";
}

// Each test gets a new scratch directory and a new season loader. The stored lines themselves are
// read through SeasonLists, not through the loader object.
class SeasonTest : public ::testing::Test {
protected:
    TempDir dir;
    TformLoadSeason season;
};

// The career counterpart: a new scratch directory and loader per test, with stored lines read
// through CareerLists.
class CareerTest : public ::testing::Test {
protected:
    TempDir dir;
    TformLoadCareer career;
};

// ---- value forms the loaders add

TEST(SeasonValueForms, ClockSecondsAndWrap)
{
    // "m:ss" gives m*60+ss: 2*60+30 = 150.
    EXPECT_EQ(ReadClockSeconds("2:30"), 150);
    // Without a colon the whole text is minutes: 5*60 = 300.
    EXPECT_EQ(ReadClockSeconds("5"), 300);
    EXPECT_EQ(ReadClockSeconds(""), 0);
    EXPECT_EQ(ReadClockSeconds("4:00"), 240);
    // A leading blank is skipped and reading stops at the first non-digit: 1*60+5 = 65.
    EXPECT_EQ(ReadClockSeconds(" 1:5x"), 65);
    // Far past 32 bits: wraps instead of overflowing (UBSan would stop here).
    EXPECT_EQ(ReadClockSeconds("99999999999:99"),
              static_cast<int>(static_cast<unsigned>(INT_MAX) * 60u + 99u));
}

// ---- season file: what is stored

TEST_F(SeasonTest, EveryAttributeLandsInItsField)
{
    // Each attribute holds its own number, so a value landing in the wrong field shows. The 99s
    // (pts, facepct, goalie gp and gs) must land nowhere: the player's gp stays 7. win="0",
    // loss="" and tie="7" each give 1, so for these three the presence of the attribute counts,
    // not its value.
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Pat Quorl\" gp=\"7\">\r\n"
                                                     " <shots g=\"1\" a=\"2\" pts=\"99\" sh=\"3\" sog=\"4\" ps=\"5\" psatt=\"6\"></shots>\r\n"
                                                     " <goaltype gw=\"7\" pp=\"8\" sh=\"9\" ua=\"10\" fg=\"11\" ot=\"12\" en=\"13\" hat=\"14\" gt=\"15\" so=\"16\"></goaltype>\r\n"
                                                     " <penalties number=\"17\" minutes=\"2:30\" minor=\"18\" major=\"19\" match=\"20\" fouls=\"21\"></penalties>\r\n"
                                                     " <misc facewon=\"22\" facelost=\"23\" facepct=\"99\" gb=\"24\" dc=\"25\" to=\"26\" ct=\"27\" minutes=\"28\" seconds=\"29\"></misc>\r\n"
                                                     " <goalie gp=\"99\" gs=\"99\" minutes=\"30:31\" ga=\"32\" saves=\"33\" savebyprd=\"34,35\" sho=\"36\" win=\"0\" loss=\"\" tie=\"7\""
                                                     " ppg=\"37\" shg=\"38\" eng=\"39\" fpg=\"40\" sog=\"41\"></goalie>\r\n"
                                                     "</player>\r\n"));
    // True means the file was read through its end tag.
    ASSERT_TRUE(season.LoadSeason(0, path));
    ASSERT_EQ(KepListCount(SeasonLists[0]), 1);
    const BoxLine& s = SeasonItem(0, 0);
    EXPECT_STREQ(s.name, "Pat Quorl");
    // The file has no uniform attribute, and gs stays 0 because the only gs given is the goalie's,
    // which is not stored.
    EXPECT_STREQ(s.uni, "");
    EXPECT_EQ(s.gp, 7);
    EXPECT_EQ(s.gs, 0);
    // Pairs of stored value and wanted value, checked in a loop with the row index in the message.
    // Some rows are derived rather than read: faceoffs 45 = facewon 22 + facelost 23;
    // penaltySeconds 150 from "2:30"; goalie "30:31" split into 30 minutes and 31 seconds;
    // savebyprd "34,35" fills two periods and leaves the third 0.
    const std::vector<std::pair<int, int>> fields = {
        {s.goals, 1},
        {s.assists, 2},
        {s.shots, 3},
        {s.shotsOnGoal, 4},
        {s.penaltyShotGoals, 5},
        {s.penaltyShotAttempts, 6},
        {s.gameWinningGoals, 7},
        {s.powerPlayGoals, 8},
        {s.shortHandedGoals, 9},
        {s.unassistedGoals, 10},
        {s.firstGoals, 11},
        {s.overtimeGoals, 12},
        {s.emptyNetGoals, 13},
        {s.hatTricks, 14},
        {s.gameTyingGoals, 15},
        {s.shootoutGoals, 16},
        {s.penaltyCount, 17},
        {s.penaltySeconds, 150},
        {s.minorPenalties, 18},
        {s.majorPenalties, 19},
        {s.matchPenalties, 20},
        {s.fouls, 21},
        {s.faceoffsWon, 22},
        {s.faceoffsLost, 23},
        {s.faceoffs, 45},
        {s.groundBalls, 24},
        {s.drawControls, 25},
        {s.turnovers, 26},
        {s.causedTurnovers, 27},
        {s.minutesPlayed, 28},
        {s.secondsPlayed, 29},
        {s.goalieMinutes, 30},
        {s.goalieSeconds, 31},
        {s.goalsAgainst, 32},
        {s.saves, 33},
        {s.savesByPeriod[0], 34},
        {s.savesByPeriod[1], 35},
        {s.savesByPeriod[2], 0},
        {s.shutouts, 36},
        {s.wins, 1},
        {s.losses, 1},
        {s.ties, 1},
        {s.powerPlayGoalsAgainst, 37},
        {s.shortHandedGoalsAgainst, 38},
        {s.emptyNetGoalsAgainst, 39},
        {s.freePositionGoalsAgainst, 40},
        {s.shotsFaced, 41},
        {s.freePositionShots, 0},
        {s.freePositionGoals, 0},
        {s.firstGoalieChange, 0},
    };
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].first, fields[i].second) << "row " << i;
}

// Element and attribute names match in any case, and an end tag need not repeat the case of its
// start tag (</SHOTS> closes <Shots>).
TEST_F(SeasonTest, NamesOfElementsAndAttributesInAnyCase)
{
    // No declaration and no line breaks: the root alone is enough.
    const std::string path = dir.Write("s.xml",
                                       "<LCSEAS><PLAYER Name=\"Pat Quorl\" GP=\"3\"><Shots G=\"4\"></SHOTS></Player></LcSeas>");
    EXPECT_TRUE(season.LoadSeason(1, path));
    ASSERT_EQ(KepListCount(SeasonLists[1]), 1);
    EXPECT_STREQ(SeasonItem(1, 0).name, "Pat Quorl");
    EXPECT_EQ(SeasonItem(1, 0).gp, 3);
    EXPECT_EQ(SeasonItem(1, 0).goals, 4);
}

// A self-closing player is not stored at all. A self-closing shots inside a stored player sets
// nothing (goals stays 0), while the paired misc element after it is still read.
TEST_F(SeasonTest, SelfClosingElementsStoreNothing)
{
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Ann Brisk\" gp=\"4\"/>\r\n"
                                                     "<player name=\"Pat Quorl\" gp=\"5\"><shots g=\"9\"/><misc gb=\"2\"></misc></player>\r\n"));
    // Only the second player, whose elements are paired, gives a line.
    ASSERT_TRUE(season.LoadSeason(0, path));
    ASSERT_EQ(KepListCount(SeasonLists[0]), 1);
    EXPECT_STREQ(SeasonItem(0, 0).name, "Pat Quorl");
    EXPECT_EQ(SeasonItem(0, 0).goals, 0);
    EXPECT_EQ(SeasonItem(0, 0).groundBalls, 2);
    BoxLine result{};
    // The self-closing player cannot be found by name either.
    EXPECT_FALSE(season.GetSeasonLine(0, GameLine("Ann Brisk"), result));
}

// Penalty minutes take the clock form: "3:" is 3*60 = 180 with empty seconds, and ":30" gives 0,
// so nothing before the colon means no time at all.
TEST_F(SeasonTest, PenaltyMinutesForms)
{
    const struct {
        const char* minutes;
        int seconds;
    } cases[] = {
        {"2:30", 150},
        {"5", 300},
        {"", 0},
        {"0:45", 45},
        {"3:", 180},
        {":30", 0},
    };
    for (const auto& c : cases) {
        // The same file name is written over on each case; every load replaces team 0's list, so
        // it holds exactly one line.
        const std::string path = dir.Write("p.xml", Seas(std::string("<player name=\"A B\"><penalties minutes=\"") + c.minutes + "\"></penalties></player>"));
        ASSERT_TRUE(season.LoadSeason(0, path));
        ASSERT_EQ(KepListCount(SeasonLists[0]), 1);
        EXPECT_EQ(SeasonItem(0, 0).penaltySeconds, c.seconds) << c.minutes;
    }
}

// The saves-by-period list is read item by item. An empty item or a non-number ends it ("3,,5"
// keeps only 3; the 9 after "x" is lost), blanks around numbers are skipped, a minus sign is kept,
// and at most nine items are stored.
TEST_F(SeasonTest, SavesByPeriodListsAndNothingWrittenPastNine)
{
    const struct {
        const char* list;
        std::vector<int> saves;
    } cases[] = {
        {"3,4,5", {3, 4, 5, 0, 0, 0, 0, 0, 0}},
        {"3,,5", {3, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"3,4,", {3, 4, 0, 0, 0, 0, 0, 0, 0}},
        {" 7, -2 ,x,9", {7, -2, 0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1,2,3,4,5,6,7,8,9,10,11,12", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    // Each case builds its own file from the list under test.
    for (const auto& c : cases) {
        // The field after the nine periods is set first: a tenth item written
        // past the room would overwrite it.
        const std::string path = dir.Write("g.xml", Seas(std::string("<player name=\"A B\"><goalie ppg=\"77\" savebyprd=\"") + c.list + "\"></goalie></player>"));
        ASSERT_TRUE(season.LoadSeason(0, path));
        ASSERT_EQ(KepListCount(SeasonLists[0]), 1);
        const BoxLine& s = SeasonItem(0, 0);
        for (int p = 0; p < 9; ++p) EXPECT_EQ(s.savesByPeriod[p], c.saves[p]) << c.list << " period " << p + 1;
        // ppg is stored in the field after the nine periods. It still reads 77 when twelve items
        // are given, so nothing spilled past period nine.
        EXPECT_EQ(s.powerPlayGoalsAgainst, 77) << c.list;
        // The period list does not feed the saves total.
        EXPECT_EQ(s.saves, 0) << c.list;
    }
}

// A name longer than its field is cut and the next player is read normally. gp keeps its low 8
// bits.
TEST_F(SeasonTest, LongValuesAreCutToTheirField)
{
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Bartholomew Featherstonehaugh-Smythe\" gp=\"300\"></player>\r\n"
                                                     "<player name=\"Next Player\" gp=\"-1\"></player>\r\n"));
    ASSERT_TRUE(season.LoadSeason(0, path));
    ASSERT_EQ(KepListCount(SeasonLists[0]), 2);
    // Kept to 20 characters: "Bartholomew" (11), a blank, "Feathers" (8).
    EXPECT_STREQ(SeasonItem(0, 0).name, "Bartholomew Feathers");
    // 300 - 256 = 44.
    EXPECT_EQ(SeasonItem(0, 0).gp, 44);  // 300 keeps its low 8 bits
    EXPECT_STREQ(SeasonItem(0, 1).name, "Next Player");
    // -1 in 8 bits is 255.
    EXPECT_EQ(SeasonItem(0, 1).gp, 255);

    // The game file cuts the name at the same width, so the player is found.
    BoxLine result{};
    // The game name is cut to the same 20 characters, so both keys agree even though the full
    // names differ.
    EXPECT_TRUE(season.GetSeasonLine(0, GameLine("Bartholomew Featherstonehaugh"), result));
}

// Entities are decoded before a value is stored or read as a number: &amp; is "&", &#50; is "2",
// &#x33; is "3".
TEST_F(SeasonTest, ValuesAreEntityDecoded)
{
    // Decimal and hex character references are both covered.
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Jo &amp; Co Quorl\" gp=\"&#50;\"><shots g=\"&#x33;\"></shots></player>\r\n"));
    ASSERT_TRUE(season.LoadSeason(0, path));
    ASSERT_EQ(KepListCount(SeasonLists[0]), 1);
    EXPECT_STREQ(SeasonItem(0, 0).name, "Jo & Co Quorl");
    EXPECT_EQ(SeasonItem(0, 0).gp, 2);
    EXPECT_EQ(SeasonItem(0, 0).goals, 3);
}

// The file names the player in UTF-8 (bytes C3 AB); the game line holds the same letter as the
// single Windows-1252 byte EB.
TEST_F(SeasonTest, Utf8FileMatchesAWindows1252GameName)
{
    const std::string path = dir.Write("s.xml",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lcseas><player name=\"Zo\xC3\xAB Quill\" gp=\"2\"></player></lcseas>");
    ASSERT_TRUE(season.LoadSeason(0, path));
    BoxLine result{};
    // A match here means both names reach the same key.
    EXPECT_TRUE(season.GetSeasonLine(0, GameLine("Zo\xEB Quill"), result));
    EXPECT_EQ(result.gp, 2);
}

// The totals element is skipped; only player elements give lines.
TEST_F(SeasonTest, TotalsAreNotStored)
{
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Pat Quorl\" gp=\"3\"><shots g=\"2\"></shots></player>\r\n"
                                                     "<totals><shots g=\"150\"></shots></totals>\r\n"));
    ASSERT_TRUE(season.LoadSeason(0, path));
    ASSERT_EQ(KepListCount(SeasonLists[0]), 1);
    EXPECT_EQ(SeasonItem(0, 0).goals, 2);
    BoxLine result{};
    // There is no line stored under a totals name.
    EXPECT_FALSE(season.GetSeasonLine(0, GameLine("Totals"), result));
}

// ---- season file: load results and failures

TEST_F(SeasonTest, FileWithoutEndTagReturnsFalseAndKeepsItsLines)
{
    // The file stops inside the third player's name with no end tags.
    const std::string path = dir.Write("cut.xml",
                                       "<lcseas><player name=\"Pat Quorl\" gp=\"3\"></player><player name=\"Ann Brisk\" gp=\"4\"></player><player name=\"Cut Sh");
    // False for the cut file, yet the two complete players stay stored.
    EXPECT_FALSE(season.LoadSeason(0, path));
    EXPECT_EQ(KepListCount(SeasonLists[0]), 2);
    BoxLine result{};
    // The comma form finds the line stored as "first last".
    EXPECT_TRUE(season.GetSeasonLine(0, GameLine("Brisk, Ann"), result));
    EXPECT_EQ(result.gp, 4);
}

// Both teams are loaded from one file; a failed load of team 0 must leave team 1 alone.
TEST_F(SeasonTest, MissingFileEmptiesOnlyThatTeam)
{
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Pat Quorl\" gp=\"3\"></player>"));
    ASSERT_TRUE(season.LoadSeason(0, path));
    ASSERT_TRUE(season.LoadSeason(1, path));
    // A missing file returns false and empties team 0's list.
    EXPECT_FALSE(season.LoadSeason(0, dir.Path("gone.xml")));
    EXPECT_EQ(KepListCount(SeasonLists[0]), 0);
    BoxLine result{};
    EXPECT_FALSE(season.GetSeasonLine(0, GameLine("Pat Quorl"), result));
    // Team 1's line from the earlier load is still found.
    EXPECT_TRUE(season.GetSeasonLine(1, GameLine("Pat Quorl"), result));
}

// A file that is there but cannot be read: the error leaves LoadSeason with
// its message, after the list was emptied.
std::string UnreadableFile(const TempDir& dir)
{
    // Without root, a file with every permission removed fails to open.
    if (::geteuid() != 0) {
        std::string path = dir.Write("locked.xml", "<lcseas></lcseas>");
        // perms::none drops all read, write and execute bits for owner, group and others.
        fs::permissions(path, fs::perms::none);
        return path;
    }
    // Root reads every file; this one fails at its first read.
    return PathExists("/proc/self/mem") ? "/proc/self/mem" : "";
}

// A line is loaded first, so the emptying of the list can be seen.
TEST_F(SeasonTest, UnreadableFileThrowsAfterEmptyingTheList)
{
    const std::string good = dir.Write("s.xml", Seas("<player name=\"Pat Quorl\" gp=\"3\"></player>"));
    // The list holds one line before the failing load.
    ASSERT_TRUE(season.LoadSeason(0, good));
    const std::string path = UnreadableFile(dir);
    // When neither kind of unreadable file is at hand, the test is skipped rather than passed.
    if (path.empty()) GTEST_SKIP() << "no unreadable file on this system";
    try {
        season.LoadSeason(0, path);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    // The list was emptied before the error left LoadSeason.
    EXPECT_EQ(KepListCount(SeasonLists[0]), 0);
}

// Lone carriage returns separate the elements and the attributes; they count as white space.
TEST_F(SeasonTest, FileOfLoneCarriageReturnsLoads)
{
    const std::string path = dir.Write("cr.xml",
                                       "<lcseas>\r<player\rname=\"Pat Quorl\"\rgp=\"3\"></player>\r</lcseas>\r");
    EXPECT_TRUE(season.LoadSeason(0, path));
    EXPECT_EQ(KepListCount(SeasonLists[0]), 1);
}

// ---- season lines: lookup and merge

TEST_F(SeasonTest, FoundByNameKeyWhicheverWayTheNameIsWritten)
{
    // Two pairs share a key: the first player and the fourth differ only by a middle name, while
    // the second and fifth are one name written both ways.
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Quorl, Pat\" gp=\"1\"></player>\r\n"
                                                     "<player name=\"Ann Brisk\" gp=\"2\"></player>\r\n"
                                                     "<player name=\"P. Tull\" gp=\"3\"></player>\r\n"
                                                     "<player name=\"Quorl, Pat Ann\" gp=\"4\"></player>\r\n"
                                                     "<player name=\"Brisk, Ann\" gp=\"5\"></player>\r\n"));
    ASSERT_TRUE(season.LoadSeason(0, path));
    const struct {
        const char* game;
        int gp;
    } cases[] = {
        {"Pat Quorl", 1},
        {"PAT QUORL   ", 1},
        {"quorl,pat", 1},
        {"Brisk, Ann", 2},
        {"Ann Brisk", 2},  // the first of two equal keys wins
        {"P.Tull", 3},
        {"Tull, P.", 3},
        {"Quorl, Pat Ann", 4},
        {"Pat Ann Quorl", 0},  // middle name first: another key
        {"Ann Quorl", 0},
        {"", 0},
    };
    // Case, trailing blanks, a missing blank after a comma or a period, and the side of the comma
    // the surname is on all reach the same key. A middle name placed before the surname gives a
    // different key, and an empty name matches nothing.
    for (const auto& c : cases) {
        BoxLine result{};
        const bool found = season.GetSeasonLine(0, GameLine(c.game), result);
        // A gp of 0 in the table means "not found"; every stored player has a nonzero gp.
        EXPECT_EQ(found, c.gp != 0) << c.game;
        if (found) {
            EXPECT_EQ(result.gp, c.gp) << c.game;
        }
    }
}

// A lookup that finds nothing must not write a single byte of the result.
TEST_F(SeasonTest, PlayerNotInFileLeavesResultUntouched)
{
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Pat Quorl\" gp=\"3\"></player>"));
    ASSERT_TRUE(season.LoadSeason(0, path));
    BoxLine result;
    // The 0xA5 fill is a non-zero byte pattern, so any byte written by the lookup breaks the
    // comparison.
    std::memset(&result, 0xA5, sizeof result);
    BoxLine before = result;
    EXPECT_FALSE(season.GetSeasonLine(0, GameLine("Ann Brisk"), result));
    EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);
    // The lookup in team 1's list does not find the player stored for team 0.
    EXPECT_FALSE(season.GetSeasonLine(1, GameLine("Pat Quorl"), result));
    EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);
}

// Game counters are i+1 and stored ones 1000*(i+1), so each sum is distinct and a counter added
// into the wrong slot shows up.
TEST(AddStoredLine, EveryCounterAddedExceptSavesByPeriodAndFirstGoalieChange)
{
    BoxLine game{}, stored{};
    CopyField(game.name, "Pat Quorl");
    CopyField(game.uni, "12");
    CopyField(stored.name, "Quorl, Pat");
    CopyField(stored.uni, "7");
    // gp 100 + 200 = 300, kept to 8 bits: 44.
    game.gp = 100;
    stored.gp = 200;
    // gs is set on both lines, but the result's gs is cleared, not summed.
    game.gs = 1;
    stored.gs = 9;
    int g[BoxLineCounterCount], s[BoxLineCounterCount];
    for (int i = 0; i < BoxLineCounterCount; ++i) {
        g[i] = i + 1;
        s[i] = 1000 * (i + 1);
    }
    // Counter 0 is shots: INT_MAX + 2 wraps to INT_MIN + 1, as checked below.
    g[0] = INT_MAX;  // a sum past 32 bits wraps
    s[0] = 2;
    SetCounters(game, g);
    SetCounters(stored, s);
    const BoxLine storedBefore = stored;

    BoxLine result;
    // The 0x5A fill shows any field that AddStoredLine leaves unset.
    std::memset(&result, 0x5A, sizeof result);
    AddStoredLine(game, stored, result);

    EXPECT_STREQ(result.name, "");
    EXPECT_STREQ(result.uni, "");
    EXPECT_EQ(result.gp, 44);  // 300 in 8 bits
    EXPECT_EQ(result.gs, 0);
    int r[BoxLineCounterCount];
    GetCounters(result, r);
    // CounterIndex maps a field's offset to its place in the counter array; savesByPeriod covers
    // nine places starting at saves0.
    const int saves0 = CounterIndex(offsetof(BoxLine, savesByPeriod));
    const int firstChange = CounterIndex(offsetof(BoxLine, firstGoalieChange));
    for (int i = 0; i < BoxLineCounterCount; ++i) {
        const bool zero = (i >= saves0 && i < saves0 + 9) || i == firstChange;
        // The sum is formed in unsigned arithmetic so the wrapped value is computed without signed
        // overflow.
        const int want = zero ? 0 : static_cast<int>(static_cast<unsigned>(g[i]) + static_cast<unsigned>(s[i]));
        EXPECT_EQ(r[i], want) << "counter " << i;
    }
    // INT_MAX + 2 wrapped to 32 bits.
    EXPECT_EQ(result.shots, INT_MIN + 1);
    // The whole text fields are cleared, not just their first byte.
    const BoxLine cleared{};
    EXPECT_EQ(std::memcmp(result.name, cleared.name, sizeof result.name), 0);
    EXPECT_EQ(std::memcmp(result.uni, cleared.uni, sizeof result.uni), 0);
    // The stored line is an input only; every byte of it is unchanged.
    EXPECT_EQ(std::memcmp(&stored, &storedBefore, sizeof stored), 0);
}

// Traced sums: goals 10+2 = 12, shots 30+5 = 35, faceoffsLost 3+4 = 7. Faceoffs are 5+3 = 8 stored
// plus 5 from the game, 13 in all.
TEST_F(SeasonTest, SeasonLineIsGameLinePlusSeasonFigures)
{
    const std::string path = dir.Write("s.xml", Seas("<player name=\"Quorl, Pat\" gp=\"200\">\r\n"
                                                     " <shots g=\"10\" a=\"4\" sh=\"30\"></shots>\r\n"
                                                     " <misc facewon=\"5\" facelost=\"3\" minutes=\"400\" seconds=\"50\"></misc>\r\n"
                                                     " <goalie minutes=\"300:40\" saves=\"90\" savebyprd=\"20,30,40\"></goalie>\r\n"
                                                     "</player>\r\n"));
    ASSERT_TRUE(season.LoadSeason(0, path));
    BoxLine game = GameLine("Pat Quorl");
    CopyField(game.uni, "12");
    game.gp = 100;
    game.gs = 1;
    game.goals = 2;
    game.shots = 5;
    game.faceoffsWon = 1;
    game.faceoffsLost = 4;
    game.faceoffs = 5;
    game.secondsPlayed = 30;
    game.goalieSeconds = 50;
    game.savesByPeriod[0] = 6;
    game.firstGoalieChange = 1;

    BoxLine result{};
    ASSERT_TRUE(season.GetSeasonLine(0, game, result));
    EXPECT_STREQ(result.name, "");
    EXPECT_STREQ(result.uni, "");
    // gp 200 + 100 = 300, kept to 8 bits: 44.
    EXPECT_EQ(result.gp, 44);
    EXPECT_EQ(result.gs, 0);
    EXPECT_EQ(result.goals, 12);
    EXPECT_EQ(result.assists, 4);
    EXPECT_EQ(result.shots, 35);
    EXPECT_EQ(result.faceoffsWon, 6);
    EXPECT_EQ(result.faceoffsLost, 7);
    // Stored 5+3 = 8 plus the game's 5.
    EXPECT_EQ(result.faceoffs, 13);
    // Minutes and seconds are added apart; nothing is carried.
    EXPECT_EQ(result.minutesPlayed, 400);
    // 50 + 30 seconds stay 80 rather than becoming one more minute.
    EXPECT_EQ(result.secondsPlayed, 80);
    EXPECT_EQ(result.goalieMinutes, 300);
    EXPECT_EQ(result.goalieSeconds, 90);
    EXPECT_EQ(result.saves, 90);
    // Neither the game's 6 nor the stored 20, 30 and 40 reach the period saves of the result.
    for (int p = 0; p < 9; ++p) EXPECT_EQ(result.savesByPeriod[p], 0) << p;
    EXPECT_EQ(result.firstGoalieChange, 0);
    // The stored line is not changed by the lookup.
    EXPECT_EQ(SeasonItem(0, 0).goals, 10);
    EXPECT_EQ(SeasonItem(0, 0).savesByPeriod[1], 30);
}

// ---- career file

TEST_F(CareerTest, OnlyTheFiguresAfterTheLastTotalRowAreKept)
{
    // Stats rows set what the following elements fill. The shots before any row and the figures of
    // the two yearly rows are overwritten, and only what follows the TOTAL row is kept.
    const std::string path = dir.Write("c.xml", Car("<player name=\"Pat Quorl\" school_year=\"SR\">\r\n"
                                                    " <shots g=\"90\"></shots>\r\n"  // before the first row: skipped
                                                    " <stats year=\"2012\" gp=\"10\" gs=\"8\"></stats><shots g=\"4\" sh=\"20\"></shots><misc gb=\"7\"></misc>\r\n"
                                                    " <stats year=\"2013\" gp=\"12\" gs=\"11\"></stats><shots g=\"6\" sh=\"25\"></shots><misc gb=\"9\"></misc>\r\n"
                                                    " <stats year=\"TOTAL\" gp=\"22\" gs=\"19\"></stats><shots g=\"10\" sh=\"45\"></shots>\r\n"
                                                    " <goaltype pp=\"3\"></goaltype><cautions number=\"2\" minutes=\"4:00\" fouls=\"5\"></cautions>\r\n"
                                                    " <misc gb=\"16\" facewon=\"5\" facelost=\"3\"></misc><goalie saves=\"11\" win=\"\"></goalie>\r\n"
                                                    "</player>\r\n"));
    career.LoadCareer(0, path);
    ASSERT_EQ(KepListCount(CareerLists[0]), 1);
    // One player with a TOTAL row gives exactly one line.
    const CareerLine& c = CareerItem(0, 0);
    EXPECT_STREQ(c.year, "TOTAL");
    EXPECT_STREQ(c.line.name, "Pat Quorl");
    EXPECT_EQ(c.line.gp, 22);
    EXPECT_EQ(c.line.gs, 19);
    EXPECT_EQ(c.line.goals, 10);
    EXPECT_EQ(c.line.shots, 45);
    EXPECT_EQ(c.line.powerPlayGoals, 3);
    EXPECT_EQ(c.line.penaltyCount, 2);
    // The cautions element feeds the penalty fields: "4:00" gives 4*60 = 240.
    EXPECT_EQ(c.line.penaltySeconds, 240);
    EXPECT_EQ(c.line.fouls, 5);
    EXPECT_EQ(c.line.groundBalls, 16);
    EXPECT_EQ(c.line.faceoffsWon, 5);
    EXPECT_EQ(c.line.faceoffsLost, 3);
    EXPECT_EQ(c.line.faceoffs, 8);
    EXPECT_EQ(c.line.saves, 11);
    // An empty win attribute still counts as 1, as in the season file.
    EXPECT_EQ(c.line.wins, 1);

    // The game line uses the comma form of the name.
    BoxLine game = GameLine("Quorl, Pat");
    game.gp = 1;
    game.gs = 1;
    game.goals = 2;
    game.faceoffsLost = 4;
    BoxLine result{};
    ASSERT_TRUE(career.GetCareerLine(0, game, result));
    // 22 + 1 = 23, while gs is cleared as in the season merge.
    EXPECT_EQ(result.gp, 23);
    EXPECT_EQ(result.gs, 0);
    EXPECT_EQ(result.goals, 12);
    EXPECT_EQ(result.faceoffsLost, 7);
    EXPECT_EQ(result.penaltySeconds, 240);
    EXPECT_STREQ(result.name, "");
}

// Only two players here get a line. The year in effect at the player's end tag decides, so a TOTAL
// row followed by another year does not count. A TOTAL row lacking gp or gs keeps the values
// earlier rows set: 8 from 2013 and 6 from 2012. A row without a year keeps TOTAL; its gp is 11,
// and with no gs given, gs stays 0. The self-closing TOTAL row is not read, so the last player has
// no line.
TEST_F(CareerTest, WhichPlayersGetALine)
{
    const std::string path = dir.Write("c.xml", Car(
                                                    // TOTAL first, then another year: the row in effect at the end tag decides
                                                    "<player name=\"Ann Early\"><stats year=\"TOTAL\" gp=\"9\"></stats><stats year=\"2013\" gp=\"4\"></stats></player>\r\n"
                                                    // no TOTAL row at all
                                                    "<player name=\"Bo None\"><stats year=\"2012\" gp=\"5\"></stats></player>\r\n"
                                                    // "Total" is an ordinary year: case counts
                                                    "<player name=\"Cy Case\"><stats year=\"Total\" gp=\"6\"></stats></player>\r\n"
                                                    // neither do blanks
                                                    "<player name=\"Di Blank\"><stats year=\"TOTAL \" gp=\"6\"></stats></player>\r\n"
                                                    // a TOTAL row without gp or gs keeps the earlier rows' values
                                                    "<player name=\"Ed Carry\"><stats year=\"2012\" gp=\"7\" gs=\"6\"></stats><stats year=\"2013\" gp=\"8\"></stats>"
                                                    "<stats year=\"TOTAL\"></stats></player>\r\n"
                                                    // a row without a year keeps the year in effect
                                                    "<player name=\"Fay Keep\"><stats year=\"TOTAL\" gp=\"3\"></stats><stats gp=\"11\"></stats><shots g=\"2\"></shots></player>\r\n"
                                                    // a year past its room is cut, and the cut text is not TOTAL
                                                    "<player name=\"Gus Long\"><stats year=\"TOTAL-CAREER-ALL\" gp=\"2\"></stats></player>\r\n"
                                                    // self-closing: nothing read, nothing stored
                                                    "<player name=\"Hal Shut\"/>\r\n"
                                                    "<player name=\"Ivy Last\"><stats year=\"TOTAL\" gp=\"300\" gs=\"257\"/></player>\r\n"));
    career.LoadCareer(1, path);
    const struct {
        const char* name;
        bool found;
        int gp;
        int gs;
    } cases[] = {
        {"Ann Early", false, 0, 0},
        {"Bo None", false, 0, 0},
        {"Cy Case", false, 0, 0},
        {"Di Blank", false, 0, 0},
        {"Ed Carry", true, 8, 6},
        {"Fay Keep", true, 11, 0},
        {"Gus Long", false, 0, 0},
        {"Hal Shut", false, 0, 0},
        {"Ivy Last", false, 0, 0},
    };
    // A lookup decides found or not; for found players the stored line is then checked for gp and
    // gs.
    for (const auto& c : cases) {
        BoxLine result{};
        ASSERT_EQ(career.GetCareerLine(1, GameLine(c.name), result), c.found) << c.name;
        if (!c.found) continue;
        // Stored lines are searched by exact name, since the list order is not the table order.
        const CareerLine* stored = nullptr;
        for (int i = 0; i < KepListCount(CareerLists[1]); ++i)
            if (std::strcmp(CareerItem(1, i).line.name, c.name) == 0) stored = &CareerItem(1, i);
        ASSERT_NE(stored, nullptr) << c.name;
        EXPECT_EQ(stored->line.gp, c.gp) << c.name;
        EXPECT_EQ(stored->line.gs, c.gs) << c.name;
    }
    // Only the two players traced above were stored.
    EXPECT_EQ(KepListCount(CareerLists[1]), 2);
    EXPECT_EQ(CareerItem(1, 1).line.goals, 2);
}

// A TOTAL row's gp and gs keep their low 8 bits.
TEST_F(CareerTest, GamesPlayedAndStartedKeepTheirLowBits)
{
    const std::string path = dir.Write("c.xml", Car("<player name=\"Ivy Last\"><stats year=\"TOTAL\" gp=\"300\" gs=\"257\"></stats></player>\r\n"));
    career.LoadCareer(0, path);
    ASSERT_EQ(KepListCount(CareerLists[0]), 1);
    EXPECT_EQ(CareerItem(0, 0).line.gp, 44);
    // 257 - 256 = 1.
    EXPECT_EQ(CareerItem(0, 0).line.gs, 1);
}

// Names with underscores are read as whole names, so the parse goes on past them. Unknown names
// are skipped: per_game's g does not reach goals, while the later shots g does.
TEST_F(CareerTest, NamesWithUnderscoresAreReadAndUnknownOnesIgnored)
{
    const std::string path = dir.Write("c.xml", Car("<player name=\"Pat Quorl\" school_year=\"SR\" home_town=\"Fenwick\">\r\n"
                                                    " <stats year=\"TOTAL\" gp=\"5\" gs_pct=\"80\"></stats>\r\n"
                                                    " <per_game g=\"9\"></per_game>\r\n"
                                                    " <shots g=\"3\" shot_pct=\"0.2\"></shots>\r\n"
                                                    "</player>\r\n"));
    // school_year, home_town and gs_pct stand in the element's attributes but change nothing.
    career.LoadCareer(0, path);
    ASSERT_EQ(KepListCount(CareerLists[0]), 1);
    EXPECT_EQ(CareerItem(0, 0).line.gp, 5);
    // The 3 comes from shots; per_game's 9 was ignored.
    EXPECT_EQ(CareerItem(0, 0).line.goals, 3);
}

// Names in the game file are entity-decoded; the career file's must be too,
// or such a player never gets his career line.
TEST_F(CareerTest, PlayerAndRowValuesAreEntityDecoded)
{
    // &amp; gives "&", &#39; an apostrophe, &#65; the "A" that makes the year TOTAL, and &#55;
    // gives gp 7.
    const std::string path = dir.Write("c.xml", Car("<player name=\"Jo &amp; Co Quorl\"><stats year=\"TOTAL\" gp=\"4\"></stats><shots g=\"2\"></shots></player>\r\n"
                                                    "<player name=\"Ann D&#39;Arcy\"><stats year=\"TOT&#65;L\" gp=\"&#55;\"></stats></player>\r\n"));
    career.LoadCareer(0, path);
    ASSERT_EQ(KepListCount(CareerLists[0]), 2);
    EXPECT_STREQ(CareerItem(0, 0).line.name, "Jo & Co Quorl");
    BoxLine result{};
    ASSERT_TRUE(career.GetCareerLine(0, GameLine("Jo & Co Quorl"), result));
    EXPECT_EQ(result.gp, 4);
    EXPECT_EQ(result.goals, 2);
    // The decoded apostrophe is part of the key, so the comma form finds the second line.
    ASSERT_TRUE(career.GetCareerLine(0, GameLine("D'Arcy, Ann"), result));
    EXPECT_EQ(result.gp, 7);
}

// The cut file has one complete player and a second cut off before its end tag.
TEST_F(CareerTest, CutShortMissingAndUnreadableFiles)
{
    const std::string cut = dir.Write("cut.xml",
                                      "<lccareer><player name=\"Pat Quorl\"><stats year=\"TOTAL\" gp=\"3\"></stats></player>"
                                      "<player name=\"Ann Brisk\"><stats year=\"TOTAL\" gp=\"4\"></stats></pla");
    career.LoadCareer(0, cut);
    BoxLine result{};
    EXPECT_TRUE(career.GetCareerLine(0, GameLine("Pat Quorl"), result));
    EXPECT_FALSE(career.GetCareerLine(0, GameLine("Ann Brisk"), result));
    // Team 1 is loaded too, so it keeps a line while team 0 is emptied below.
    career.LoadCareer(1, cut);

    // A missing file empties only team 0's career list.
    career.LoadCareer(0, dir.Path("gone.xml"));
    EXPECT_EQ(KepListCount(CareerLists[0]), 0);
    EXPECT_FALSE(career.GetCareerLine(0, GameLine("Pat Quorl"), result));
    EXPECT_TRUE(career.GetCareerLine(1, GameLine("Pat Quorl"), result));

    const std::string path = UnreadableFile(dir);
    if (path.empty()) GTEST_SKIP() << "no unreadable file on this system";
    try {
        // An unreadable file throws with its path in the message and empties team 1's list as
        // well.
        career.LoadCareer(1, path);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(KepListCount(CareerLists[1]), 0);
}

// A file far larger than any season or career file is refused as a file
// that cannot be read is, with the reason, and without a byte of it read.
TEST(SeasonAndCareer, AFileLargerThanAnyIsRefusedUnreadAfterEmptyingTheList)
{
    // Both loaders share one refusal rule for files too large to be season or career files.
    TempDir dir;
    TformLoadSeason season;
    TformLoadCareer career;
    const std::string seas = dir.Write("s.xml", Seas("<player name=\"Pat Quorl\" gp=\"3\"></player>"));
    const std::string car = dir.Write("c.xml", Car("<player name=\"Pat Quorl\"><stats year=\"TOTAL\" gp=\"3\"></stats></player>"));
    // An empty file grown to one byte past InputFileMaxBytes; resize_file on a new file leaves it
    // sparse.
    const std::string big = dir.Write("movie.mkv", "");
    fs::resize_file(big, InputFileMaxBytes + 1);  // sparse: no room taken on the disk

    // Each case pairs a good load and a big load with the list they fill. The good load runs
    // first, so the emptying by the refused load can be seen.
    struct Case {
        const char* what;
        std::function<void()> loadGood, loadBig;
        const KepList& list;
    } cases[] = {
        {"season", [&] { season.LoadSeason(1, seas); }, [&] { season.LoadSeason(1, big); }, SeasonLists[1]},
        {"career", [&] { career.LoadCareer(1, car); }, [&] { career.LoadCareer(1, big); }, CareerLists[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.loadGood();
        ASSERT_EQ(KepListCount(c.list), 1);
        // iocount reports bytes read by the process so far; the refusal must read almost nothing
        // of the file.
        const iocount::Bytes before = iocount::Now();
        try {
            c.loadBig();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + big + " (larger than 64 MB)");
        }
        const iocount::Bytes after = iocount::Now();
        EXPECT_EQ(KepListCount(c.list), 0);
        // Where the count is not known, only the message and the emptied list are checked.
        if (before.known) {
            EXPECT_LT(after.read - before.read, 64u * 1024);
        }
    }
}

TEST_F(CareerTest, PlayerNotInFileLeavesResultUntouched)
{
    const std::string path = dir.Write("c.xml", Car("<player name=\"Pat Quorl\"><stats year=\"TOTAL\" gp=\"3\"></stats></player>"));
    career.LoadCareer(0, path);
    BoxLine result;
    std::memset(&result, 0xA5, sizeof result);
    const BoxLine before = result;
    EXPECT_FALSE(career.GetCareerLine(0, GameLine("Ann Brisk"), result));
    EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);
}

// ---- the sample files

class SampleTest : public ::testing::Test {
protected:
    // Points runPaths at this test's scratch directory and a work file name before the sample game
    // file is loaded into gameRecord, whose rosters the tests below walk.
    void SetUp() override
    {
        // Path("") ends in a separator; pop_back drops it so startDir names the directory itself.
        runPaths.startDir = dir.Path("");
        runPaths.startDir.pop_back();
        runPaths.workFileName = "1.xml";
        // Every sample test fails at once if the game file does not load.
        ASSERT_TRUE(game.LoadGameFile(Sample("lcgame.xml")));
    }
    static std::string Sample(const char* name)
    {
        // FENWOLD_SOURCE_DIR is a macro giving the root of the source tree, under which the sample
        // files sit.
        return std::string(FENWOLD_SOURCE_DIR) + "/data/samples/" + name;
    }
    // Exact-name search through one team's roster; nullptr when the name is not there.
    const BoxLine* Roster(int team, const char* name)
    {
        for (const BoxLine& line : gameRecord.rosters[team])
            if (std::strcmp(line.name, name) == 0) return &line;
        return nullptr;
    }

    TempDir dir;
    TformLoadGame game;
    TformLoadSeason season;
    TformLoadCareer career;
};

// Every non-blank roster line must be found in its team's season file, whatever way the name is
// written there.
TEST_F(SampleTest, EveryRosterPlayerHasASeasonLine)
{
    ASSERT_TRUE(season.LoadSeason(0, Sample("vseas.xml")));
    ASSERT_TRUE(season.LoadSeason(1, Sample("hseas.xml")));
    for (int team = 0; team < 2; ++team) {
        int found = 0;
        for (const BoxLine& line : gameRecord.rosters[team]) {
            if (IsBlank(line.name)) continue;
            BoxLine result{};
            EXPECT_TRUE(season.GetSeasonLine(team, line, result)) << line.name;
            ++found;
        }
        // 25 named roster lines per team, against 27 season lines.
        EXPECT_EQ(found, 25) << team;
        // Two players of the season file did not play.
        EXPECT_EQ(KepListCount(SeasonLists[team]), 27) << team;
    }

    // "Ashdale, Corwin" in the season file: gp 8, g 15, a 5, sh 26.
    const BoxLine* ashdale = Roster(0, "Corwin Ashdale");
    // The season file writes this player as "surname, first name"; the lookup still finds him.
    ASSERT_NE(ashdale, nullptr);
    BoxLine result{};
    ASSERT_TRUE(season.GetSeasonLine(0, *ashdale, result));
    EXPECT_EQ(result.gp, ashdale->gp + 8);
    EXPECT_EQ(result.goals, ashdale->goals + 15);
    EXPECT_EQ(result.assists, ashdale->assists + 5);
    EXPECT_EQ(result.shots, ashdale->shots + 26);
    EXPECT_EQ(result.fouls, ashdale->fouls + 7);

    // A goalie: game saves by period do not reach the season line.
    const BoxLine* teague = Roster(0, "Brannock Teague");
    ASSERT_NE(teague, nullptr);
    // A nonzero goalie order makes sure this is a goalie, so the zero checks below are not
    // trivially true.
    ASSERT_NE(teague->firstGoalieChange, 0);
    ASSERT_TRUE(season.GetSeasonLine(0, *teague, result));
    EXPECT_EQ(result.saves, teague->saves + 123);
    EXPECT_EQ(result.goalsAgainst, teague->goalsAgainst + 63);
    EXPECT_EQ(result.wins, teague->wins + 1);
    // Period saves and goalie order are cleared in the merge even for a goalie.
    EXPECT_EQ(result.savesByPeriod[0], 0);
    EXPECT_EQ(result.firstGoalieChange, 0);
}

// Players with no TOTAL row, or no entry in the file, get no career line.
TEST_F(SampleTest, CareerLinesOnlyForPlayersWithATotalRow)
{
    career.LoadCareer(0, Sample("vcar.xml"));
    career.LoadCareer(1, Sample("hcar.xml"));
    for (int team = 0; team < 2; ++team) {
        int found = 0, missing = 0;
        for (const BoxLine& line : gameRecord.rosters[team]) {
            if (IsBlank(line.name)) continue;
            BoxLine result{};
            (career.GetCareerLine(team, line, result) ? found : missing)++;
        }
        // 21 + 4 = 25 named roster lines per team.
        EXPECT_EQ(found, 21) << team;
        EXPECT_EQ(missing, 4) << team;
    }
    BoxLine result{};
    // This player gets no career line.
    const BoxLine* pole = Roster(0, "Garrick Pole");
    ASSERT_NE(pole, nullptr);
    EXPECT_FALSE(career.GetCareerLine(0, *pole, result));

    // Dace Merriot's TOTAL row: gp 40, gs 34, g 55, a 34, sh 156, gb 118.
    const BoxLine* merriot = Roster(0, "Dace Merriot");
    ASSERT_NE(merriot, nullptr);
    ASSERT_TRUE(career.GetCareerLine(0, *merriot, result));
    // Each sum is the game figure plus the TOTAL row's, and gs is cleared; the 180 penalty seconds
    // come from the same row.
    EXPECT_EQ(result.gp, merriot->gp + 40);
    EXPECT_EQ(result.gs, 0);
    EXPECT_EQ(result.goals, merriot->goals + 55);
    EXPECT_EQ(result.assists, merriot->assists + 34);
    EXPECT_EQ(result.shots, merriot->shots + 156);
    EXPECT_EQ(result.groundBalls, merriot->groundBalls + 118);
    EXPECT_EQ(result.penaltySeconds, merriot->penaltySeconds + 180);
}

}  // namespace
