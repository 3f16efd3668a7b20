// The lists that open on their end, the newest goal, penalty or play last:
// the scoring list, both penalty lists, the plays and the summary. At every
// size "+" and "-" give, a refresh leaves each of them scrolled to its end
// with its last line whole, however few whole lines the list holds there;
// so does the step itself for a list that showed its end before it, while a
// list the user scrolled up stays where the user left it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rpcommon.h"
#include "support/startdir.h"
#include "support/viewgame.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"

namespace {

std::string Clock(int i)
{
    const int seconds = 14 * 60 - i * 7;
    char text[8];
    std::snprintf(text, sizeof text, "%02i:%02i", seconds / 60, seconds % 60);
    return text;
}

// A game of the first period with this many goals, penalties for each team
// and plays, each of them one line of its list.
std::string Game(int goals, int penaltiesEach, int plays)
{
    std::string xml =
        "<?xml version=\"1.0\"?>\n<lcgame>\n"
        " <venue visid=\"ALP\" homeid=\"BET\" visname=\"Alpha\" homename=\"Beta\" date=\"5/1/2024\"/>\n"
        " <rules prds=\"4\" minutes=\"15\"/>\n"
        " <team vh=\"V\" id=\"ALP\" name=\"Alpha\"><player uni=\"7\" name=\"Al Vance\"/></team>\n"
        " <team vh=\"H\" id=\"BET\" name=\"Beta\"><player uni=\"8\" name=\"Bo Hale\"/></team>\n";
    for (int i = 0; i < goals; ++i)
        xml += " <score vh=\"" + std::string(i % 2 ? "H" : "V") + "\" prd=\"1\" time=\"" + Clock(i) + "\" name=\"" +
            (i % 2 ? "Bo Hale" : "Al Vance") + "\" type=\"EV\"/>\n";
    for (int i = 0; i < 2 * penaltiesEach; ++i)
        xml += " <pen vh=\"" + std::string(i % 2 ? "H" : "V") + "\" prd=\"1\" time=\"" + Clock(i) + "\" name=\"" +
            (i % 2 ? "Bo Hale" : "Al Vance") + "\" desc=\"Holding\" seconds=\"30\"/>\n";
    xml += " <plays>\n  <period number=\"1\">\n";
    for (int i = 0; i < plays; ++i)
        xml += "   <play vh=\"V\" clock=\"" + Clock(i) + "\" text=\"Play " + std::to_string(i + 1) + "\"/>\n";
    xml += "  </period>\n </plays>\n <status period=\"1\" clock=\"00:00\"/>\n</lcgame>\n";
    return xml;
}

struct GameCase {
    const char* name;
    std::string game;
    bool longer;  // more lines than any size holds
};

// The counts the designed size shows, and far more lines than any size
// holds.
std::vector<GameCase> Games()
{
    return {{"the designed counts", Game(13, 4, 19), false}, {"long lists", Game(40, 12, 60), true}};
}

class ListEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseStartFolder(start.path());
        NewViewer();
    }

    void TearDown() override
    {
        formViewer = nullptr;
        delete viewer;
    }

    // A viewer as the run starts with it: designed size, never activated.
    void NewViewer()
    {
        delete viewer;
        viewer = new TformViewer;
        formViewer = viewer;
        viewer->timerMonitor.stop();
    }

    QString GamePath() const { return QString::fromStdString((start.path() / "game.xml").string()); }

    TempStartDir start;
    TformViewer* viewer = nullptr;
};

struct EndList {
    const char* name;
    QListWidget* list;
    QWidget* page;
};

std::vector<EndList> EndLists(Ui::TformViewer& u)
{
    return {
        {"scoring", u.lbScoringSummary, u.tbScorePen},
        {"visitor penalties", u.lbVpens, u.tbScorePen},
        {"home penalties", u.lbHpens, u.tbScorePen},
        {"plays", u.lbPlays, u.tbPlays},
        {"summary", u.lbSummary, u.tbStats},
    };
}

int FirstShownRow(const QListWidget* list)
{
    return list->indexAt(QPoint(1, 0)).row();
}

// The list on the screen, as the user sees it on its page: its last row
// whole, and no row more above the first one shown that would still fit.
// `longer`: the list holds more lines than fit.
void ExpectEndsOnItsLastLineWhole(Ui::TformViewer& u, const EndList& l, bool longer, const std::string& where)
{
    SCOPED_TRACE(std::string(l.name) + ", " + where);
    u.pageControl->setCurrentWidget(l.page);
    QApplication::processEvents();
    QListWidget* list = l.list;
    ASSERT_TRUE(list->isVisible());
    ASSERT_GT(list->count(), 0);

    const QRect view = list->viewport()->rect();
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    const int row = last.height();
    ASSERT_GT(row, 0);
    const int whole = view.height() / row;
    if (longer) {
        ASSERT_GT(list->count(), whole) << view.height() << " pixels of rows " << row << " high";
    }

    EXPECT_TRUE(view.contains(last)) << "last line at " << last.top() << " to " << last.bottom() << " of "
                                     << view.height();
    const int first = list->indexAt(QPoint(1, 0)).row();
    ASSERT_GE(first, 0);
    EXPECT_EQ(list->visualItemRect(list->item(first)).top(), 0);
    EXPECT_EQ(first, std::max(0, list->count() - whole)) << whole << " whole rows of " << row << " pixels in " << view.height();
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
}

// A walk over the sizes: "+" and "-" in turn. Truncating to whole pixels
// makes the way up from the smallest size pass other sizes than the way
// down to it, so each walk goes both ways.
class ListEndsAtEverySize : public ListEnds, public ::testing::WithParamInterface<const char*> {};

TEST_P(ListEndsAtEverySize, EveryListThatOpensOnItsEndShowsItsLastLineWhole)
{
    const std::vector<GameCase> games = Games();
    start.Write("game.xml", games[1].game);
    ViewGame(viewer, GamePath(), [&] {
        Ui::TformViewer& u = *viewer->ui;
        const std::vector<EndList> lists = EndLists(u);
        std::string size = "designed size";
        auto check = [&](const char* game, bool longer) {
            for (const EndList& l : lists) ExpectEndsOnItsLastLineWhole(u, l, longer, size + ", " + game);
        };
        // A refresh that finds the lines as they were (the rows keep their
        // layout), then refreshes that change them.
        auto checkAll = [&] {
            QTest::mouseClick(u.btnUpdate, Qt::LeftButton);
            check("the lines unchanged", true);
            for (const auto& g : games) {
                start.Write("game.xml", g.game);
                QTest::mouseClick(u.btnUpdate, Qt::LeftButton);
                check(g.name, g.longer);
            }
        };
        checkAll();
        for (const char* step = GetParam(); *step; ++step) {
            QTest::mouseClick(*step == '+' ? u.btnPlus : u.btnMinus, Qt::LeftButton);
            size = std::string(GetParam(), step + 1) + " (scale step " + std::to_string(viewer->scaleSteps) + ")";
            checkAll();
        }
    });
}

// The same walks with no refresh at all: the steps alone keep each list on
// its last line whole. Each step is taken on another page, so that some of
// the lists are hidden at the step and laid out only when their page shows;
// the keys take every other step.
TEST_P(ListEndsAtEverySize, WithoutARefreshEachStepLeavesEveryListOnItsLastLineWhole)
{
    for (const GameCase& g : Games()) {
        SCOPED_TRACE(g.name);
        NewViewer();
        start.Write("game.xml", g.game);
        ViewGame(viewer, GamePath(), [&] {
            Ui::TformViewer& u = *viewer->ui;
            const std::vector<EndList> lists = EndLists(u);
            for (const EndList& l : lists) ExpectEndsOnItsLastLineWhole(u, l, g.longer, "designed size");
            // The keys go to a button: a focused list would also take a
            // letter as the start of a line to scroll to.
            u.btnHelp->setFocus();
            const char pageKeys[] = {'o', 'g', 'p', 's'};
            int expectedSteps = 1;
            for (const char* step = GetParam(); *step; ++step) {
                const size_t i = static_cast<size_t>(step - GetParam());
                ASSERT_EQ(QApplication::focusWidget(), u.btnHelp);
                QTest::keyClick(u.btnHelp, pageKeys[i % 4]);
                const char plusKey = i % 4 == 1 ? '+' : '=';
                if (i % 2 == 1)
                    QTest::keyClick(u.btnHelp, *step == '+' ? plusKey : '-');
                else
                    QTest::mouseClick(*step == '+' ? u.btnPlus : u.btnMinus, Qt::LeftButton);
                u.btnHelp->setFocus();
                expectedSteps = std::max(0, expectedSteps + (*step == '+' ? 1 : -1));
                ASSERT_EQ(viewer->scaleSteps, expectedSteps);
                const std::string size =
                    std::string(GetParam(), step + 1) + " (scale step " + std::to_string(viewer->scaleSteps) + ")";
                for (const EndList& l : lists) ExpectEndsOnItsLastLineWhole(u, l, g.longer, size);
            }
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, ListEndsAtEverySize,
                         ::testing::Values("++++++++---------++++++++-", "-++++++++--------+-"));

// The user scrolls the scoring list and the plays up a notch of the wheel
// and leaves the rest on their end: the steps move neither of the two, and
// keep the others on their last line whole.
TEST_F(ListEnds, AListTheUserScrolledUpStaysWhereTheUserLeftIt)
{
    start.Write("game.xml", Game(40, 12, 60));
    ViewGame(viewer, GamePath(), [&] {
        Ui::TformViewer& u = *viewer->ui;
        const std::vector<EndList> lists = EndLists(u);
        const std::vector<QListWidget*> scrolled = {u.lbScoringSummary, u.lbPlays};
        std::vector<int> left;
        for (QListWidget* list : scrolled) {
            const EndList& l = *std::find_if(lists.begin(), lists.end(), [&](const EndList& e) { return e.list == list; });
            ExpectEndsOnItsLastLineWhole(u, l, true, "before the wheel");
            const int end = FirstShownRow(list);
            const QPoint at = list->viewport()->rect().center();
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &wheel);
            left.push_back(FirstShownRow(list));
            ASSERT_LT(left.back(), end) << l.name;
            ASSERT_GT(left.back(), 0) << l.name;
        }
        // Each step is taken with the page of one of the two lists in view,
        // the other one hidden.
        std::string size;
        for (const char step : std::string("-+-++--")) {
            u.pageControl->setCurrentWidget(size.size() % 2 ? u.tbPlays : u.tbScorePen);
            QTest::mouseClick(step == '+' ? u.btnPlus : u.btnMinus, Qt::LeftButton);
            size += step;
            for (const EndList& l : lists) {
                const auto s = std::find(scrolled.begin(), scrolled.end(), l.list);
                if (s == scrolled.end()) {
                    ExpectEndsOnItsLastLineWhole(u, l, true, size);
                } else {
                    u.pageControl->setCurrentWidget(l.page);
                    QApplication::processEvents();
                    EXPECT_EQ(FirstShownRow(l.list), left[static_cast<size_t>(s - scrolled.begin())])
                        << l.name << ", " << size;
                }
            }
        }
    });
}

// The Resize setting enlarges the viewer at its first activation, after the
// pages were filled; a finished game is never refreshed after that, and still
// opens every list on its last line whole, the hidden pages' lists as well.
TEST_F(ListEnds, TheResizeSettingOpensAFinishedGameOnTheEndsOfItsLists)
{
    for (const char* resize : {"1", "3"}) {
        for (const GameCase& g : Games()) {
            SCOPED_TRACE(std::string("Resize ") + resize + ", " + g.name);
            NewViewer();
            WriteSetting("Controls", "Resize", resize);
            start.Write("game.xml", g.game);
            ViewGameFromLauncher(viewer, GamePath(), [&] {
                Ui::TformViewer& u = *viewer->ui;
                ASSERT_EQ(viewer->scaleSteps, 1 + std::atoi(resize));
                ASSERT_TRUE(viewer->isMaximized());
                // The Summary page is the one shown, and the first seen.
                ASSERT_EQ(u.pageControl->currentWidget(), u.tbStats);
                const std::vector<EndList> lists = EndLists(u);
                for (auto l = lists.rbegin(); l != lists.rend(); ++l)
                    ExpectEndsOnItsLastLineWhole(u, *l, g.longer, "opened");
            });
        }
    }
}

}  // namespace
