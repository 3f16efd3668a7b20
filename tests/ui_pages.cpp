// The scoreboard and the seven pages after a completed load: every label and
// list line against a checked-in expected file per game, the colours of the
// owner-drawn lists on a rendered image, the display switches and the
// summary order.
//
// FENWOLD_UPDATE_GOLDEN=1 rewrites the expected files from what the pages
// show; review the diff before committing it.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/fmloadg.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/keplist.h"
#include "support/golden.h"
#include "support/paintedregion.h"
#include "support/startdir.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"
#include "viewer/pagetext.h"

namespace fs = std::filesystem;

namespace {

using golden::ReadFile;

// The text of the widgets, one line per label line or list line, each framed
// in bars so that leading and trailing blanks show in a diff.
class PageDump {
public:
    // Section headings stand out in a diff, as "== Scoreboard ==" and the like.
    void Section(const std::string& name) { out += "== " + name + " ==\n"; }

    // A one-line text stays on the name's line, as "caption |text|"; text with line breaks puts
    // the name on a line by itself with each text line indented below it, so "a\nb" gives "name",
    // "  |a|", "  |b|". An empty text splits into one empty line and gives "name ||".
    void Text(const std::string& name, const QString& text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() == 1) {
            out += name + " |" + text.toStdString() + "|\n";
            return;
        }
        out += name + "\n";
        for (const QString& line : lines)
            out += "  |" + line.toStdString() + "|\n";
    }

    // Labels are keyed by object name, so the expected files name each widget as the form does.
    void Label(const QLabel* label) { Text(label->objectName().toStdString(), label->text()); }

    // The heading line carries the row count and the scroll bar's value, so a list that opens
    // scrolled to a different line also changes the dump.
    void List(const QListWidget* list)
    {
        out += list->objectName().toStdString() + " (" + std::to_string(list->count()) + " lines, top " +
            std::to_string(list->verticalScrollBar()->value()) + ")\n";
        for (int i = 0; i < list->count(); ++i)
            out += "  |" + list->item(i)->text().toStdString() + "|\n";
    }

    // Callers may append to out directly, as the play-by-play section does for its buttons line.
    std::string out;
};

// Every page dump is compared under the same description; only the expected file name varies.
void ExpectGolden(const std::string& name, const std::string& actual)
{
    golden::ExpectGolden(name, actual, "what the pages show");
}

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The load form is a shared object made in the first test and kept for the rest of the
        // run.
        if (!formLoadGame)
            formLoadGame = new TformLoadGame;
        // The switches outlive a load; each test starts as a fresh run does.
        gameRecord.showFlags = ShowFlags{};
        // The viewer is owned by the fixture while the shared formViewer pointer points at it;
        // TearDown clears the pointer before the viewer is destroyed.
        viewer = std::make_unique<TformViewer>();
        formViewer = viewer.get();
        // With the monitor timer stopped, the viewer is refreshed in these tests only through
        // their own UpdateDisplay calls.
        viewer->timerMonitor.stop();
    }

    void TearDown() override
    {
        formViewer = nullptr;
        viewer.reset();
    }

    // Loads a game file as the viewer does after a change, and refreshes.
    void Load(const fs::path& source)
    {
        // Every source, wherever it lives, is copied to "game.xml" in the temporary folder and
        // loaded by that relative name; a failed load stops the test.
        dir.Write("game.xml", ReadFile(source));
        ASSERT_TRUE(formLoadGame->LoadGameFile("game.xml")) << source;
        viewer->UpdateDisplay();
    }

    Ui::TformViewer& ui() { return *viewer->ui; }

    // The dump walks the pages in tab order. The play-by-play part clicks each visible period
    // button, so after a dump the viewer is left on the last visible period.
    std::string DumpPages()
    {
        PageDump d;
        Ui::TformViewer& u = ui();

        d.Section("Scoreboard");
        d.Text("caption", viewer->windowTitle());
        for (QLabel* l : {u.lblInfo, u.lblBoardHomeid, u.lblBoardHscore, u.lblBoardPrdHdg, u.lblBoardPrd,
                          u.lblBoardVisid, u.lblBoardVscore, u.lblBoardVhasball, u.lblBoardHhasball,
                          u.lblBoardTmInfo, u.lblBoardLastPlay, u.lblBoardVtol, u.lblBoardHtol})
            d.Label(l);

        d.Section("General info");
        for (QLabel* l : {u.lblSummaryTeams, u.lblSummaryGeneral, u.lblSummaryOfficials, u.lblSummaryStars,
                          u.lblSummaryNotes, u.lblSummaryHroster})
            d.Label(l);
        d.List(u.lbHroster);
        d.Label(u.lblSummaryVroster);
        d.List(u.lbVroster);

        d.Section("Summary");
        d.Label(u.lblSummary);
        d.List(u.lbSummary);

        d.Section("Team stats");
        // Each team-stats table is a heading label paired with its list, and the label is dumped
        // first.
        const std::pair<QLabel*, QListWidget*> team[] = {
            {u.lblTeamSummary, u.lbTeamSummary}, {u.lblTeamGoals, u.lbTeamGoals}, {u.lblTeamShots, u.lbTeamShots}, {u.lblTeamGbs, u.lbTeamGbs}, {u.lblTeamPps, u.lbTeamPps}, {u.lblTeamPens, u.lbTeamPens}};
        for (const auto& [label, list] : team) {
            d.Label(label);
            d.List(list);
        }

        d.Section("Home stats");
        for (QLabel* l : {u.lblStatsHteam, u.lblStatsHstats})
            d.Label(l);
        d.List(u.lbStatsHstats);
        d.Label(u.lblStatsHgoalie);
        d.List(u.lbStatsHgoalie);

        d.Section("Visitor stats");
        for (QLabel* l : {u.lblStatsVteam, u.lblStatsVstats})
            d.Label(l);
        d.List(u.lbStatsVstats);
        d.Label(u.lblStatsVgoalie);
        d.List(u.lbStatsVgoalie);

        d.Section("Play-by-play");
        QPushButton* const buttons[] = {u.btn1st, u.btn2nd, u.btn3rd, u.btn4th, u.btn5th, u.btn6th, u.btn7th};
        std::string shown;
        // Only buttons that are not hidden are named, each with a leading space, so two periods
        // give "buttons btn1st btn2nd".
        for (QPushButton* b : buttons)
            if (!b->isHidden())
                shown += " " + b->objectName().toStdString();
        d.out += "buttons" + shown + "\n";
        d.Label(u.lblPlays);
        d.List(u.lbPlays);
        // Every period that has a button, chosen as the user would.
        for (QPushButton* b : buttons) {
            if (b->isHidden())
                continue;
            // Clicking chooses the period as a user's click does, and the list dumped next shows
            // that period's plays.
            b->click();
            d.Section("Play-by-play after " + b->objectName().toStdString());
            d.Label(u.lblPlays);
            d.List(u.lbPlays);
        }

        d.Section("Scores/Penalties");
        d.Label(u.lblScoringSummary);
        d.List(u.lbScoringSummary);
        d.Label(u.lblHpens);
        d.List(u.lbHpens);
        d.Label(u.lblVpens);
        d.List(u.lbVpens);
        return d.out;
    }

    // Copies the text of every row in order, without the framing the dump adds.
    QStringList Lines(const QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    // Each test writes its game files into a fresh temporary start folder.
    TempStartDir dir;
    std::unique_ptr<TformViewer> viewer;
};

// ---- expected files ----

struct GoldenCase {
    const char* name;
    const char* source;  // under the source tree
};

class PagesGoldenTest : public PagesTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(PagesGoldenTest, EveryLabelAndLineAsExpected)
{
    // The expected file is named from the case, so "lcgame" is compared with "pages_lcgame.txt".
    const GoldenCase& c = GetParam();
    Load(fs::path(FENWOLD_SOURCE_DIR) / c.source);
    ExpectGolden(std::string("pages_") + c.name + ".txt", DumpPages());
}

// The case name is also the test name's suffix, so a failure names its game, for example
// "overtime".
INSTANTIATE_TEST_SUITE_P(Games, PagesGoldenTest,
                         ::testing::Values(GoldenCase{"lcgame", "data/samples/lcgame.xml"},
                                           GoldenCase{"pregame", "tests/data/pages/pregame.xml"},
                                           GoldenCase{"overtime", "tests/data/pages/overtime.xml"},
                                           GoldenCase{"stray", "tests/data/pages/stray.xml"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Fixtures come from the test data folder, while the full sample game is read from the source tree
// under data/samples.
fs::path Fixture(const char* name)
{
    return fs::path(FENWOLD_TEST_DATA) / "pages" / name;
}

// ---- a refresh that changes a few lines ----

// What a list shows: its rows, the current row, the selected rows and the
// first line in view.
std::string ListState(const QListWidget* list)
{
    // Besides the rows, the state records the current row, the number of selected items and the
    // scroll bar value, so two lists compare equal only if they also show the same pick and
    // scroll.
    std::string state = list->objectName().toStdString() + " current " + std::to_string(list->currentRow()) +
        " selected " + std::to_string(list->selectedItems().size()) + " top " +
        std::to_string(list->verticalScrollBar()->value()) + "\n";
    for (int i = 0; i < list->count(); ++i)
        state += list->item(i)->text().toStdString() + "\n";
    return state;
}

// A live rewrite that changes a goal's season count and two plays: only the
// rows whose text changed are touched, and every list then shows what a
// viewer that loads the new file afresh shows, whatever the user had picked
// or scrolled to before.
TEST_F(PagesTest, ARefreshTouchesOnlyChangedRowsAndShowsWhatARefillShows)
{
    std::string text = ReadFile(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml");
    dir.Write("before.xml", text);
    Load(dir.path() / "before.xml");

    // Only the first occurrence is replaced; if the text is not found, ASSERT_NE returns from the
    // lambda alone and the test goes on with the text unchanged.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // The goal's season count goes from 13 to 14, and two turnover plays get longer text; no row
    // is added or removed.
    replace("type=\"EV\" seasong=\"13\"", "type=\"EV\" seasong=\"14\"");
    replace("text=\"Turnover by FENW Rafe Coombe.\"", "text=\"Turnover by FENW Rafe Coombe, stick check.\"");
    replace("text=\"Turnover by FENW Kit Ambrey.\"", "text=\"Turnover by FENW Kit Ambrey, out of bounds.\"");
    dir.Write("after.xml", text);

    // The lists are fetched once, so index i names the same list in before, changed, inserted and
    // removed.
    const QList<QListWidget*> lists = viewer->findChildren<QListWidget*>();
    std::vector<QStringList> before;
    for (QListWidget* list : lists) {
        before.push_back(Lines(list));
        // The user picked a row and scrolled to the end.
        if (list->count() > 1) {
            list->setCurrentRow(1);
            list->scrollToBottom();
        }
    }
    // The spies are attached after the user's pick and scroll and before the reload, so they count
    // only what the reload does to each model.
    std::vector<std::unique_ptr<QSignalSpy>> changed, inserted, removed;
    for (QListWidget* list : lists) {
        changed.push_back(std::make_unique<QSignalSpy>(list->model(), &QAbstractItemModel::dataChanged));
        inserted.push_back(std::make_unique<QSignalSpy>(list->model(), &QAbstractItemModel::rowsInserted));
        removed.push_back(std::make_unique<QSignalSpy>(list->model(), &QAbstractItemModel::rowsRemoved));
    }
    Load(dir.path() / "after.xml");

    // A viewer whose lists are filled from empty.
    TformViewer fresh;
    fresh.timerMonitor.stop();
    ASSERT_TRUE(formLoadGame->LoadGameFile((dir.path() / "after.xml").string()));
    fresh.UpdateDisplay();

    int differing = 0;
    for (int i = 0; i < lists.size(); ++i) {
        QListWidget* list = lists[i];
        SCOPED_TRACE(list->objectName().toStdString());
        const QStringList after = Lines(list);
        // The row count stays the same because the edits change text only.
        ASSERT_EQ(after.size(), before[i].size());
        int differingHere = 0;
        for (int row = 0; row < after.size(); ++row)
            differingHere += after[row] != before[i][row];
        differing += differingHere;
        // A list of rows of one size whose first row and row count stay as
        // they were keeps its layout: its changed rows are repainted without
        // telling the view, which would lay out and repaint the whole list.
        const bool sameLayout = list->uniformItemSizes() && !after.isEmpty() && after[0] == before[i][0];
        // Otherwise the model reports one dataChanged per changed row, for example 2 when two rows
        // differ; no rows are ever inserted or removed.
        EXPECT_EQ(changed[i]->size(), sameLayout ? 0 : differingHere);
        EXPECT_EQ(inserted[i]->size(), 0);
        EXPECT_EQ(removed[i]->size(), 0);
        // Current row, selection and scroll must all match the fresh viewer's, so whatever the
        // pick of row 1 and the scroll to the bottom did, the refreshed list ends as a refilled
        // one does.
        EXPECT_EQ(ListState(list), ListState(fresh.findChild<QListWidget*>(list->objectName())));
    }
    // The two plays of the 1st period, the goal on the scoring and the
    // summary page.
    EXPECT_EQ(differing, 4);
}

// ---- the scoreboard ----

TEST_F(PagesTest, NegativeTimeoutsShowAsNoneLeftWithinRegulation)
{
    Load(Fixture("pregame.xml"));
    // A count of -2 shows as TOL:0, while a count of 1 shows as it is.
    formLoadGame->visTimeoutsLeft = -2;
    formLoadGame->homeTimeoutsLeft = 1;
    viewer->UpdateDisplay();
    EXPECT_EQ(ui().lblBoardVtol->text(), "TOL:0");
    EXPECT_EQ(ui().lblBoardHtol->text(), "TOL:1");
}

TEST_F(PagesTest, LastPlaysShowOneLineForASinglePlayAndNoneForAnEmptyPeriod)
{
    Load(Fixture("stray.xml"));
    // Period 1 of this file has one play, shown as a single line; period 2 has none and leaves the
    // label empty.
    gameRecord.currentPeriod = 1;
    viewer->UpdateDisplay();
    EXPECT_EQ(ui().lblBoardLastPlay->text(), "20:00  GOAL by CAR Hob Larch.");
    gameRecord.currentPeriod = 2;
    viewer->UpdateDisplay();
    EXPECT_EQ(ui().lblBoardLastPlay->text(), "");
}

// ---- General info ----

TEST_F(PagesTest, InfoLabelsStackFivePixelsApartWhateverTheirLineCount)
{
    // Both games are checked because their notes differ in line count; each label's top is the top
    // of the one above plus its height plus 5, so a label at y 10 with height 30 puts the next at
    // y 45.
    for (const char* game : {"overtime.xml", "stray.xml"}) {
        SCOPED_TRACE(game);
        Load(Fixture(game));
        QLabel* const stack[] = {ui().lblSummaryTeams, ui().lblSummaryGeneral, ui().lblSummaryOfficials,
                                 ui().lblSummaryStars, ui().lblSummaryNotes};
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(stack[i]->y(), stack[i - 1]->y() + stack[i - 1]->height() + 5) << i;
    }
    // Three lines of notes need more room than the word alone.
    Load(Fixture("overtime.xml"));
    const int tall = ui().lblSummaryNotes->height();
    Load(Fixture("stray.xml"));
    EXPECT_GT(tall, ui().lblSummaryNotes->height());
}

// ---- display switches ----

struct SwitchCase {
    // The name is also the test name's suffix.
    const char* name;
    ShowFlags flags;
    const char* visitorTotals;  // the Team totals line of the visitor's player list
    const char* lowerLeft;  // start of the lblTeamPps heading, "" when empty
    const char* lowerRight;  // start of the lblTeamPens heading
};

// Takes pointers to int members of ShowFlags and sets each named one to 1, leaving every other
// switch 0, so Flags({&ShowFlags::dcs}) turns on dcs alone.
ShowFlags Flags(std::initializer_list<int ShowFlags::*> on)
{
    ShowFlags f{};
    for (int ShowFlags::*m : on)
        f.*m = 1;
    return f;
}

class PagesSwitchTest : public PagesTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PagesSwitchTest, ColumnsAndLowerTablesFollowTheSwitches)
{
    const SwitchCase& c = GetParam();
    Load(Fixture("stray.xml"));
    // The switches are set after the load and then the display is refreshed, so the pages show
    // exactly this case's switches.
    gameRecord.showFlags = c.flags;
    viewer->UpdateDisplay();

    const QStringList lines = Lines(ui().lbStatsVstats);
    ASSERT_FALSE(lines.isEmpty());
    // The totals line is the list's last; its fixed "   Team totals          " prefix is followed
    // by the columns the switches add, such as the "0-0" column for dcs.
    EXPECT_EQ(lines.last().toStdString(), std::string("   Team totals          ") + c.visitorTotals);

    // Heading and lines line up column for column.
    const QString heading = ui().lblStatsVstats->text();
    // The heading is one character longer than the totals line, which is how this check tells that
    // the columns line up.
    EXPECT_EQ(heading.size(), lines.last().size() + 1);

    // Each lower table shows a heading that starts with the wanted text and exactly 2 lines, or an
    // empty heading and no lines when the wanted text is empty.
    for (const auto& [label, list, want] :
         {std::tuple{ui().lblTeamPps, ui().lbTeamPps, c.lowerLeft}, std::tuple{ui().lblTeamPens, ui().lbTeamPens, c.lowerRight}}) {
        const std::string shown = label->text().toStdString();
        EXPECT_EQ(shown.substr(0, std::strlen(want)), want) << label->objectName().toStdString();
        EXPECT_EQ(shown.empty(), std::strlen(want) == 0);
        EXPECT_EQ(list->count(), shown.empty() ? 0 : 2);
    }
    // Only the clears switch adds " Clears" at the end of the team summary heading.
    EXPECT_EQ(ui().lblTeamSummary->text().endsWith(" Clears"), c.flags.clears != 0);
}

// In these cases penalties takes both lower tables: with dcs and faceoffs also on, the headings
// are still " Xtra-man opp by Prd " and " Penalties by Prd ".
INSTANTIATE_TEST_SUITE_P(
    Switches, PagesSwitchTest,
    ::testing::Values(
        SwitchCase{"none", {}, "    2   1   3     9   6 ", "", ""},
        SwitchCase{"sog", Flags({&ShowFlags::sog}), "    2   1   3     9   0   6 ", "", ""},
        SwitchCase{"dcs", Flags({&ShowFlags::dcs}), "    2   1   3     9 0-0   6  0 ", " Draw controls by Prd ", ""},
        SwitchCase{"faceoffs", Flags({&ShowFlags::faceoffs}), "    2   1   3     9   6   0-0   ", "",
                   " Faceoffs won by Prd "},
        SwitchCase{"dcsAndFaceoffs", Flags({&ShowFlags::dcs, &ShowFlags::faceoffs}),
                   "    2   1   3     9 0-0   6  0   0-0   ", " Draw controls by Prd ", " Faceoffs won by Prd "},
        SwitchCase{"turnovers", Flags({&ShowFlags::turnovers}), "    2   1   3     9   6  0  0 ", "", ""},
        SwitchCase{"fouls", Flags({&ShowFlags::fouls}), "    2   1   3     9   6    0 ", "", ""},
        SwitchCase{"penalties", Flags({&ShowFlags::penalties}), "    2   1   3     9   6  3-3\u00bd ",
                   " Xtra-man opp by Prd ", " Penalties by Prd "},
        SwitchCase{"penaltiesOverDcsAndFaceoffs",
                   Flags({&ShowFlags::penalties, &ShowFlags::dcs, &ShowFlags::faceoffs}),
                   "    2   1   3     9 0-0   6  0   0-0    3-3\u00bd ", " Xtra-man opp by Prd ", " Penalties by Prd "},
        SwitchCase{"clears", Flags({&ShowFlags::clears}), "    2   1   3     9   6 ", "", ""},
        SwitchCase{"all", Flags({&ShowFlags::sog, &ShowFlags::turnovers, &ShowFlags::faceoffs, &ShowFlags::penalties, &ShowFlags::clears, &ShowFlags::fouls, &ShowFlags::dcs}),
                   "    2   1   3     9   0 0-0   6  0   0-0    0  0    0  3-3\u00bd ", " Xtra-man opp by Prd ",
                   " Penalties by Prd "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- Summary order and texts, from a record filled by hand ----

class SummaryTest : public PagesTest {
protected:
    // Every event table is cleared, then the visitors (side 0) get uniforms 7 and 8 and the home
    // side (1) gets uniform 3.
    void SetUp() override
    {
        PagesTest::SetUp();
        ResetGame(ResetAll);
        Player(0, "7", "Pat Quorl");
        Player(0, "8", "Lee Avon");
        Player(1, "3", "Sam Brill");
    }

    void Player(int team, const char* uni, const char* name)
    {
        BoxLine* line = FindOrAddPlayerByUni(team, uni);
        CopyField(line->name, name);
    }

    // The count is raised before it is used as the index, so the first goal goes to scores[1] and
    // the count always equals the last filled index; the entry is reset before its fields are set,
    // and it is returned so a test can set more fields.
    ScoreEntry& Goal(int vh, int prd, int min, int sec, const char* uni, int flags = 0)
    {
        ScoreEntry& e = gameRecord.scores[++gameRecord.scoreCount];
        e = ScoreEntry{};
        e.vh = vh, e.prd = prd, e.min = min, e.sec = sec, e.flags = flags;
        CopyField(e.scorerUni, uni);
        return e;
    }

    // Penalties fill their table the same way, from index 1, with the length in seconds and the
    // description.
    PenaltyEntry& Penalty(int vh, int prd, int min, int sec, const char* uni, int seconds, const char* desc)
    {
        PenaltyEntry& e = gameRecord.penalties[++gameRecord.penaltyCount];
        e = PenaltyEntry{};
        e.vh = vh, e.prd = prd, e.min = min, e.sec = sec, e.seconds = seconds;
        CopyField(e.uni, uni);
        CopyField(e.desc, desc);
        return e;
    }

    // Goalie changes fill their table alike; the uniform names the goalie who comes in, as "Lee
    // Avon at goalie" below shows.
    void Change(int vh, int prd, int min, int sec, const char* uni)
    {
        GoalieChangeEntry& e = gameRecord.goalieChanges[++gameRecord.goalieChangeCount];
        e = GoalieChangeEntry{};
        e.vh = vh, e.prd = prd, e.min = min, e.sec = sec;
        CopyField(e.uni, uni);
    }

    // Only the Summary page is refilled, straight from the hand-filled record, with no load and no
    // full refresh.
    QStringList Summary()
    {
        viewer->FillSummary();
        return Lines(ui().lbSummary);
    }
};

TEST_F(SummaryTest, ACountdownClockListsTheEarlierEventOfThePeriodFirst)
{
    // On the default countdown clock 14:10 comes before 09:30, so the visitor goal leads; only a
    // period's first line carries the period's name, "1st".
    Goal(0, 1, 14, 10, "7");
    Penalty(1, 1, 9, 30, "3", 60, "Slashing");
    const QStringList down = Summary();
    ASSERT_EQ(down.size(), 2);
    EXPECT_EQ(down[0].toStdString(), "V1st 14:10 1. VIS     -1 Pat Quorl");
    // A 60-second penalty shows as "1:00" before its description.
    EXPECT_EQ(down[1].toStdString(), "H    09:30                 1. HOME    -1 Sam Brill (1:00-Slashing)");

    // With reversemin set the clock counts up, so 09:30 is now the earlier time and the home
    // penalty takes the "1st".
    gameRecord.showFlags.reversemin = 1;
    const QStringList up = Summary();
    ASSERT_EQ(up.size(), 2);
    EXPECT_TRUE(up[0].startsWith("H1st 09:30 ")) << up[0].toStdString();
    EXPECT_TRUE(up[1].startsWith("V    14:10 ")) << up[1].toStdString();
}

TEST_F(SummaryTest, AStrayClockIsOrderedByItsTimesCutToTheirColumns)
{
    // Counted down from 60, minute 100 sorts as "-40:54" and "-40:55", both
    // cut to "-40:5": the two tie on the clock, and the penalty comes first.
    Goal(0, 1, 100, 6, "7");
    Penalty(1, 1, 100, 5, "3", 60, "Slashing");
    const QStringList lines = Summary();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("H1st 100:05 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("V    100:06 1. VIS")) << lines[1].toStdString();
}

TEST_F(SummaryTest, OneStrayClockLeavesTheOrderOfTheOthersAsItWas)
{
    // Events of several periods, clocks, kinds and sides, in no order in
    // the file; both ways the clock counts.
    const auto fill = [this] {
        Goal(0, 2, 5, 0, "7");
        Penalty(1, 1, 9, 30, "3", 60, "Slashing");
        Goal(1, 1, 9, 30, "3");
        Change(0, 2, 5, 0, "8");
        Goal(0, 1, 14, 10, "8");
        Penalty(0, 2, 5, 0, "8", 150, "Holding");
        Goal(0, 1, 0, 5, "7");
        Penalty(1, 10, 3, 0, "3", 60, "Tripping");
        Change(1, 0, 1, 0, "3");
    };
    for (int countsUp : {0, 1}) {
        SCOPED_TRACE(countsUp);
        gameRecord.showFlags.reversemin = countsUp;
        // The three counts are cleared before each pass, so fill writes its entries from index 1
        // again.
        gameRecord.scoreCount = gameRecord.penaltyCount = gameRecord.goalieChangeCount = 0;
        fill();
        QStringList plain = Summary();
        // A minute past the two-digit clock, after all the others in the file.
        Goal(1, 3, 100, 0, "3");
        QStringList mixed = Summary();
        ASSERT_EQ(mixed.size(), plain.size() + 1);
        const auto stray =
            std::find_if(mixed.begin(), mixed.end(), [](const QString& l) { return l.contains("100:00"); });
        ASSERT_NE(stray, mixed.end());
        mixed.erase(stray);
        // Where a period's first line moves, its period is shown elsewhere;
        // the lines compare from their clocks on.
        for (QStringList* lines : {&plain, &mixed})
            for (QString& line : *lines)
                line = line.mid(5);
        EXPECT_EQ(mixed, plain);
    }
}

TEST_F(SummaryTest, AtOneMomentAGoalieChangeComesBeforeAPenaltyBeforeAGoal)
{
    // The file order is goal, penalty, change; the page order expected below is the reverse.
    Goal(0, 2, 5, 0, "7");
    Penalty(0, 2, 5, 0, "8", 150, "Holding");
    Change(0, 2, 5, 0, "8");
    const QStringList lines = Summary();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), "V2nd 05:00                                 VIS      - Lee Avon at goalie");
    EXPECT_EQ(lines[1].toStdString(), "V    05:00                 1. VIS     -1 Lee Avon (2:30-Holding)");
    EXPECT_EQ(lines[2].toStdString(), "V    05:00 1. VIS     -1 Pat Quorl");
}

TEST_F(SummaryTest, EachSideCountsItsOwnGoalsInTheOrderOfThePage)
{
    // Each goal's "N." counts all goals in page order, while "-N" counts the scoring side's own
    // goals, so the second line is goal 2 overall but the home side's first.
    Goal(0, 1, 12, 0, "7");
    Goal(1, 1, 11, 0, "3");
    Goal(0, 1, 10, 0, "8");
    Goal(0, 2, 14, 0, "7");
    const QStringList lines = Summary();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("1. VIS     -1 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("2. HOME    -1 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("3. VIS     -2 ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("V2nd 14:00 4. VIS     -3 ")) << lines[3].toStdString();
}

TEST_F(SummaryTest, SituationBracketsAndAssists)
{
    struct Case {
        int flags;
        const char* assist1;
        const char* assist2;
        int seasonGoals;
        const char* summaryEnd;  // what follows the scorer on the Summary page
        const char* scoringSituation;  // the situation column of the scoring list
    } cases[] = {
        {ScorePowerPlay, "", "", 0, "", "UP"},
        {ScoreShootout | ScorePowerPlay, "", "", 0, "", "SO"},
        {ScoreShortHanded, "8", "", 4, "/4 (from Lee Avon)", "DN"},
        {ScorePenaltyShot, "", "8", 0, "", "EV"},
        {0, "8", "7", 0, " (from Lee Avon; Pat Quorl)", "EV"},
    };
    // The bracket for each case, by index: shootout with power play gives " [SO UP]", while a
    // penalty shot and a plain goal give none.
    const char* const brackets[] = {" [UP]", " [SO UP]", " [DN]", "", ""};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Resetting the count makes this case's goal the only entry.
        gameRecord.scoreCount = 0;
        ScoreEntry& e = Goal(0, 1, 10, 0, "7", c.flags);
        CopyField(e.assist1Uni, c.assist1);
        CopyField(e.assist2Uni, c.assist2);
        // A season count of 4 adds "/4" after the name; 0 adds nothing.
        e.seasonGoals = c.seasonGoals;
        const QStringList summary = Summary();
        ASSERT_EQ(summary.size(), 1);
        EXPECT_EQ(summary[0].toStdString(),
                  std::string("V1st 10:00 1. VIS     -1 Pat Quorl") + c.summaryEnd + brackets[i]);

        viewer->FillScoresPenalties();
        const QStringList scoring = Lines(ui().lbScoringSummary);
        ASSERT_EQ(scoring.size(), 1);
        // The scoring list shows the situation as two letters from character 24; the plain goal
        // and the penalty shot both read "EV".
        EXPECT_EQ(scoring[0].mid(24, 2).toStdString(), c.scoringSituation);
    }
}

TEST_F(SummaryTest, AScorerNotOnTheRosterClaimsAFreeLineAndShowsNoName)
{
    // Uniform 44 is on no home line, so the summary line ends in a blank name column, and the
    // lookup below finds a line that carries 44 with a blank name.
    Goal(1, 1, 10, 0, "44");
    const QStringList lines = Summary();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toStdString(), "H1st 10:00 1. HOME    -1                     ");
    const BoxLine* claimed = FindOrAddPlayerByUni(1, "44");
    EXPECT_TRUE(IsBlank(claimed->name));
    EXPECT_STREQ(claimed->uni, "44");
}

TEST_F(SummaryTest, EveryLookupOfAUniformFindsTheFirstLineThatCarriesIt)
{
    // A second line of uniform 7, after the first, and a one-character
    // uniform beside a two-character one that starts alike.
    BoxLine* second = FindOrAddPlayerByUni(0, "99");
    CopyField(second->uni, "7");
    CopyField(second->name, "Second Seven");
    // "71" starts like "7", so a lookup that matched only a prefix would give the wrong line.
    Player(0, "71", "Seventy One");
    Goal(0, 1, 10, 0, "7");
    Goal(0, 1, 9, 0, "71");
    // A uniform on no line claims one line, once: the later lookups find it.
    Goal(0, 1, 8, 0, "44");
    Penalty(0, 1, 7, 0, "44", 60, "Holding");
    Change(0, 1, 6, 0, "44");
    const QStringList lines = Summary();
    ASSERT_EQ(lines.size(), 5);
    // Goal one names Pat Quorl, the first line with uniform 7, not "Second Seven"; goal two names
    // "Seventy One" as the visitors' second goal.
    EXPECT_TRUE(lines[0].endsWith("-1 Pat Quorl")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("-2 Seventy One")) << lines[1].toStdString();
    int claimed = 0;
    // Three lookups of uniform 44, for the goal, the penalty and the change, leave exactly one
    // visitor line carrying it.
    for (const BoxLine& line : gameRecord.rosters[0])
        claimed += std::strcmp(line.uni, "44") == 0;
    EXPECT_EQ(claimed, 1);

    // The scoring list looks its scorers up alike.
    viewer->FillScoresPenalties();
    const QStringList scoring = Lines(ui().lbScoringSummary);
    // The scoring list holds the three goals only, in the same order.
    ASSERT_EQ(scoring.size(), 3);
    EXPECT_TRUE(scoring[0].endsWith("Pat Quorl")) << scoring[0].toStdString();
    EXPECT_TRUE(scoring[1].endsWith("Seventy One")) << scoring[1].toStdString();
}

// ---- Play-by-play ----

TEST_F(PagesTest, TheChosenPeriodSurvivesARefreshEvenWhenItsButtonHides)
{
    Load(Fixture("overtime.xml"));
    // Button 6 sets period 6, which the label shows as " OT2 Period ".
    ui().btn6th->click();
    EXPECT_EQ(viewer->playsPeriod, 6);
    viewer->UpdateDisplay();
    EXPECT_EQ(ui().lblPlays->text(), " OT2 Period ");
    EXPECT_EQ(ui().lbPlays->count(), 1);

    // A newer file of an earlier period hides the button, not the choice.
    Load(Fixture("stray.xml"));
    // With period 2 current in this file, btn2nd shows while btn3rd and btn6th hide, yet the
    // chosen period stays 6 and its list is empty.
    gameRecord.currentPeriod = 2;
    viewer->UpdateDisplay();
    EXPECT_TRUE(ui().btn6th->isHidden());
    EXPECT_FALSE(ui().btn2nd->isHidden());
    EXPECT_TRUE(ui().btn3rd->isHidden());
    EXPECT_EQ(ui().lblPlays->text(), " OT2 Period ");
    EXPECT_EQ(ui().lbPlays->count(), 0);
}

TEST_F(PagesTest, ALongListOpensWithItsLastLinesInView)
{
    Load(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml");
    // Each of these lists is long enough to scroll and opens scrolled to its end.
    for (QListWidget* list : {ui().lbPlays, ui().lbSummary, ui().lbScoringSummary, ui().lbHpens}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    }
    // A short list stays at its top.
    Load(Fixture("overtime.xml"));
    EXPECT_EQ(ui().lbSummary->verticalScrollBar()->value(), 0);
}

}  // namespace

namespace {

// ---- owner-drawn lines, on a rendered image ----

class DrawnLinesTest : public PagesTest {
protected:
    // What one coded line must look like: its rectangle filled with the
    // background and the text after the code drawn 2 pixels in, at the top.
    QImage Expected(const QListWidget* list, int row, const QColor& back, const QColor& text, const QFont& font,
                    bool withCode = false)
    {
        // The reference is drawn on an image the size of the row: filled with the background, then
        // the text from its second character, 2 pixels in from the left; with withCode the code
        // letter is drawn too, which a correct row must not match.
        const QRect rect = list->visualItemRect(list->item(row));
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(back);
        QPainter painter(&image);
        painter.setPen(text);
        painter.setFont(font);
        painter.drawText(QRect(QPoint(0, 0), rect.size()).adjusted(2, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         list->item(row)->text().mid(withCode ? 0 : 1));
        return image;
    }

    QImage Shown(QListWidget* list, int row)
    {
        // The viewport is rendered whole and converted to the reference's format, so the QImage
        // comparison sees only pixels; then the row's rectangle is cut out.
        const QImage all = list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return all.copy(list->visualItemRect(list->item(row)));
    }

    // Returns the first row whose text starts with start; a miss records a failure and returns 0
    // so the test carries on.
    int Row(const QListWidget* list, const QString& start)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(start))
                return i;
        ADD_FAILURE() << "no line starts with " << start.toStdString();
        return 0;
    }

    QFont Styled(const QListWidget* list, bool bold, bool italic)
    {
        QFont f = list->font();
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }
};

TEST_F(DrawnLinesTest, PlaysGoalsAndCommentsInTheirColours)
{
    Load(Fixture("overtime.xml"));
    // btn7th chooses period 7, whose plays hold the goal, comment and play rows sought below.
    ui().btn7th->click();
    QListWidget* list = ui().lbPlays;
    const QColor base = list->palette().color(QPalette::Base);
    const QColor text = list->palette().color(QPalette::Text);

    // The first letter codes each row: "s" a goal, "c" a comment, "p" a play; a goal's second row
    // repeats "s" with blanks where the clock would be.
    const int goal = Row(list, "s 00:20");
    const int goalMore = goal + 1;
    const int comment = Row(list, "c ");
    const int play = Row(list, "p 00:10");
    ASSERT_TRUE(list->item(goalMore)->text().startsWith("s        "));

    // Goal rows are black on yellow, comments bold italic grey on white, and plays keep the list
    // palette's base and text colours.
    const QColor yellow(255, 255, 0), black(0, 0, 0), white(255, 255, 255), grey(128, 128, 128);
    EXPECT_EQ(Shown(list, goal), Expected(list, goal, yellow, black, list->font()));
    EXPECT_EQ(Shown(list, goalMore), Expected(list, goalMore, yellow, black, list->font()));
    EXPECT_EQ(Shown(list, comment), Expected(list, comment, white, grey, Styled(list, true, true)));
    EXPECT_EQ(Shown(list, play), Expected(list, play, base, text, list->font()));

    // The comparison has teeth: an upright comment or a drawn code differ.
    EXPECT_NE(Shown(list, comment), Expected(list, comment, white, grey, Styled(list, true, false)));
    EXPECT_NE(Shown(list, play), Expected(list, play, base, text, list->font(), true));
}

// A refresh that mends two plays apart in the list repaints their rows
// alone, and the window then shows, pixel for pixel, what repainting the
// whole list shows.
TEST_F(DrawnLinesTest, TwoMendedPlaysAreRepaintedAloneAndShowAsAWholeRepaintShows)
{
    Load(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml");
    QListWidget* list = ui().lbPlays;
    // The tab that holds lbPlays is made current so that the list is on screen for grabWindow.
    QTabWidget* tabs = viewer->findChild<QTabWidget*>("pageControl");
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(list))
            tabs->setCurrentIndex(i);
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->isVisible());

    // The window's pixels where the list's rows stand.
    const QRect rows = list->viewport()->rect();
    // grabWindow takes window coordinates, so the viewport's origin is mapped into the viewer.
    const QPoint at = list->viewport()->mapTo(viewer.get(), QPoint(0, 0));
    auto onScreen = [&] {
        return viewer->screen()
            ->grabWindow(viewer->winId(), at.x(), at.y(), rows.width(), rows.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };

    // The lines copy what the list shows, with the current scroll value as top, so ShowLines gets
    // the same content except for the two rows set below.
    pages::List lines;
    for (int i = 0; i < list->count(); ++i)
        lines.lines.push_back(list->item(i)->text().toStdString());
    lines.top = list->verticalScrollBar()->value();
    // first is the row after the one at the viewport's top-left corner, so it is fully in view;
    // second, five rows on, must be in view too.
    const int first = list->indexAt(QPoint(4, 4)).row() + 1;
    const int second = first + 5;
    ASSERT_GE(first, 1);
    ASSERT_TRUE(rows.contains(list->visualItemRect(list->item(second))));
    // The first row becomes a play line and the second a goal line, which must then be drawn black
    // on yellow.
    lines.lines[static_cast<size_t>(first)] = "p 12:34 a play, mended";
    lines.lines[static_cast<size_t>(second)] = "s a goal after all";

    const QImage before = onScreen();
    // While it is installed, the filter collects in its region what the viewport paints.
    PaintedRegion painted;
    list->viewport()->installEventFilter(&painted);
    ShowLines(list, lines);
    QCoreApplication::processEvents();
    // Posted update requests are delivered, so every repaint the refresh asked for has happened
    // before the filter is removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    list->viewport()->removeEventFilter(&painted);
    const QImage refreshed = onScreen();

    const QRegion mended = QRegion(list->visualItemRect(list->item(first))) + list->visualItemRect(list->item(second));
    // Only the two mended rows, clipped to the viewport, may have been painted.
    EXPECT_EQ(painted.region, mended & rows);
    EXPECT_NE(refreshed, before);
    const QPalette& colours = list->palette();
    EXPECT_EQ(refreshed.copy(list->visualItemRect(list->item(first))),
              Expected(list, first, colours.color(QPalette::Base), colours.color(QPalette::Text), list->font())
                  .convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(refreshed.copy(list->visualItemRect(list->item(second))),
              Expected(list, second, QColor(255, 255, 0), QColor(0, 0, 0), list->font())
                  .convertToFormat(QImage::Format_RGB32));
    // A full repaint must leave the window pixel for pixel as the partial one did.
    list->viewport()->repaint();
    EXPECT_EQ(refreshed, onScreen());
}

TEST_F(DrawnLinesTest, SummaryAndScoringLinesInTheirTeamsColoursAlsoWhenSelected)
{
    Load(fs::path(FENWOLD_SOURCE_DIR) / "data/samples/lcgame.xml");
    // The colours are held as 0x00BBGGRR, red in the low byte: 0x00E0E0FF becomes red FF, green
    // E0, blue E0, as hBack shows.
    viewer->colorVBack = 0x00C0FFC0;  // pale green
    viewer->colorVText = 0x00006000;  // dark green
    viewer->colorHBack = 0x00E0E0FF;  // pale red
    viewer->colorHText = 0x00600060;  // purple
    const QColor vBack(0xC0, 0xFF, 0xC0), vText(0x00, 0x60, 0x00);
    const QColor hBack(0xFF, 0xE0, 0xE0), hText(0x60, 0x00, 0x60);

    for (QListWidget* list : {ui().lbSummary, ui().lbScoringSummary}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // The search starts from the scroll bar's value rather than row 0 and stops once one V row
        // and one H row are found.
        const int top = list->verticalScrollBar()->value();
        int v = -1, h = -1;
        for (int i = top; i < list->count() && (v < 0 || h < 0); ++i) {
            const QChar code = list->item(i)->text().at(0);
            if (code == 'V' && v < 0)
                v = i;
            if (code == 'H' && h < 0)
                h = i;
        }
        ASSERT_GE(v, 0);
        ASSERT_GE(h, 0);
        EXPECT_EQ(Shown(list, v), Expected(list, v, vBack, vText, list->font()));
        EXPECT_EQ(Shown(list, h), Expected(list, h, hBack, hText, list->font()));

        // Making the H row current selects it, and it must still show its team's colours rather
        // than a selection highlight.
        list->setCurrentRow(h);
        ASSERT_TRUE(list->item(h)->isSelected());
        EXPECT_EQ(Shown(list, h), Expected(list, h, hBack, hText, list->font()));
    }
}

TEST_F(DrawnLinesTest, ALineWithoutACodeKeepsTheListsOwnColours)
{
    Load(Fixture("overtime.xml"));
    QListWidget* list = ui().lbSummary;
    // 'x' is neither V nor H, so the added row is drawn in the list palette's colours, still
    // without its first character.
    list->addItem("x not a team line");
    const int row = list->count() - 1;
    const QPalette& p = list->palette();
    EXPECT_EQ(Shown(list, row), Expected(list, row, p.color(QPalette::Base), p.color(QPalette::Text), list->font()));
}

}  // namespace
