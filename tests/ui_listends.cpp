// The lists that open on their end, the newest goal, penalty or play last:
// the scoring list, both penalty lists, the plays and the summary. At every
// size "+" and "-" give, a refresh leaves each of them scrolled to its end
// with its last line whole, however few whole lines the list holds there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

class ListEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseStartFolder(start.path());
        viewer = new TformViewer;
        formViewer = viewer;
        viewer->timerMonitor.stop();
    }

    void TearDown() override
    {
        formViewer = nullptr;
        delete viewer;
    }

    TempStartDir start;
    TformViewer* viewer = nullptr;
};

struct EndList {
    const char* name;
    QListWidget* list;
    QWidget* page;
};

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
    // The counts the designed size shows, and far more lines than any size
    // holds.
    const struct {
        const char* name;
        std::string game;
        bool longer;
    } games[] = {
        {"the designed counts", Game(13, 4, 19), false},
        {"long lists", Game(40, 12, 60), true},
    };
    start.Write("game.xml", games[1].game);
    ViewGame(viewer, QString::fromStdString((start.path() / "game.xml").string()), [&] {
        Ui::TformViewer& u = *viewer->ui;
        const EndList lists[] = {
            {"scoring", u.lbScoringSummary, u.tbScorePen},
            {"visitor penalties", u.lbVpens, u.tbScorePen},
            {"home penalties", u.lbHpens, u.tbScorePen},
            {"plays", u.lbPlays, u.tbPlays},
            {"summary", u.lbSummary, u.tbStats},
        };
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

INSTANTIATE_TEST_SUITE_P(Walks, ListEndsAtEverySize,
                         ::testing::Values("++++++++---------++++++++-", "-++++++++--------+-"));

}  // namespace
