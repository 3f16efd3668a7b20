// The options window (its remembered place) and the help window (the help
// files, printing).
#include "platform/application.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/fmopt.h"
#include "platform/rpcommon.h"
#include "support/startdir.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Reads one stored setting through the application's own settings call; a key that was never
// stored comes back as "<absent>", so the tests can tell "never written" from any written value.
std::string Setting(const char* section, const char* key)
{
    char value[kSettingSize];
    ReadSetting(section, key, "<absent>", value);
    return value;
}

// Each test runs in its own temporary start folder with a new launcher, options window and help
// window, and the body starts only once the launcher is the active window.
class Windows : public ::testing::Test {
protected:
    TempStartDir dir;

    void SetUp() override
    {
        // The list stands for a command line that holds only the program name;
        // OptionsSavedInViewOnlyModeToo rebuilds the launcher with "-v" added.
        formMain = new TformMain({"fenwold"});
        formOptions = new TformOptions;
        formHelp = new TformHelp;
        formMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(formMain));
    }

    void TearDown() override
    {
        // The print hook is a static that outlives the windows; clearing it keeps a lambda that
        // captured one test's locals from being called in a later test.
        TformHelp::preparePrinter = nullptr;
        // Each shared window pointer is set to null after its delete, so nothing run after the
        // test reaches a deleted window.
        delete formHelp;
        formHelp = nullptr;
        delete formOptions;
        formOptions = nullptr;
        delete formMain;
        formMain = nullptr;
    }

    // ASSERT_TRUE inside this void helper fails the test but returns only from the helper, so the
    // calling test still goes on to its next line.
    static void Activate(QWidget* w)
    {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // The help window is given bare file names such as "hsetup.rtf", so the two shipped files are
    // copied from the source tree's data folder into the temporary start folder; copy_file throws
    // if a file of that name is already there.
    void CopyHelpFiles()
    {
        for (const char* name : {"hsetup.rtf", "hviewer.rtf"})
            std::filesystem::copy_file(std::filesystem::path(FENWOLD_SOURCE_DIR) / "data" / name, dir.path() / name);
    }
};

// ---- options ----

TEST_F(Windows, OptionsLayout)
{
    EXPECT_EQ(formOptions->windowTitle(), "Options");
    // Before any showing, the window stands at its design place and size.
    EXPECT_EQ(formOptions->pos(), QPoint(266, 187));
    EXPECT_EQ(formOptions->size(), QSize(870, 640));
    formOptions->ensurePolished();
    EXPECT_EQ(QFontInfo(formOptions->font()).pixelSize(), 11);
}

TEST_F(Windows, OptionsFirstTimeKeepsItsLayoutPlace)
{
    // Opening through the launcher's action with nothing stored leaves the design place and writes
    // no "Options" key.
    formMain->Options1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formOptions));
    EXPECT_EQ(formOptions->pos(), QPoint(266, 187));
    EXPECT_EQ(formOptions->size(), QSize(870, 640));
    EXPECT_EQ(Setting("Window", "Options"), "<absent>");
}

TEST_F(Windows, OptionsPlaceIsSavedAtCloseAndRestoredAtEveryActivation)
{
    formMain->Options1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formOptions));
    formOptions->move(40, 30);
    formOptions->resize(500, 400);
    formOptions->close();
    // The place is stored top first: move(40, 30) and resize(500, 400) give "30,40,500,400", that
    // is y, x, width, height.
    EXPECT_EQ(Setting("Window", "Options"), "30,40,500,400");

    formMain->Options1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formOptions));
    EXPECT_EQ(formOptions->pos(), QPoint(40, 30));
    EXPECT_EQ(formOptions->size(), QSize(500, 400));

    // Moved, then the launcher, then back: the stored place again.
    formOptions->move(100, 100);
    formOptions->resize(300, 200);
    // Going to the launcher and back restores the stored 40,30 and 500x400, not the 100,100 and
    // 300x200 set after opening.
    Activate(formMain);
    Activate(formOptions);
    EXPECT_EQ(formOptions->pos(), QPoint(40, 30));
    EXPECT_EQ(formOptions->size(), QSize(500, 400));
}

TEST_F(Windows, OptionsKeepsItsPlaceAfterABoxOrAnotherProgram)
{
    // A stored "10,20,300,200" is read the same way, top first, and becomes position (20, 10) with
    // size 300x200.
    WriteSetting("Window", "Options", "10,20,300,200");
    formMain->Options1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formOptions));
    EXPECT_EQ(formOptions->pos(), QPoint(20, 10));
    EXPECT_EQ(formOptions->size(), QSize(300, 200));

    formOptions->move(50, 60);
    formOptions->resize(310, 210);
    // An unrelated top-level window stands for a box or another program; going to it and back
    // leaves the moved place 50,60 and the size 310x210 as they were.
    QWidget elsewhere;
    elsewhere.show();
    Activate(&elsewhere);
    Activate(formOptions);
    EXPECT_EQ(formOptions->pos(), QPoint(50, 60));
    EXPECT_EQ(formOptions->size(), QSize(310, 210));
}

TEST_F(Windows, OptionsSavedInViewOnlyModeToo)
{
    // The launcher made in SetUp is replaced with one started with "-v"; TearDown deletes the new
    // one.
    delete formMain;
    formMain = new TformMain({"fenwold", "-v"});
    formMain->show();
    formMain->Options1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formOptions));
    formOptions->move(40, 30);
    formOptions->resize(500, 400);
    formOptions->close();
    EXPECT_EQ(Setting("Window", "Options"), "30,40,500,400");
}

TEST_F(Windows, OptionsTakesTheStartFolderAtLauncherActivation)
{
    EXPECT_EQ(formOptions->startDir, formMain->startDir);
}

// ---- help ----

TEST_F(Windows, HelpLayout)
{
    formHelp->show();
    EXPECT_EQ(formHelp->windowTitle(), "Game Viewer Help");
    EXPECT_EQ(formHelp->size(), QSize(620, 460));
    EXPECT_TRUE(formHelp->memoHelp->isReadOnly());
    EXPECT_EQ(formHelp->memoHelp->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(formHelp->memoHelp->toolTip(), "    Right-click to print    ");
    // The memo fills the whole client area, and its context menu holds the single Print action.
    EXPECT_EQ(formHelp->memoHelp->geometry(), formHelp->rect());
    ASSERT_EQ(formHelp->popMemo->actions().size(), 1);
    EXPECT_EQ(formHelp->popMemo->actions()[0], formHelp->Print1);
    EXPECT_EQ(formHelp->Print1->text(), "Print");
}

TEST_F(Windows, OurHelpFilesLoad)
{
    CopyHelpFiles();
    // The launcher's Setup1 action shows the help window with the setup file; Viewer1 below loads
    // the viewer file into the same window and replaces the text.
    formMain->Setup1->trigger();
    ASSERT_TRUE(formHelp->isVisible());
    const QString setup = formHelp->memoHelp->toPlainText();
    EXPECT_TRUE(setup.startsWith("Game Viewer: setting up")) << setup.left(80).toStdString();
    EXPECT_TRUE(setup.contains("Career XML files (optional):"));
    EXPECT_TRUE(setup.contains(QChar(0x2022)));  // the bullets are 0x95 of the code page
    // A backslash would be an RTF control word, and "Arial" a font-table entry, shown as text
    // instead of being taken as formatting.
    EXPECT_FALSE(setup.contains("\\")) << "an RTF word shown as text";
    EXPECT_FALSE(setup.contains("Arial"));

    formMain->Viewer1->trigger();
    const QString viewer = formHelp->memoHelp->toPlainText();
    EXPECT_TRUE(viewer.startsWith("Game Viewer: the viewer window")) << viewer.left(80).toStdString();
    EXPECT_TRUE(viewer.contains("Play-by-play"));
    EXPECT_FALSE(viewer.contains("\\"));
}

TEST_F(Windows, HelpCentredOnTheLauncherWhenFirstShown)
{
    CopyHelpFiles();
    formMain->move(100, 80);
    // The first ShowHelpFile call centres the help window's frame on the launcher's frame, with up
    // to 10 pixels of difference allowed.
    formHelp->ShowHelpFile("hsetup.rtf");
    const QPoint launcher = formMain->frameGeometry().center();
    const QPoint help = formHelp->frameGeometry().center();
    EXPECT_LE((launcher - help).manhattanLength(), 10);  // within the window frame
    // Later showings leave it where the user put it.
    formHelp->move(5, 5);
    formHelp->ShowHelpFile("hviewer.rtf");
    EXPECT_EQ(formHelp->pos(), QPoint(5, 5));
}

TEST_F(Windows, MissingHelpFileKeepsTheWindowAsItWas)
{
    // Only the setup file is written, so looking up the viewer file fails; this RTF gives the
    // plain text "Setup text".
    dir.Write("hsetup.rtf", "{\\rtf1 Setup text\\par}");
    formMain->Setup1->trigger();
    formHelp->hide();
    try {
        // Called directly, the handler's std::runtime_error reaches the test; the next test shows
        // that through the menu it becomes an error box.
        formMain->Viewer1Click();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot open file hviewer.rtf");
    }
    // The failed load neither shows the hidden window nor replaces the setup text already in it.
    EXPECT_FALSE(formHelp->isVisible());
    EXPECT_TRUE(formHelp->memoHelp->toPlainText().contains("Setup text"));
}

TEST_F(Windows, MissingHelpFileFromTheMenuShowsTheErrorBox)
{
    // Through the menu the error reaches the application's error box.
    CapturedBoxes boxes;
    // The trigger is posted with a zero timer so it runs from the event loop that qWaitFor spins,
    // as a menu click would; the wait allows up to 10 seconds for a box.
    QTimer::singleShot(0, formMain->Viewer1, &QAction::trigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes().empty(); }, 10000));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes.boxes()[0].text, "Cannot open file hviewer.rtf");
    EXPECT_FALSE(formHelp->isVisible());
}

TEST_F(Windows, PrintWithoutAPrinterIsAnError)
{
    // With a default printer the job would go ahead, so the error case can only be checked on a
    // machine without one.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
    dir.Write("hsetup.rtf", "{\\rtf1 Setup text\\par}");
    formHelp->ShowHelpFile("hsetup.rtf");
    CapturedBoxes boxes;
    QTimer::singleShot(0, formHelp->Print1, &QAction::trigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes().empty(); }, 10000));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("no printer")) << boxes.boxes()[0].text.toStdString();
}

TEST_F(Windows, PrintSendsTheWholeTextAsOneJobThenConfirms)
{
    CopyHelpFiles();
    formHelp->ShowHelpFile("hsetup.rtf");
    const auto pdf = dir.path() / "help.pdf";
    QString docName;
    // The hook gets the job's QPrinter and sends its output to a PDF file in the temporary folder,
    // so no printer is needed; TearDown clears the hook.
    TformHelp::preparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
    };
    CapturedBoxes boxes;
    formHelp->Print1->trigger();
    // Exactly one box appears, the confirmation, and there is no error.
    EXPECT_EQ(boxes.texts(), QStringList{"Printing game viewer help"});
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // rfind with position 0 matches "%PDF" only at the very start, so this checks that the file
    // begins with the PDF header.
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    // The job's title, as the document's title: UTF-16, high byte first.
    std::string title;
    // Each character gets a zero byte in front of it, so "Game" becomes 00 'G' 00 'a' 00 'm' 00
    // 'e'.
    for (char c : std::string("Game viewer help")) title += std::string{'\0', c};
    EXPECT_NE(bytes.find(title), std::string::npos);
}

}  // namespace
