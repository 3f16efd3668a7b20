// Every text of the windows that paint colours of their own stands out from
// what is behind it, and so does every scroll-bar arrow that can still move
// its list, with the desktop's default palette and with a dark one (light
// text on dark ground): measured on a grab of the window, the colour most of
// the text's box is painted in against the one of its pixels that stands out
// from it most, not read from the palettes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/fmloadc.h"
#include "game/fmloads.h"
#include "game/keplist.h"
#include "shell/fmreport.h"
#include "support/startdir.h"
#include "support/viewgame.h"
#include "ui_fmcolors.h"
#include "ui_fmviewer.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"
#include "ui_report_support.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples";

// The least contrast that counts as readable text, or as an arrow one can
// see.
constexpr double kLeastRatio = 3.0;

// The contrast ratio of two colours, from their relative luminance.
double Ratio(QColor a, QColor b)
{
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
    QColor ground;  // what most of the box is painted in
    QColor ink;  // the pixel that stands out from it most
    double ratio = 1.0;
};

// A colour counts as drawn text where a few pixels have it: a stray pixel of
// a border or a glyph's edge does not.
constexpr int kLeastInkPixels = 3;

Measured Measure(const QImage& image, const QRegion& region)
{
    // In order of colour: where two colours cover as much of the box, as the
    // shades of a button's gradient may, every run takes the same one.
    std::map<QRgb, int> counts;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    Measured m;
    int most = 0;
    for (const auto& [rgb, pixels] : counts)
        if (pixels > most) {
            most = pixels;
            m.ground = QColor(rgb);
        }
    m.ink = m.ground;
    for (const auto& [rgb, pixels] : counts) {
        if (pixels < kLeastInkPixels) continue;
        const double r = Ratio(QColor(rgb), m.ground);
        if (r > m.ratio) {
            m.ratio = r;
            m.ink = QColor(rgb);
        }
    }
    return m;
}

// One text or arrow on the screen: what it is, and the box it is drawn in,
// in the window's pixels.
struct TextBox {
    std::string what;
    QRegion region;
};

// The lines whose colour code, their first character, is not drawn.
bool CodedList(const QListWidget* list)
{
    static const std::set<QString> coded{"lbPlays", "lbSummary", "lbScoringSummary"};
    return coded.count(list->objectName()) > 0;
}

bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The part of a widget's rectangle that shows, in the window's pixels.
QRegion Shown(const QWidget* window, const QWidget* w, const QRect& rect)
{
    QRegion region = w->visibleRegion() & QRegion(rect);
    region.translate(w->mapTo(window, QPoint(0, 0)));
    return region & QRegion(window->rect());
}

// The list or text box a scroll bar moves, or the bar itself where it
// stands alone.
std::string Owner(const QScrollBar* bar)
{
    for (const QWidget* w = bar; w; w = w->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) return area->objectName().toStdString();
    return bar->objectName().toStdString();
}

// The arrows of a scroll bar that can still move it, each the inside of its
// button: the button's frame stands out from the button more than the arrow
// does.
std::vector<TextBox> ArrowBoxes(const QWidget* window)
{
    std::vector<TextBox> boxes;
    for (const QScrollBar* bar : window->findChildren<QScrollBar*>()) {
        if (!bar->isVisible() || !bar->isEnabled()) continue;
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        const bool vertical = bar->orientation() == Qt::Vertical;
        const struct {
            QStyle::SubControl button;
            bool moves;
            const char* way;
        } arrows[] = {{QStyle::SC_ScrollBarSubLine, bar->value() > bar->minimum(), vertical ? "up" : "left"},
                      {QStyle::SC_ScrollBarAddLine, bar->value() < bar->maximum(), vertical ? "down" : "right"}};
        for (const auto& arrow : arrows) {
            if (!arrow.moves) continue;
            const QRect button = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow.button, bar);
            const int frame = std::min(button.width(), button.height()) / 4;
            const QRegion inside = Shown(window, bar, button.adjusted(frame, frame, -frame, -frame));
            if (!inside.isEmpty()) boxes.push_back({Owner(bar) + "'s " + arrow.way + " arrow", inside});
        }
    }
    return boxes;
}

// Every scroll bar of the window halfway along, so that both its arrows can
// move it.
void ScrollHalfway(QWidget* window)
{
    for (QScrollBar* bar : window->findChildren<QScrollBar*>())
        if (bar->isVisible()) bar->setValue((bar->minimum() + bar->maximum()) / 2);
}

std::vector<TextBox> TextBoxes(const QWidget* window)
{
    std::vector<TextBox> boxes;
    const auto add = [&](const QWidget* w, const std::string& what, const QRect& rect) {
        const QRegion region = Shown(window, w, rect);
        if (!region.isEmpty()) boxes.push_back({what, region});
    };
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const std::string name =
            (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()).toStdString();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (!Blank(label->text())) add(label, name, label->contentsRect());
        } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
            const QWidget* viewport = list->viewport();
            for (int row = 0; row < list->count(); ++row) {
                QString text = list->item(row)->text();
                if (CodedList(list)) text = text.mid(1);
                // A row cut off at the list's end may show no more than its
                // blank top pixels.
                const QRect rect = list->visualItemRect(list->item(row));
                if (!Blank(text) && viewport->rect().contains(rect))
                    add(viewport, name + " row " + std::to_string(row), rect);
            }
        } else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w)) {
            if (!Blank(memo->toPlainText())) add(memo->viewport(), name, memo->viewport()->rect());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            if (!Blank(edit->text())) add(edit, name, edit->rect());
        }
    }
    return boxes;
}

// Every text box and live arrow of the window as it is now, each with its
// colours; measured, where given, gets what each was.
void ExpectReadable(QWidget* window, const std::string& state, std::vector<TextBox> painted = {},
                    std::set<std::string>* measured = nullptr)
{
    QApplication::processEvents();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), window->size()) << "a screen of more than one pixel per point";
    std::vector<TextBox> boxes = TextBoxes(window);
    const std::vector<TextBox> arrows = ArrowBoxes(window);
    boxes.insert(boxes.end(), arrows.begin(), arrows.end());
    boxes.insert(boxes.end(), painted.begin(), painted.end());
    ASSERT_FALSE(boxes.empty()) << state;
    for (const TextBox& box : boxes) {
        const Measured m = Measure(image, box.region);
        EXPECT_GE(m.ratio, kLeastRatio) << state << ": " << box.what << " drawn in " << m.ink.name().toStdString()
                                        << " on " << m.ground.name().toStdString();
        if (measured) measured->insert(box.what);
    }
}

// Light text on dark ground, as a dark desktop theme gives it.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xe6, 0xe6, 0xe6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(125));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, text.darker(150));
    p.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(170));
    p.setColor(QPalette::Disabled, QPalette::Text, text.darker(170));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(170));
    return p;
}

struct Desktop {
    const char* name;
    std::function<QPalette()> palette;
};

void PrintTo(const Desktop& d, std::ostream* os)
{
    *os << d.name;
}

// The windows are made after the palette is set, as a program started on
// that desktop makes them.
class Contrast : public ::testing::TestWithParam<Desktop> {
protected:
    void SetUp() override
    {
        saved = QApplication::palette();
        QApplication::setPalette(GetParam().palette());
        UseStartFolder(start.path());
        if (!formLoadSeason) formLoadSeason = new TformLoadSeason;
        if (!formLoadCareer) formLoadCareer = new TformLoadCareer;
        ASSERT_TRUE(formLoadSeason->LoadSeason(0, (kSamples / "vseas.xml").string()));
        ASSERT_TRUE(formLoadSeason->LoadSeason(1, (kSamples / "hseas.xml").string()));
        formLoadCareer->LoadCareer(0, (kSamples / "vcar.xml").string());
        formLoadCareer->LoadCareer(1, (kSamples / "hcar.xml").string());
        viewer = std::make_unique<TformViewer>();
        formViewer = viewer.get();
        viewer->timerMonitor.stop();
        colors = std::make_unique<TformColors>();
        formColors = colors.get();
        player = std::make_unique<TformPlayer>();
        formPlayer = player.get();
    }

    void TearDown() override
    {
        formPlayer = nullptr;
        player.reset();
        formColors = nullptr;
        colors.reset();
        formViewer = nullptr;
        viewer.reset();
        for (int t = 0; t < 2; ++t) {
            KepListFree(SeasonLists[t]);
            KepListFree(CareerLists[t]);
        }
        QApplication::setPalette(saved);
    }

    // Runs body inside the viewer's modal loop with the game shown.
    void WithGame(const fs::path& game, const std::function<void()>& body)
    {
        ViewGame(viewer.get(), QString::fromStdString(game.string()), [&] {
            ASSERT_GT(viewer->ui->lbVroster->count(), 0);
            body();
        });
    }

    void WithSample(const std::function<void()>& body) { WithGame(kSamples / "lcgame.xml", body); }

    TempStartDir start;
    QPalette saved;
    std::unique_ptr<TformViewer> viewer;
    std::unique_ptr<TformColors> colors;
    std::unique_ptr<TformPlayer> player;
};

TEST_P(Contrast, EveryPageOfTheViewer)
{
    WithSample([&] {
        QTabWidget* pages = viewer->ui->pageControl;
        ASSERT_EQ(pages->count(), 7);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            ExpectReadable(viewer.get(), "page " + pages->tabText(i).toStdString());
        }
        // The plays of every period the game has.
        pages->setCurrentWidget(viewer->ui->tbPlays);
        for (QAbstractButton* period : viewer->ui->tbPlays->findChildren<QAbstractButton*>()) {
            if (!period->isVisible() || !period->isEnabled()) continue;
            QTest::mouseClick(period, Qt::LeftButton);
            ExpectReadable(viewer.get(), "plays of " + period->text().toStdString());
        }
    });
}

TEST_P(Contrast, ThePlayerWindow)
{
    WithSample([&] {
        for (const char* uni : {"4", "1"}) {
            player->ShowPlayer(0, uni);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
            ExpectReadable(player.get(), std::string("player ") + uni);
        }
        player->close();
    });
}

// The player whose plays fill more lines of the player window than it shows.
constexpr int kBusyTeam = 0;
constexpr const char* kBusyUni = "7";
constexpr const char* kBusyName = "Ivo Lark";

// A game each of whose lists holds more lines than it shows: rosters of 30
// with 15 goalies each, 20 goals and 20 penalties a side, and 40 plays that
// name the busy player.
std::string LongGame()
{
    std::string xml = "<?xml version=\"1.0\"?>\n<lcgame>\n"
                      " <venue visid=\"ARD\" homeid=\"BYL\" visname=\"Ardle\" homename=\"Byland\"/>\n"
                      " <rules prds=\"4\" minutes=\"15\"/>\n";
    const char* sides[] = {"V", "H"};
    const char* ids[] = {"ARD", "BYL"};
    for (int team = 0; team < 2; ++team) {
        xml += " <team vh=\"" + std::string(sides[team]) + "\" id=\"" + ids[team] + "\" name=\"" + ids[team] + "\">\n";
        for (int uni = 1; uni <= 30; ++uni) {
            const std::string name = team == kBusyTeam && std::to_string(uni) == kBusyUni
                ? kBusyName
                : std::string(ids[team]) + " Player " + std::to_string(uni);
            xml += "  <player uni=\"" + std::to_string(uni) + "\" name=\"" + name + "\" gp=\"1\"><shots sh=\"1\"/>";
            if (uni <= 15) xml += "<goalie minutes=\"4:00\" ga=\"1\" saves=\"2\"/>";
            xml += "</player>\n";
        }
        xml += " </team>\n";
        for (int i = 0; i < 20; ++i) {
            const std::string when = "vh=\"" + std::string(sides[team]) + "\" prd=\"1\" time=\"" +
                std::to_string(10 + i / 4) + ":00\" name=\"" + ids[team] + " Player 9\"";
            xml += " <score " + when + " type=\"EV\"/>\n";
            xml += " <pen " + when + " desc=\"Holding\" seconds=\"30\"/>\n";
        }
    }
    xml += " <plays>\n  <period number=\"1\">\n";
    for (int i = 0; i < 40; ++i)
        xml += "   <play vh=\"V\" clock=\"" + std::to_string(14 - i / 4) + ":00\" text=\"Shot by ARD " + kBusyName +
            ".\"/>\n";
    xml += "  </period>\n </plays>\n <status period=\"1\" clock=\"00:00\"/>\n</lcgame>\n";
    return xml;
}

// Halfway along every list that holds more lines than it shows, where both
// arrows of its scroll bars can move it.
TEST_P(Contrast, TheArrowsOfEveryListHalfwayAlong)
{
    start.Write("long.xml", LongGame());
    std::set<std::string> measured;
    WithGame(start.path() / "long.xml", [&] {
        QTabWidget* pages = viewer->ui->pageControl;
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            ScrollHalfway(viewer.get());
            ExpectReadable(viewer.get(), "halfway along page " + pages->tabText(i).toStdString(), {}, &measured);
        }
        player->ShowPlayer(kBusyTeam, kBusyUni);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
        ScrollHalfway(player.get());
        ExpectReadable(player.get(), "halfway along the player's plays", {}, &measured);
        player->close();
    });
    for (const char* list : {"lbVroster", "lbHroster", "lbStatsVstats", "lbStatsHstats", "lbStatsVgoalie",
                             "lbStatsHgoalie", "lbPlays", "lbScoringSummary", "lbVpens", "lbHpens", "memoPlays"}) {
        EXPECT_TRUE(measured.count(list + std::string("'s up arrow"))) << list;
        EXPECT_TRUE(measured.count(list + std::string("'s down arrow"))) << list;
    }
}

TEST_P(Contrast, TheColourWindowAndItsDialog)
{
    bool picked = false;
    TformColors::runColorDialog = [&](QColorDialog& dialog) {
        picked = true;
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ExpectReadable(&dialog, "colour dialog");
        dialog.hide();
        return int(QDialog::Rejected);
    };
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ExpectReadable(colors.get(), "colours");
        QTest::mouseClick(colors->ui->btnPageBack, Qt::LeftButton);
        colors->reject();
    });
    colors->EditColors();
    TformColors::runColorDialog = [](QColorDialog& d) { return d.exec(); };
    EXPECT_TRUE(ran);
    EXPECT_TRUE(picked);
}

TEST_P(Contrast, TheReportWindowAndItsEditor)
{
    TformReport report;
    report.baseFontSize = 10;
    report.fontName = QStringLiteral("Lucida Sans Typewriter");
    report.textColor = 0x00000000;
    report.backColor = 0x00FFFFFF;
    report.lineCount = 3;
    report.pageCount = 1;
    GiveReport(report, {"<cpi10>", "Goals by period", "Saves by period"});
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    // The report's lines are painted on the window itself, below its buttons.
    QRegion page(report.rect());
    for (const QWidget* w : report.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible()) page -= QRegion(w->geometry());
    ExpectReadable(&report, "report", {{"the report's lines", page}});
    QTest::mouseClick(report.findChild<QAbstractButton*>("btnEdit"), Qt::LeftButton);
    ASSERT_TRUE(report.findChild<QPlainTextEdit*>("memoEdit")->isVisible());
    ExpectReadable(&report, "report being edited");
}

INSTANTIATE_TEST_SUITE_P(Desktops, Contrast,
                         ::testing::Values(Desktop{"Default", [] { return QApplication::palette(); }},
                                           Desktop{"Dark", DarkPalette}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
