// The display refresh: the caption, the status line and the scoreboard, then
// every page rebuilt in a fixed order after each completed load.
#include "viewer/fmviewer.h"

#include <QFile>
#include <QLabel>

#include "game/fmloadg.h"
#include "pages/pages.h"
#include "platform/application.h"
#include "viewer/fmplayer.h"
#include "viewer/pagetext.h"
#include "ui_fmviewer.h"

namespace {

// An empty text clears the label, as a label without text shows nothing.
void SetOrClear(QLabel* label, const std::string& text)
{
    if (text.empty())
        label->clear();
    else
        SetLabelText(label, text);
}

}  // namespace

void TformViewer::UpdateDisplay()
{
    InstallLineDrawers();
    const pages::Scoreboard board = pages::BuildScoreboard();

    setWindowTitle(LiteralTitle(decodeForDisplay(board.caption)));
    // The loaded path is a file name of this system, not a text of the record.
    ui->lblInfo->setText(QFile::decodeName(formLoadGame->fileName.c_str()));
    if (ui->lblInfo->property("autoSize").toBool())
        ui->lblInfo->adjustSize();

    SetLabelText(ui->lblBoardVisid, board.visId);
    SetLabelText(ui->lblBoardHomeid, board.homeId);
    SetLabelText(ui->lblBoardVscore, board.visScore);
    SetLabelText(ui->lblBoardHscore, board.homeScore);
    SetLabelText(ui->lblBoardPrd, board.period);

    // Clearing repaints a label even when it is empty already.
    if (!ui->lblBoardVhasball->text().isEmpty()) ui->lblBoardVhasball->clear();
    if (!ui->lblBoardHhasball->text().isEmpty()) ui->lblBoardHhasball->clear();
    SetLabelText(ui->lblBoardLastPlay, board.lastPlay);
    SetOrClear(ui->lblBoardTmInfo, board.teamInfo);
    SetOrClear(ui->lblBoardVtol, board.visTimeouts);
    SetOrClear(ui->lblBoardHtol, board.homeTimeouts);

    FillGeneralInfo();
    FillScoresPenalties();
    FillTeamStats();
    FillGoalieStats(0);
    FillGoalieStats(1);
    FillPlayerStats(0);
    FillPlayerStats(1);
    ShowPeriodButtons();
    FillSummary();
    if (formPlayer && formPlayer->isVisible()) formPlayer->RefreshPlayer();
}
