// Start-up's window set and the end of the run.
#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/fmopt.h"
#include "shell/fmreport.h"
#include "platform/rpcommon.h"
#include "shell/startup.h"
#include "support/startdir.h"
#include "viewer/fmcolors.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Startup, ClosingTheLauncherEndsTheLoopWithoutClosingTheOthers)
{
    TempStartDir dir;
    // The stored sequence is 4, so "4.xml" is named after it; the test expects that file to be
    // gone once the run has ended.
    dir.Write("varuz.ini", "[XML]\nSequence=4\n");
    dir.Write("4.xml", "work copy");
    CreateWindows({"fenwold"});
    ASSERT_NE(formMain, nullptr);
    EXPECT_NE(formReport, nullptr);
    EXPECT_NE(formLoadGame, nullptr);
    EXPECT_NE(formOptions, nullptr);
    EXPECT_NE(formViewer, nullptr);
    EXPECT_NE(formColors, nullptr);
    EXPECT_NE(formPlayer, nullptr);
    EXPECT_NE(formLoadSeason, nullptr);
    EXPECT_NE(formHelp, nullptr);
    EXPECT_NE(formLoadCareer, nullptr);
    // The launcher came first: the settings file was named before any other
    // window could read a setting.
    EXPECT_EQ(settingsFile, (dir.path() / "varuz.ini").string());

    formMain->show();
    bool optionsClosed = false;
    // optionsClosed stays false only if the options window never emits OnClose while the loop
    // runs.
    QObject::connect(formOptions, &TformOptions::OnClose, [&] { optionsClosed = true; });
    // A zero-delay shot runs only once exec below has started the loop, so the options window is
    // opened and moved, and then Exit ends the loop, all inside it.
    QTimer::singleShot(0, [] {
        formMain->Options1->trigger();
        formOptions->move(30, 40);
        formMain->Exit1->trigger();
    });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });  // a hang fails, not blocks
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_FALSE(optionsClosed);
    char value[kSettingSize];
    // Getting the default back shows that no Window/Options setting was written, though the
    // options window had been moved.
    ReadSetting("Window", "Options", "<absent>", value);
    EXPECT_STREQ(value, "<absent>");
    EXPECT_FALSE(dir.Exists("4.xml"));

    // Each global window pointer must be null again after DestroyWindows.
    DestroyWindows();
    EXPECT_EQ(formMain, nullptr);
    EXPECT_EQ(formReport, nullptr);
    EXPECT_EQ(formOptions, nullptr);
    EXPECT_EQ(formViewer, nullptr);
    EXPECT_EQ(formColors, nullptr);
    EXPECT_EQ(formPlayer, nullptr);
    EXPECT_EQ(formLoadCareer, nullptr);
}

}  // namespace
