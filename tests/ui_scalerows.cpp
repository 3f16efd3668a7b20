// The viewer's lists at every size "+" and "-" give: a list at least as tall
// as at its designed size shows at least the whole rows it showed there, in
// text no smaller than there; no row is lower than its font; the goalies'
// "Team totals" line is whole at every size; and each list's columns stand
// under its heading's, whose text its box shows whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/readfile.h"
#include "support/startdir.h"
#include "support/viewgame.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

namespace {

struct PageList {
    const char* name;
    QListWidget* list;
    QWidget* page;
    QLabel* heading;  // the label right above the list, its column heading
};

std::vector<PageList> Lists(Ui::TformViewer& u)
{
    return {
        {"visitor roster", u.lbVroster, u.tbSummary, u.lblSummaryVroster},
        {"home roster", u.lbHroster, u.tbSummary, u.lblSummaryHroster},
        {"summary", u.lbSummary, u.tbStats, u.lblSummary},
        {"scoring", u.lbScoringSummary, u.tbScorePen, u.lblScoringSummary},
        {"visitor penalties", u.lbVpens, u.tbScorePen, u.lblVpens},
        {"home penalties", u.lbHpens, u.tbScorePen, u.lblHpens},
        {"team summary", u.lbTeamSummary, u.tbTeam, u.lblTeamSummary},
        {"score by period", u.lbTeamGoals, u.tbTeam, u.lblTeamGoals},
        {"shots by period", u.lbTeamShots, u.tbTeam, u.lblTeamShots},
        {"ground balls by period", u.lbTeamGbs, u.tbTeam, u.lblTeamGbs},
        {"extra-man opportunities", u.lbTeamPps, u.tbTeam, u.lblTeamPps},
        {"penalties by period", u.lbTeamPens, u.tbTeam, u.lblTeamPens},
        {"home players", u.lbStatsHstats, u.tbHstats, u.lblStatsHstats},
        {"home goalies", u.lbStatsHgoalie, u.tbHstats, u.lblStatsHgoalie},
        {"visitor players", u.lbStatsVstats, u.tbVstats, u.lblStatsVstats},
        {"visitor goalies", u.lbStatsVgoalie, u.tbVstats, u.lblStatsVgoalie},
        {"plays", u.lbPlays, u.tbPlays, nullptr},
    };
}

// What a list shows on its page.
struct Shown {
    int height = 0;  // of the room for rows
    int whole = 0;  // rows inside that room
    int row = 0;
    int font = 0;  // ascent and descent
};

Shown OnItsPage(Ui::TformViewer& u, const PageList& l)
{
    u.pageControl->setCurrentWidget(l.page);
    QApplication::processEvents();
    const QListWidget* list = l.list;
    const QRect view = list->viewport()->rect();
    Shown s;
    s.height = view.height();
    for (int i = 0; i < list->count(); ++i)
        if (view.contains(list->visualItemRect(list->item(i)))) ++s.whole;
    if (list->count() > 0) s.row = list->visualItemRect(list->item(0)).height();
    const QFontMetrics metrics(list->font());
    s.font = metrics.ascent() + metrics.descent();
    return s;
}

// The ink of a label's text, drawn as the label draws it: inside its box,
// which clips it, or with room all round.
QSize InkOf(QLabel* label, bool clipped)
{
    const int room = clipped ? 0 : label->height();
    QImage image(label->size() + QSize(2 * room, 2 * room), QImage::Format_ARGB32);
    const QRgb background =
        label->autoFillBackground() ? label->palette().color(label->backgroundRole()).rgba() : qRgba(0, 0, 0, 0);
    image.fill(background);
    if (clipped) {
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    } else {
        QPainter painter(&image);
        painter.setFont(label->font());
        painter.setPen(label->palette().color(label->foregroundRole()));
        painter.drawText(label->contentsRect().translated(room, room), int(label->alignment()) | Qt::TextDontClip,
                         label->text());
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    return ink.size();
}

// The list's columns stand under its heading's: the same line is as wide in
// either font, within half a character. The heading's box holds its text,
// and its glyphs show whole.
void ExpectUnderItsHeading(const PageList& l)
{
    QLabel* heading = l.heading;
    const QString line = l.list->item(0)->text().leftJustified(60, ' ', true);
    const QFontMetricsF listFont(l.list->font()), headingFont(heading->font());
    EXPECT_NEAR(listFont.horizontalAdvance(line), headingFont.horizontalAdvance(line),
                listFont.horizontalAdvance('0') / 2)
        << "60 characters: list " << l.list->font().pointSizeF() << " points, heading "
        << heading->font().pointSizeF();
    const QRect box = heading->contentsRect();
    const QFontMetrics metrics(heading->font());
    const QSize text(metrics.horizontalAdvance(heading->text()), metrics.ascent() + metrics.descent());
    EXPECT_TRUE(text.width() <= box.width() && text.height() <= box.height())
        << "heading's text " << text.width() << " x " << text.height() << " in " << box.width() << " x "
        << box.height();
    const QSize shown = InkOf(heading, true), whole = InkOf(heading, false);
    EXPECT_EQ(shown, whole) << "heading's glyphs cut: " << shown.width() << " x " << shown.height() << " of "
                            << whole.width() << " x " << whole.height() << " pixels of ink shown";
}

class ScaleRows : public ::testing::TestWithParam<const char*> {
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

// The walks: up to the largest size a 1920 x 1080 screen holds and back
// down to the smallest, and "-" from the designed size. Truncating to whole
// pixels makes the way down pass other sizes than the way up: on it the
// goalie lists are shorter than designed at the designed step.
TEST_P(ScaleRows, EveryListShowsItsDesignedRowsWholeAndEveryRowItsFont)
{
    start.Write("game.xml", ReadFile(fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples" / "lcgame.xml"));
    ViewGame(viewer, QString::fromStdString((start.path() / "game.xml").string()), [&] {
        Ui::TformViewer& u = *viewer->ui;
        const std::vector<PageList> lists = Lists(u);
        std::vector<Shown> designed;
        for (const PageList& l : lists) designed.push_back(OnItsPage(u, l));
        for (size_t i = 0; i < lists.size(); ++i) {
            ASSERT_GT(designed[i].whole, 0) << lists[i].name;
            SCOPED_TRACE(std::string(lists[i].name) + ", designed size");
            if (lists[i].heading) ExpectUnderItsHeading(lists[i]);
        }
        // The visitor's two goalies and their totals, the last line, whole.
        const QListWidget* goalies = u.lbStatsVgoalie;
        ASSERT_EQ(goalies->count(), 3);
        ASSERT_TRUE(goalies->item(2)->text().trimmed().startsWith("Team totals"));
        const auto totalsWhole = [&] {
            u.pageControl->setCurrentWidget(u.tbVstats);
            QApplication::processEvents();
            return goalies->viewport()->rect().contains(goalies->visualItemRect(goalies->item(2)));
        };
        ASSERT_TRUE(totalsWhole());

        std::string walk;
        for (const char* step = GetParam(); *step; ++step) {
            QTest::mouseClick(*step == '+' ? u.btnPlus : u.btnMinus, Qt::LeftButton);
            walk += *step;
            ASSERT_LE(viewer->width(), 1920);
            ASSERT_LE(viewer->height(), 1080);
            const std::string where = walk + " (scale step " + std::to_string(viewer->scaleSteps) + ")";
            for (size_t i = 0; i < lists.size(); ++i) {
                const PageList& l = lists[i];
                SCOPED_TRACE(std::string(l.name) + ", " + where);
                const Shown s = OnItsPage(u, l);
                EXPECT_GE(s.row, s.font) << "rows lower than their font";
                if (l.heading) ExpectUnderItsHeading(l);
                if (s.height < designed[i].height) continue;
                EXPECT_GE(s.whole, designed[i].whole) << s.height << " pixels of rows " << s.row << " high";
                // The rows fit by a smaller text, never one below the
                // designed size's.
                EXPECT_GE(s.font, designed[i].font);
            }
            // The goalies' totals at every size, also where the list is
            // lower than designed.
            EXPECT_TRUE(totalsWhole()) << where << ": \"Team totals\" cut in " << goalies->viewport()->height()
                                       << " pixels";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Walks, ScaleRows, ::testing::Values("++++++++---------", "-+"));

}  // namespace
