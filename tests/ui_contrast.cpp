// Every text of the windows that paint colours of their own stands out from
// what is behind it, with the desktop's default palette and with a dark one
// (light text on dark ground): measured on a grab of the window, the colour
// most of the text's box is painted in against the one of its pixels that
// stands out from it most, not read from the palettes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegion>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <functional>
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

// The least contrast that counts as readable text.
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
    QHash<QRgb, int> counts;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    Measured m;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            m.ground = QColor(it.key());
        }
    m.ink = m.ground;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() < kLeastInkPixels) continue;
        const double r = Ratio(QColor(it.key()), m.ground);
        if (r > m.ratio) {
            m.ratio = r;
            m.ink = QColor(it.key());
        }
    }
    return m;
}

// One text on the screen: what it is, and the box it is drawn in, in the
// window's pixels.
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

// Every text box of the window as it is now, each with its colours.
void ExpectReadable(QWidget* window, const std::string& state, std::vector<TextBox> painted = {})
{
    QApplication::processEvents();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), window->size()) << "a screen of more than one pixel per point";
    std::vector<TextBox> boxes = TextBoxes(window);
    boxes.insert(boxes.end(), painted.begin(), painted.end());
    ASSERT_FALSE(boxes.empty()) << state;
    for (const TextBox& box : boxes) {
        const Measured m = Measure(image, box.region);
        EXPECT_GE(m.ratio, kLeastRatio) << state << ": " << box.what << " drawn in " << m.ink.name().toStdString()
                                        << " on " << m.ground.name().toStdString();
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

    // Runs body inside the viewer's modal loop with the sample game shown.
    void WithSample(const std::function<void()>& body)
    {
        ViewGame(viewer.get(), QString::fromStdString((kSamples / "lcgame.xml").string()), [&] {
            ASSERT_GT(viewer->ui->lbVroster->count(), 0);
            body();
        });
    }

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
