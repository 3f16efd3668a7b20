/*
 * Points the launcher, loader, settings file and run paths at a test's start folder, then views a
 * game by queuing the test body on a zero-delay timer that fires inside ShowGame's loop and closes
 * the viewer.
 */
#include "support/viewgame.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "game/fmloadg.h"
#include "game/runpaths.h"
#include "shell/fmmain.h"
#include "platform/rpcommon.h"
#include "viewer/fmviewer.h"

void UseStartFolder(const std::filesystem::path& dir)
{
    if (!formMain) formMain = new TformMain(QStringList{"fenwold"});
    if (!formLoadGame) formLoadGame = new TformLoadGame;
    settingsFile = (dir / "varuz.ini").string();
    runPaths.startDir = dir.string();
    formMain->startDir = QString::fromStdString(dir.string());
    formMain->aliveFile.clear();
    formMain->gameXml.clear();
}

void ViewGame(TformViewer* viewer, const QString& name, const std::function<void()>& body)
{
    formMain->gameXml = name;
    bool ran = false;
    // A zero-delay timer fires only once an event loop runs, so body runs inside ShowGame, and
    // closing the viewer lets ShowGame return; if ShowGame returned without running events, ran
    // stays false.
    QTimer::singleShot(0, viewer, [&] {
        ran = true;
        body();
        viewer->close();
    });
    viewer->ShowGame(name, formMain->aliveFile, formMain->viewOnly);
    EXPECT_TRUE(ran);
}

void ViewGameFromLauncher(TformViewer* viewer, const QString& name, const std::function<void()>& body)
{
    formMain->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(formMain));
    formMain->hide();
    ViewGame(viewer, name, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(viewer));
        body();
    });
}
