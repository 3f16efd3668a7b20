// The text of the scoreboard and the seven pages after a completed load,
// without a window: every label and list line against the checked-in
// expected file of its game (the very files the window test compares the
// widgets with), the order of tied players on every page and refresh, and
// the play-by-play word wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/fmloadg.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/keplist.h"
#include "pages/pages.h"
#include "pages/textwrapper.h"
#include "platform/win1252.h"
#include "support/golden.h"
#include "support/startdir.h"

namespace fs = std::filesystem;

namespace {

using golden::ReadFile;

// The text a widget shows for the bytes, as UTF-8: up to the first zero
// byte, a carriage return read as a line break.
std::string Shown(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        if (c == '\0')
            break;
        char32_t u = c == '\r' ? U'\n' : win1252::ToUnicode(static_cast<unsigned char>(c));
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// The dump of the window test: one line per label line or list line, each
// framed in bars so that leading and trailing blanks show in a diff.
class PageDump {
public:
    void Section(const std::string& name) { out += "== " + name + " ==\n"; }

    void Label(const std::string& name, const std::string& bytes)
    {
        const std::string text = Shown(bytes);
        if (text.find('\n') == std::string::npos) {
            out += name + " |" + text + "|\n";
            return;
        }
        out += name + "\n";
        std::string line;
        std::istringstream in(text + "\n");
        for (std::string line; std::getline(in, line);)
            out += "  |" + line + "|\n";
    }

    // A list scrolls no further than to its last full page: the layout's
    // play list shows 20 rows, its summary list 23; the other lists that a
    // page scrolls show fewer rows than the page keeps in view.
    void List(const std::string& name, const pages::List& list)
    {
        static const std::map<std::string, int> rows = {{"lbPlays", 20}, {"lbSummary", 23}};
        const int count = static_cast<int>(list.lines.size());
        int top = list.top;
        if (auto it = rows.find(name); it != rows.end())
            top = std::min(top, std::max(0, count - it->second));
        out += name + " (" + std::to_string(count) + " lines, top " + std::to_string(top) + ")\n";
        for (const std::string& line : list.lines)
            out += "  |" + Shown(line) + "|\n";
    }

    void Table(const std::string& label, const std::string& list, const pages::Table& table)
    {
        Label(label, table.heading);
        List(list, table.list);
    }

    std::string out;
};

void ExpectGolden(const std::string& name, const std::string& actual)
{
    golden::ExpectGolden(name, actual, "the pages' text");
}

// Every page as one refresh builds them, in the refresh's order: the pages
// sort the rosters and claim lines between them.
struct Refresh {
    pages::Scoreboard board;
    pages::GeneralInfo info;
    pages::Table rosters[2];
    pages::ScoresPenalties scoring;
    pages::TeamStats team;
    pages::StatsTable goalies[2];
    pages::StatsTable players[2];
    pages::Table plays;
    pages::Table summary;

    explicit Refresh(int playsPeriod)
    {
        board = pages::BuildScoreboard();
        info = pages::BuildGeneralInfo();
        rosters[0] = pages::BuildRoster(0);
        rosters[1] = pages::BuildRoster(1);
        scoring = pages::BuildScoresPenalties();
        team = pages::BuildTeamStats();
        goalies[0] = pages::BuildGoalieStats(0);
        goalies[1] = pages::BuildGoalieStats(1);
        players[0] = pages::BuildPlayerStats(0);
        players[1] = pages::BuildPlayerStats(1);
        plays = pages::BuildPlayByPlay(playsPeriod);
        summary = pages::BuildSummary();
    }
};

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!formLoadGame)
            formLoadGame = new TformLoadGame;
        // The switches outlive a load; each test starts as a fresh run does.
        gameRecord.showFlags = ShowFlags{};
    }

    void Load(const fs::path& source)
    {
        dir.Write("game.xml", ReadFile(source));
        ASSERT_TRUE(formLoadGame->LoadGameFile("game.xml")) << source;
    }

    TempStartDir dir;
};

struct GoldenCase {
    const char* name;
    const char* source;  // under the source tree
};

class PagesGoldenTest : public PagesTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(PagesGoldenTest, EveryLabelAndLineAsExpected)
{
    const GoldenCase& c = GetParam();
    Load(fs::path(FENWOLD_SOURCE_DIR) / c.source);
    const Refresh r(1);
    PageDump d;

    d.Section("Scoreboard");
    d.Label("caption", r.board.caption);
    d.Label("lblInfo", formLoadGame->fileName);
    d.Label("lblBoardHomeid", r.board.homeId);
    d.Label("lblBoardHscore", r.board.homeScore);
    d.Label("lblBoardPrdHdg", "Prd");  // the layout's own heading
    d.Label("lblBoardPrd", r.board.period);
    d.Label("lblBoardVisid", r.board.visId);
    d.Label("lblBoardVscore", r.board.visScore);
    d.Label("lblBoardVhasball", "");
    d.Label("lblBoardHhasball", "");
    d.Label("lblBoardTmInfo", r.board.teamInfo);
    d.Label("lblBoardLastPlay", r.board.lastPlay);
    d.Label("lblBoardVtol", r.board.visTimeouts);
    d.Label("lblBoardHtol", r.board.homeTimeouts);

    d.Section("General info");
    d.Label("lblSummaryTeams", r.info.teams);
    d.Label("lblSummaryGeneral", r.info.general);
    d.Label("lblSummaryOfficials", r.info.officials);
    d.Label("lblSummaryStars", r.info.stars);
    d.Label("lblSummaryNotes", r.info.notes);
    d.Table("lblSummaryHroster", "lbHroster", r.rosters[1]);
    d.Table("lblSummaryVroster", "lbVroster", r.rosters[0]);

    d.Section("Summary");
    d.Table("lblSummary", "lbSummary", r.summary);

    d.Section("Team stats");
    d.Table("lblTeamSummary", "lbTeamSummary", r.team.summary);
    d.Table("lblTeamGoals", "lbTeamGoals", r.team.goals);
    d.Table("lblTeamShots", "lbTeamShots", r.team.shots);
    d.Table("lblTeamGbs", "lbTeamGbs", r.team.groundBalls);
    d.Table("lblTeamPps", "lbTeamPps", r.team.lowerLeft);
    d.Table("lblTeamPens", "lbTeamPens", r.team.lowerRight);

    const char* const side[] = {"V", "H"};
    for (int t : {1, 0}) {
        const std::string s = side[t];
        d.Section(t == 1 ? "Home stats" : "Visitor stats");
        d.Label("lblStats" + s + "team", r.players[t].team);
        d.Table("lblStats" + s + "stats", "lbStats" + s + "stats", r.players[t].table);
        d.Table("lblStats" + s + "goalie", "lbStats" + s + "goalie", r.goalies[t].table);
    }

    d.Section("Play-by-play");
    // A button for the first period and for every later one the game reached.
    std::vector<int> periods{1};
    for (int p = 2; p <= 7; ++p)
        if (gameRecord.currentPeriod >= p)
            periods.push_back(p);
    const char* const buttons[] = {"", "btn1st", "btn2nd", "btn3rd", "btn4th", "btn5th", "btn6th", "btn7th"};
    std::string shown;
    for (int p : periods)
        shown += std::string(" ") + buttons[p];
    d.out += "buttons" + shown + "\n";
    d.Table("lblPlays", "lbPlays", r.plays);
    for (int p : periods) {
        d.Section(std::string("Play-by-play after ") + buttons[p]);
        d.Table("lblPlays", "lbPlays", pages::BuildPlayByPlay(p));
    }

    d.Section("Scores/Penalties");
    d.Label("lblScoringSummary", " Scoring summary");  // the layout's own heading
    d.List("lbScoringSummary", r.scoring.scoring);
    d.Table("lblHpens", "lbHpens", r.scoring.penalties[1]);
    d.Table("lblVpens", "lbVpens", r.scoring.penalties[0]);

    ExpectGolden(std::string("pages_") + c.name + ".txt", d.out);
}

INSTANTIATE_TEST_SUITE_P(Games, PagesGoldenTest,
                         ::testing::Values(GoldenCase{"lcgame", "data/samples/lcgame.xml"},
                                           GoldenCase{"pregame", "tests/data/pages/pregame.xml"},
                                           GoldenCase{"overtime", "tests/data/pages/overtime.xml"},
                                           GoldenCase{"stray", "tests/data/pages/stray.xml"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- lists that open on their end ----

// The lists of events open on their newest line, each with as many lines as
// its designed size shows; every other list opens on its first line.
TEST_F(PagesTest, TheListsOfEventsOpenOnTheirEndWithTheirDesignedCounts)
{
    Load(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml");
    const Refresh r(1);
    const struct {
        const char* name;
        const pages::List& list;
        int designed;
    } ends[] = {
        {"lbScoringSummary", r.scoring.scoring, 13},
        {"lbVpens", r.scoring.penalties[0].list, 4},
        {"lbHpens", r.scoring.penalties[1].list, 4},
        {"lbPlays", r.plays.list, 19},
        {"lbSummary", r.summary.list, 19},
    };
    for (const auto& e : ends) {
        const int count = static_cast<int>(e.list.lines.size());
        EXPECT_EQ(e.list.lastLines, e.designed) << e.name;
        ASSERT_GT(count, e.designed) << e.name;
        EXPECT_EQ(e.list.top, count - e.designed) << e.name;
    }
    for (const pages::List* list : {&r.rosters[0].list, &r.rosters[1].list, &r.team.summary.list, &r.team.goals.list,
                                    &r.players[0].table.list, &r.goalies[1].table.list}) {
        EXPECT_EQ(list->lastLines, 0);
        EXPECT_EQ(pages::FirstShownLine(*list, 1), 0);
    }
}

// Where a list that opens on its end starts, in views of every height: its
// last lines as the designed size shows them, fewer where fewer fit whole,
// never a cut last line.
TEST(FirstShownLine, EndsOnTheLastLineWholeInAViewOfAnyHeight)
{
    const struct {
        int lines, top, lastLines, rows, first;
    } cases[] = {
        {30, 17, 13, 13, 17},  // the designed size
        {30, 17, 13, 20, 17},  // more rows than the designed count: the count's lines
        {30, 17, 13, 12, 18},  // fewer: as many as fit whole
        {30, 11, 19, 18, 12},
        {4, 0, 4, 3, 1},  // no more lines than the count, but more than fit
        {4, 0, 4, 4, 0},
        {3, 0, 4, 3, 0},
        {2, 0, 4, 3, 0},
        {0, 0, 4, 3, 0},
        {30, 11, 19, 0, 29},  // too low for a whole row: the last line at its top
        {30, 5, 0, 3, 5},  // a list that opens where its page says, whatever fits
        {30, 0, 0, 3, 0},
    };
    for (const auto& c : cases) {
        pages::List list;
        list.lines.assign(static_cast<size_t>(c.lines), "V line");
        list.top = c.top;
        list.lastLines = c.lastLines;
        EXPECT_EQ(pages::FirstShownLine(list, c.rows), c.first)
            << c.lines << " lines, the last " << c.lastLines << ", " << c.rows << " rows";
        if (c.lastLines > 0) {
            EXPECT_EQ(pages::FirstLineOfEnd(c.lines, c.lastLines, c.rows), c.first)
                << c.lines << " lines, the last " << c.lastLines << ", " << c.rows << " rows";
        }
    }
}

// ---- players whose sort keys tie ----

// The first two characters of each line: the uniform column.
std::vector<std::string> UniColumn(const pages::List& list, size_t skipLast = 0)
{
    std::vector<std::string> unis;
    for (size_t i = 0; i + skipLast < list.lines.size(); ++i)
        unis.push_back(list.lines[i].substr(0, 2) + list.lines[i].substr(3, 3));
    return unis;
}

// "5" and "05" sort as 5, two "8"s as 8, and two goalies came in at the
// same change: whichever sort ran before, every page lists them in the
// order of the file, refresh after refresh.
TEST_F(PagesTest, PlayersWhoseKeysTieKeepTheFileOrderOnEveryPageAndRefresh)
{
    Load(fs::path(FENWOLD_TEST_DATA) / "pages" / "stray.xml");
    ResetGame(ResetAll);
    const struct {
        const char* uni;
        const char* name;
        int goalieOrder;  // 0: no goalie
    } file[] = {{"8", "Ash", 2}, {"05", "Bly", 0}, {"8", "Cor", 1}, {"5", "Dun", 1}, {"3", "Eve", 0}};
    for (const auto& f : file) {
        // Claimed as the loader claims them, in the order of the file.
        BoxLine* line = nullptr;
        for (BoxLine& l : gameRecord.rosters[0])
            if (IsBlank(l.uni)) {
                line = &l;
                break;
            }
        ASSERT_NE(line, nullptr);
        CopyField(line->uni, f.uni);
        CopyField(line->name, f.name);
        line->gp = 1;
        if (f.goalieOrder != 0) {
            line->firstGoalieChange = f.goalieOrder;
            line->saves = 3;
        }
    }
    using Unis = std::vector<std::string>;
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        const Refresh r(1);
        EXPECT_EQ(UniColumn(r.rosters[0].list), (Unis{"3 Eve", "05Bly", "5 Dun", "8 Ash", "8 Cor"}));
        EXPECT_EQ(UniColumn(r.players[0].table.list, 1), (Unis{"3 Eve", "05Bly", "5 Dun", "8 Ash", "8 Cor"}));
        EXPECT_EQ(UniColumn(r.goalies[0].table.list, 1), (Unis{"8 Cor", "5 Dun", "8 Ash"}));
    }
}

// ---- the word wrapper ----

std::vector<std::string> Wrap(int width, const std::string& text)
{
    TTextWrapper wrapper(width);
    wrapper.Append(text.c_str());
    KepList lines;
    KepListInitDefault(lines);
    wrapper.WrapInto(lines);
    std::vector<std::string> out;
    for (int i = 0; i < KepListCount(lines); ++i)
        out.emplace_back(static_cast<const char*>(KepListItem(lines, i)));
    KepListFree(lines);
    return out;
}

TEST(TextWrapper, BreaksAtTheLastBlankOfEachWindow)
{
    using Lines = std::vector<std::string>;
    const std::string letters80(80, 'a');
    struct Case {
        int width;
        std::string text;
        Lines lines;
    } cases[] = {
        {9, "aaaa bbbb cccc dddd", {"aaaa bbbb", "cccc", "dddd"}},
        {10, std::string(23, 'x'), {std::string(10, 'x'), std::string(10, 'x'), "xxx"}},
        {80, letters80, {letters80}},
        {80, letters80 + "b", {letters80, "b"}},
        {80, std::string(79, 'a') + " b", {std::string(79, 'a'), "b"}},
        // A piece of exactly the width followed by a blank stays whole.
        {5, "abcde fgh", {"abcde", "fgh"}},
        // A run of blanks across a break leaves an empty line.
        {5, "abcde     fghij", {"abcde", "", "fghi", "j"}},
        {80, "", {""}},
        {80, "   \t\r\n", {""}},
        {10, "  lead and trail  \t", {"lead and", "trail"}},
        // Bytes above 127 are letters, never blanks.
        {4, "\xBD\xBD\xBD\xBD\xBD", {"\xBD\xBD\xBD\xBD", "\xBD"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.width, c.text), c.lines) << "width " << c.width << ": \"" << c.text << "\"";
}

TEST(TextWrapper, AppendJoinsTheTextsGiven)
{
    TTextWrapper wrapper(80);
    wrapper.Append("one ");
    wrapper.Append(nullptr);
    wrapper.Append("two");
    EXPECT_EQ(wrapper.text, "one two");
}

}  // namespace

// ---- the formats ----

// A text is never cut, whether it fits the formatting buffer or not, and an
// appended text may quote what it is appended to.
TEST(PagesFormat, TextsOfEveryLengthComeWhole)
{
    for (size_t length : {0, 1, 254, 255, 256, 257, 1000}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        EXPECT_EQ(pages::Format("%s|", text.c_str()), text + "|");
        std::string out = "ab";
        pages::AppendFormat(out, "%s|%i", text.c_str(), 7);
        EXPECT_EQ(out, "ab" + text + "|7");
        std::string self = text;
        pages::AppendFormat(self, "%s", self.c_str());
        EXPECT_EQ(self, text + text);
    }
}
