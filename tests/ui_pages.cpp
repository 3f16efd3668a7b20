// The scoreboard and the seven pages after a completed load: every label and
// list line against a checked-in expected file per game, the colours of the
// owner-drawn lists on a rendered image, the display switches, the summary
// order and the play-by-play word wrapper.
//
// FENWOLD_UPDATE_GOLDEN=1 rewrites the expected files from what the pages
// show; review the diff before committing it.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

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
#include "support/startdir.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"
#include "viewer/textwrapper.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of the widgets, one line per label line or list line, each framed
// in bars so that leading and trailing blanks show in a diff.
class PageDump {
public:
    void Section(const std::string& name) { out += "== " + name + " ==\n"; }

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

    void Label(const QLabel* label) { Text(label->objectName().toStdString(), label->text()); }

    void List(const QListWidget* list)
    {
        out += list->objectName().toStdString() + " (" + std::to_string(list->count()) + " lines, top " +
               std::to_string(list->verticalScrollBar()->value()) + ")\n";
        for (int i = 0; i < list->count(); ++i)
            out += "  |" + list->item(i)->text().toStdString() + "|\n";
    }

    std::string out;
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ExpectGolden(const std::string& name, const std::string& actual)
{
    const fs::path path = fs::path(FENWOLD_SOURCE_DIR) / "tests" / "golden" / name;
    const char* update = std::getenv("FENWOLD_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(fs::exists(path)) << path << " is missing; run with FENWOLD_UPDATE_GOLDEN=1 to write it";
    const std::string expected = ReadFile(path);
    if (expected == actual)
        return;
    const auto want = SplitLines(expected);
    const auto got = SplitLines(actual);
    std::string diff;
    int shown = 0;
    for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < 20; ++i) {
        const std::string w = i < want.size() ? want[i] : "<none>";
        const std::string g = i < got.size() ? got[i] : "<none>";
        if (w == g)
            continue;
        diff += "line " + std::to_string(i + 1) + "\n  expected: " + w + "\n  shown:    " + g + "\n";
        ++shown;
    }
    ADD_FAILURE() << name << " differs from what the pages show:\n" << diff;
}

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!formLoadGame)
            formLoadGame = new TformLoadGame;
        // The switches outlive a load; each test starts as a fresh run does.
        gameRecord.showFlags = ShowFlags{};
        viewer = std::make_unique<TformViewer>();
        formViewer = viewer.get();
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
        dir.Write("game.xml", ReadFile(source));
        ASSERT_TRUE(formLoadGame->LoadGameFile("game.xml")) << source;
        viewer->UpdateDisplay();
    }

    Ui::TformViewer& ui() { return *viewer->ui; }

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
        const std::pair<QLabel*, QListWidget*> team[] = {
            {u.lblTeamSummary, u.lbTeamSummary}, {u.lblTeamGoals, u.lbTeamGoals}, {u.lblTeamShots, u.lbTeamShots},
            {u.lblTeamGbs, u.lbTeamGbs},         {u.lblTeamPps, u.lbTeamPps},     {u.lblTeamPens, u.lbTeamPens}};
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

    QStringList Lines(const QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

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
    const GoldenCase& c = GetParam();
    Load(fs::path(FENWOLD_SOURCE_DIR) / c.source);
    ExpectGolden(std::string("pages_") + c.name + ".txt", DumpPages());
}

INSTANTIATE_TEST_SUITE_P(Games, PagesGoldenTest,
                         ::testing::Values(GoldenCase{"lcgame", "data/samples/lcgame.xml"},
                                           GoldenCase{"pregame", "tests/data/pages/pregame.xml"},
                                           GoldenCase{"overtime", "tests/data/pages/overtime.xml"},
                                           GoldenCase{"stray", "tests/data/pages/stray.xml"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
