#pragma once
// A window test of the viewer: the launcher and loaders it leans on, pointed
// at a fresh start folder; a viewer whose timer the test drives tick by
// tick; and the player window beside it.
#include <gtest/gtest.h>

#include <QString>

#include "game/fmloadc.h"
#include "game/fmloads.h"
#include "support/startdir.h"
#include "support/viewgame.h"
#include "ui_fmviewer.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseStartFolder(start.path());
        if (!formLoadSeason) formLoadSeason = new TformLoadSeason;
        if (!formLoadCareer) formLoadCareer = new TformLoadCareer;
        viewer = new TformViewer;
        formViewer = viewer;
        viewer->timerMonitor.stop();
        player = new TformPlayer;
        formPlayer = player;
    }
    void TearDown() override
    {
        formPlayer = nullptr;
        delete player;
        formViewer = nullptr;
        delete viewer;
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) viewer->timerMonitorTimer();
    }
    QString Status() const { return viewer->ui->lblInfo->text(); }

    TempStartDir start;
    TformViewer* viewer = nullptr;
    TformPlayer* player = nullptr;
};
