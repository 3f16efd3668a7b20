// The colour settings window: picking colours on the real window, OK and
// Cancel, the settings keys, the colour dialog's title, and how colour
// settings written by hand are read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "shell/fmmain.h"
#include "platform/rpcommon.h"
#include "support/startdir.h"
#include "ui_fmcolors.h"
#include "viewer/fmcolors.h"
#include "viewer/fmviewer.h"

namespace {

// Holds the viewer's five colour fields in one value, so a whole set compares with one == and
// prints through the operator below when a check fails.
struct Five {
    ViewerColor pageBack, vBack, vText, hBack, hText;
    bool operator==(const Five&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Five& f)
{
    // With each value at most eight hex digits, the text is 75 characters plus the terminator,
    // within the 80 bytes.
    char text[80];
    std::snprintf(text, sizeof text, "{page %08x vback %08x vtext %08x hback %08x htext %08x}", f.pageBack, f.vBack,
                  f.vText, f.hBack, f.hText);
    return os << text;
}

Five ViewerColors()
{
    // Reads through the global formViewer, which the fixture points at its own viewer.
    const TformViewer& v = *formViewer;
    return {v.colorPageBack, v.colorVBack, v.colorVText, v.colorHBack, v.colorHText};
}

// Holds the five colours, in Five's order, that a newly built viewer has. Loading falls back to
// the matching entry when a setting is missing or holds no number.
const Five kDefaults{0x00E1FFFF, 0x00EBEBEB, 0x00800000, 0x00EBEBEB, 0x00000080};

std::string Setting(const char* key)
{
    char value[kSettingSize];
    // '<absent>' is returned for a key missing from the Colors section, so it can't be mistaken
    // for any value the window writes.
    ReadSetting("Colors", key, "<absent>", value);
    return value;
}

QColor Background(const QWidget* w)
{
    // Item views paint their area with Base and Text, other widgets with Window and WindowText, so
    // the role is chosen by widget type.
    return w->palette().color(qobject_cast<const QAbstractItemView*>(w) ? QPalette::Base : QPalette::Window);
}

QColor Foreground(const QWidget* w)
{
    return w->palette().color(qobject_cast<const QAbstractItemView*>(w) ? QPalette::Text : QPalette::WindowText);
}

// Each test gets fresh main, viewer and colours windows, published through the globals formMain,
// formViewer and formColors that the window code reads. The member dir is declared first, so it is
// built before the windows.
class ColorWindow : public ::testing::Test {
protected:
    TempStartDir dir;
    std::unique_ptr<TformViewer> viewer;
    std::unique_ptr<TformColors> colors;
    std::vector<QString> dialogTitles;

    void SetUp() override { Start({"fenwold"}); }

    void Start(const QStringList& arguments)
    {
        // Deleting a null pointer does nothing, and a second Start in one test replaces the main
        // window that SetUp made.
        delete formMain;
        formMain = new TformMain(arguments);
        viewer = std::make_unique<TformViewer>();
        formViewer = viewer.get();
        // The monitor timer is stopped so its ticks don't run while the tests spin event loops.
        viewer->timerMonitor.stop();
        // As the launcher hands it to the viewer with the game.
        viewer->viewOnly = formMain->viewOnly;
        colors = std::make_unique<TformColors>();
        formColors = colors.get();
    }

    void TearDown() override
    {
        // runColorDialog is static and shared by all tests, so it is set back to running the
        // dialog for real, or one test's answers would reach the next. Each global is cleared
        // before the window it points to is destroyed, colours first and main last.
        TformColors::runColorDialog = [](QColorDialog& d) { return d.exec(); };
        formColors = nullptr;
        colors.reset();
        formViewer = nullptr;
        viewer.reset();
        delete formMain;
        formMain = nullptr;
    }

    Ui::TformColors& ui() { return *colors->ui; }

    // Every colour dialog is answered at once: the colours are picked from
    // the list in turn; the title the dialog would show is kept.
    void AnswerDialogs(std::vector<ViewerColor> picks)
    {
        // The queue is shared so the stored lambda can keep consuming it on later calls, after
        // this function has returned.
        auto queue = std::make_shared<std::vector<ViewerColor>>(std::move(picks));
        TformColors::runColorDialog = [this, queue](QColorDialog& d) {
            // dlgColorShow runs before the title is read, so dialogTitles holds the title as it
            // stands after that call.
            colors->dlgColorShow();
            dialogTitles.push_back(d.windowTitle());
            // Once the list is used up, the dialog counts as cancelled, so AnswerDialogs({})
            // cancels every pick.
            if (queue->empty()) return int(QDialog::Rejected);
            d.setCurrentColor(ToQColor(queue->front()));
            queue->erase(queue->begin());
            return int(QDialog::Accepted);
        };
    }

    // Runs the window modally as the viewer's Colors button does, doing the
    // steps inside it; the last step has to close it.
    void EditWith(std::function<void()> steps)
    {
        bool ran = false;
        // A zero-delay timer fires only once EditColors' modal loop runs, so the steps see the
        // open window; ran shows they happened before EditColors returned.
        QTimer::singleShot(0, [&] {
            ran = true;
            ASSERT_TRUE(colors->isVisible());
            steps();
        });
        colors->EditColors();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(colors->isVisible());
    }

    void PickAllFive()
    {
        // This button order matches kPicks and Five (page, visitor back, visitor text, home back,
        // home text), so each pick lands in its own field.
        for (QWidget* w : std::initializer_list<QWidget*>{ui().btnPageBack, ui().btnVisBack, ui().btnVisText,
                                                          ui().btnHomeBack, ui().btnHomeText})
            QTest::mouseClick(w, Qt::LeftButton);
    }
};

const std::vector<ViewerColor> kPicks = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0};
const Five kPicked{0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0};

struct CloseCase {
    const char* name;
    std::function<void(TformColors&)> close;
};

class ColorWindowClose : public ColorWindow, public ::testing::WithParamInterface<CloseCase> {};

// Closing without OK, by any of three ways, must restore all five fields to their values from
// before the window opened and write no setting.
TEST_P(ColorWindowClose, PutsAllFiveBack)
{
    AnswerDialogs(kPicks);
    EditWith([&] {
        PickAllFive();
        // While open, the viewer's fields hold the picks.
        EXPECT_EQ(ViewerColors(), kPicked);
        GetParam().close(*colors);
    });
    EXPECT_EQ(ViewerColors(), kDefaults);
    EXPECT_EQ(Setting("ColorPageback"), "<absent>");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ColorWindowClose,
    ::testing::Values(CloseCase{"Cancel", [](TformColors& w) { QTest::mouseClick(w.ui->btnCancel, Qt::LeftButton); }},
                      CloseCase{"Escape", [](TformColors& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
                      CloseCase{"CloseBox", [](TformColors& w) { w.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColorWindow, OkKeepsThePicksAndSavesThem)
{
    AnswerDialogs(kPicks);
    EditWith([&] {
        // The swatches do what their buttons do.
        for (QWidget* w : std::initializer_list<QWidget*>{ui().pnlPageback, ui().pnlVback, ui().pnlVtext,
                                                          ui().pnlHback, ui().pnlHtext})
            QTest::mouseClick(w, Qt::LeftButton);
        QTest::mouseClick(ui().btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(ViewerColors(), kPicked);
    // The five titles arrive in click order, and each one names the colour being picked.
    EXPECT_EQ(dialogTitles, (std::vector<QString>{"Page background color", "Visitor text background color", "Visitor text color", "Home text background color", "Home text color"}));

    // Colours are written as 0x plus eight lowercase hex digits, so 0x00A0B0C0 reads back as
    // '0x00a0b0c0'.
    EXPECT_EQ(Setting("ColorPageback"), "0x00102030");
    EXPECT_EQ(Setting("ColorVback"), "0x00405060");
    EXPECT_EQ(Setting("ColorVtext"), "0x00708090");
    EXPECT_EQ(Setting("ColorHback"), "0x00a0b0c0");
    EXPECT_EQ(Setting("ColorHtext"), "0x00d0e0f0");
    // Written page, home, then visitor, as the file shows.
    std::ifstream in(settingsFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("[Colors]"), std::string::npos);
    std::string section = text.substr(text.find("[Colors]"));
    // Cuts the section at the next line that starts with '[', keeping the newline before it, or
    // keeps the rest of the file when Colors is the last section.
    section = section.substr(0, section.find("\n[") == std::string::npos ? section.size() : section.find("\n[") + 1);
    EXPECT_EQ(section,
              "[Colors]\n"
              "ColorPageback=0x00102030\n"
              "ColorHback=0x00a0b0c0\n"
              "ColorHtext=0x00d0e0f0\n"
              "ColorVback=0x00405060\n"
              "ColorVtext=0x00708090\n");
}

TEST_F(ColorWindow, SampleShowsEachSideReversedInItsHeading)
{
    AnswerDialogs(kPicks);
    EditWith([&] {
        PickAllFive();
        EXPECT_EQ(Background(ui().pnlPageback), ToQColor(kPicked.pageBack));
        EXPECT_EQ(Background(ui().pnlSample), ToQColor(kPicked.pageBack));
        EXPECT_EQ(Background(ui().lblSampleHeader), ToQColor(kPicked.pageBack));
        EXPECT_EQ(Background(ui().pnlVback), ToQColor(kPicked.vBack));
        EXPECT_EQ(Background(ui().pnlVtext), ToQColor(kPicked.vText));
        EXPECT_EQ(Background(ui().pnlHback), ToQColor(kPicked.hBack));
        EXPECT_EQ(Background(ui().pnlHtext), ToQColor(kPicked.hText));
        // Each side's sample heading swaps its colours: the text colour fills the background and
        // the background colour draws the text. The list boxes below use them the plain way round.
        EXPECT_EQ(Background(ui().lblVsample), ToQColor(kPicked.vText));
        EXPECT_EQ(Foreground(ui().lblVsample), ToQColor(kPicked.vBack));
        EXPECT_EQ(Background(ui().lbVsample), ToQColor(kPicked.vBack));
        EXPECT_EQ(Foreground(ui().lbVsample), ToQColor(kPicked.vText));
        EXPECT_EQ(Background(ui().lblHsample), ToQColor(kPicked.hText));
        EXPECT_EQ(Foreground(ui().lblHsample), ToQColor(kPicked.hBack));
        EXPECT_EQ(Background(ui().lbHsample), ToQColor(kPicked.hBack));
        EXPECT_EQ(Foreground(ui().lbHsample), ToQColor(kPicked.hText));
        QTest::mouseClick(ui().btnCancel, Qt::LeftButton);
    });
    // The visitor sample list holds nine lines, the last 'Player 9 statistics'.
    ASSERT_EQ(ui().lbVsample->count(), 9);
    EXPECT_EQ(ui().lbVsample->item(8)->text(), "Player 9 statistics");
}

TEST_F(ColorWindow, OkInViewOnlyModeWritesNothing)
{
    // Restarting with '-v' rebuilds every window, and Start passes the main window's viewOnly to
    // the viewer.
    Start({"fenwold", "-v"});
    ASSERT_TRUE(formMain->viewOnly);
    AnswerDialogs(kPicks);
    EditWith([&] {
        PickAllFive();
        QTest::mouseClick(ui().btnOk, Qt::LeftButton);
    });
    // OK still applies the picks to the viewer in view-only mode; only saving is skipped.
    EXPECT_EQ(ViewerColors(), kPicked);
    for (const char* key : {"ColorPageback", "ColorVback", "ColorVtext", "ColorHback", "ColorHtext"})
        EXPECT_EQ(Setting(key), "<absent>") << key;
}

TEST_F(ColorWindow, CancelledColorDialogChangesNothing)
{
    AnswerDialogs({});
    colors->ShowSample();
    // Changed behind the window's back: only a repaint would show it.
    viewer->colorHBack = 0x00000001;
    QTest::mouseClick(ui().btnHomeBack, Qt::LeftButton);
    // A cancelled dialog leaves the field as the test set it, instead of putting back the colour
    // the swatch shows.
    EXPECT_EQ(viewer->colorHBack, 0x00000001u);
    // The swatch still shows the default, because ShowSample ran before the change and nothing has
    // repainted it since.
    EXPECT_EQ(Background(ui().pnlHback), ToQColor(kDefaults.hBack));
    EXPECT_EQ(dialogTitles, std::vector<QString>{"Home text background color"});
}

struct TitleCase {
    const char* widget;
    const char* title;
    // A pointer to member lets one case table check whichever of the viewer's five fields the
    // clicked widget edits.
    ViewerColor TformViewer::*field;
};

class ColorDialogTitle : public ColorWindow, public ::testing::WithParamInterface<TitleCase> {};

// The real dialog, answered from inside its own loop.
TEST_P(ColorDialogTitle, NamesTheColourBeingPicked)
{
    const TitleCase& c = GetParam();
    colors->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(colors.get()));
    const QColor before = ToQColor(viewer.get()->*c.field);

    QString title;
    QColor offered;
    // This zero-delay timer runs inside the real QColorDialog's modal loop, started by the click
    // below, and records the title and the colour the dialog started with.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        offered = dialog->currentColor();
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog->accept();
    });
    QTest::mouseClick(colors->findChild<QWidget*>(c.widget), Qt::LeftButton);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(offered, before);
    // QColor(0x12, 0x34, 0x56) has red 0x12, green 0x34 and blue 0x56, and the field stores it as
    // 0x00563412: blue in the third byte, red in the lowest.
    EXPECT_EQ(viewer.get()->*c.field, 0x00563412u);
    colors->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, ColorDialogTitle,
    ::testing::Values(TitleCase{"btnPageBack", "Page background color", &TformViewer::colorPageBack},
                      TitleCase{"pnlPageback", "Page background color", &TformViewer::colorPageBack},
                      TitleCase{"btnHomeText", "Home text color", &TformViewer::colorHText},
                      TitleCase{"pnlHtext", "Home text color", &TformViewer::colorHText},
                      TitleCase{"btnHomeBack", "Home text background color", &TformViewer::colorHBack},
                      TitleCase{"pnlHback", "Home text background color", &TformViewer::colorHBack},
                      TitleCase{"btnVisText", "Visitor text color", &TformViewer::colorVText},
                      TitleCase{"pnlVtext", "Visitor text color", &TformViewer::colorVText},
                      TitleCase{"btnVisBack", "Visitor text background color", &TformViewer::colorVBack},
                      TitleCase{"pnlVback", "Visitor text background color", &TformViewer::colorVBack}),
    [](const auto& info) { return std::string(info.param.widget); });

// ---- reading the settings

struct LoadCase {
    const char* name;
    const char* value;  // nullptr: the key is not in the file
    ViewerColor expected;
};

class ColorSetting : public ColorWindow, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ColorSetting, ReadsAsHexadecimal)
{
    const LoadCase& c = GetParam();
    // Only ColorVtext is written, and the page colour must keep its default, so one bad value
    // touches no other field.
    if (c.value) WriteSetting("Colors", "ColorVtext", c.value);
    colors->LoadColors();
    EXPECT_EQ(viewer->colorVText, c.expected);
    EXPECT_EQ(viewer->colorPageBack, kDefaults.pageBack);
}

// Values are read as hexadecimal with or without a 0x or 0X prefix, and reading stops at the first
// non-hex character, so 'ff0000 blue' gives 0x00FF0000. Missing, empty, blank or numberless values
// keep the default 0x00800000.
INSTANTIATE_TEST_SUITE_P(
    Values, ColorSetting,
    ::testing::Values(LoadCase{"Written", "0x00e1ffff", 0x00E1FFFF}, LoadCase{"ByHand", "E1FFFF", 0x00E1FFFF},
                      LoadCase{"CapitalPrefix", "0XE1FFFF", 0x00E1FFFF},
                      LoadCase{"TrailingText", "ff0000 blue", 0x00FF0000},
                      LoadCase{"Missing", nullptr, 0x00800000}, LoadCase{"Empty", "", 0x00800000},
                      LoadCase{"Blanks", "   ", 0x00800000},
                      // holds no number: the colour stays, not black
                      LoadCase{"NoNumber", "navy", 0x00800000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColorWindow, SettingWithoutNumberKeepsItsColourNotTheOneBefore)
{
    // Each unreadable value falls back to its own field's default, not to the colour read just
    // before it. 'grey' follows a valid ColorPageback yet still yields kDefaults.vBack.
    WriteSetting("Colors", "ColorPageback", "0x00123456");
    WriteSetting("Colors", "ColorVback", "grey");
    WriteSetting("Colors", "ColorVtext", "0x00000001");
    WriteSetting("Colors", "ColorHback", "-");
    WriteSetting("Colors", "ColorHtext", "zz");
    colors->LoadColors();
    EXPECT_EQ(ViewerColors(), (Five{0x00123456, kDefaults.vBack, 0x00000001, kDefaults.hBack, kDefaults.hText}));
}

TEST_F(ColorWindow, SavedColoursReadBackTheSame)
{
    // Saving the defaults writes 0x00e1ffff for the page. Zeroing every field before loading shows
    // that the values read back come from the file.
    colors->SaveColors();
    EXPECT_EQ(Setting("ColorPageback"), "0x00e1ffff");
    viewer->colorPageBack = viewer->colorVBack = viewer->colorVText = viewer->colorHBack = viewer->colorHText = 0;
    colors->LoadColors();
    EXPECT_EQ(ViewerColors(), kDefaults);
}

}  // namespace
