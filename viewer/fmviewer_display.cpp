// The display refresh: the caption, the status line and the scoreboard, then
// every page rebuilt in a fixed order after each completed load.
#include "viewer/fmviewer.h"

#include <QFile>
#include <QListWidget>

#include "game/fmloadg.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "platform/application.h"
#include "viewer/fmplayer.h"
#include "viewer/pagetext.h"
#include "ui_fmviewer.h"

namespace {

std::string TeamInfoRow(int team)
{
    const TeamPeriodTotals& ts = gameRecord.teamStats[team];
    return Sprintf("\r%-20s %5i %5i %3i-%-2i %2i-%2i:%02i %5i %3i", DottedName(team).c_str(),
                   ts.shots[0], ts.saves[0], ts.powerPlayGoals[0], ts.powerPlayOpportunities[0],
                   ts.penaltyCount[0], ts.penaltySeconds[0] / 60, ts.penaltySeconds[0] % 60,
                   ts.faceoffsWon[0], ts.groundBalls[0]);
}

// The texts of the last two plays of a period, older first, one a line. A
// period without a play list (outside 0 to 8) has no last plays.
std::string LastPlays(int period)
{
    std::string shown;
    if (period < 0 || period >= PlayPeriods)
        return shown;
    const KepList& plays = formLoadGame->periodPlays[period];
    const int n = KepListCount(plays);
    for (int i = n - 2; i <= n - 1; ++i) {
        if (i < 0)
            continue;
        const auto* entry = static_cast<const PlayEntry*>(KepListItem(plays, i));
        const auto* text = static_cast<const char*>(KepListItem(formLoadGame->playTexts, entry->textIndex));
        if (!text)
            continue;
        if (!shown.empty())
            shown += '\r';
        shown += text;
    }
    return shown;
}

std::string TimeoutsLeft(int count)
{
    return Sprintf("TOL:%i", count < 0 ? 0 : count);
}

}  // namespace

void TformViewer::UpdateDisplay()
{
    const GameRecord& g = gameRecord;
    InstallLineDrawers();

    setWindowTitle(LiteralTitle(decodeForDisplay(Sprintf("%s vs %s, %s at %s", TeamName(0), TeamName(1), g.gameDate, g.location))));
    // The loaded path is a file name of this system, not a text of the record.
    ui->lblInfo->setText(QFile::decodeName(formLoadGame->fileName.c_str()));
    if (ui->lblInfo->property("autoSize").toBool())
        ui->lblInfo->adjustSize();

    SetLabelText(ui->lblBoardVisid, TeamId(0));
    SetLabelText(ui->lblBoardHomeid, TeamId(1));
    SetLabelText(ui->lblBoardVscore, Sprintf("%i", g.lineScores[0].goals[0]));
    SetLabelText(ui->lblBoardHscore, Sprintf("%i", g.lineScores[1].goals[0]));
    SetLabelText(ui->lblBoardPrd, Sprintf("%i", g.currentPeriod));

    ui->lblBoardVhasball->clear();
    ui->lblBoardHhasball->clear();
    SetLabelText(ui->lblBoardLastPlay, LastPlays(g.currentPeriod));

    if (g.currentPeriod == 0) {
        ui->lblBoardTmInfo->clear();
    } else {
        std::string info = Sprintf("%-20s %5s %5s %6s %9s %4s %3s", "", "Shots", "Saves", "  EMO ",
                                   "Penalties", "Face", "GB");
        info += TeamInfoRow(0);
        info += TeamInfoRow(1);
        SetLabelText(ui->lblBoardTmInfo, info);
    }

    if (g.currentPeriod > g.rules.prds) {
        ui->lblBoardVtol->clear();
        ui->lblBoardHtol->clear();
    } else {
        SetLabelText(ui->lblBoardVtol, TimeoutsLeft(formLoadGame->visTimeoutsLeft));
        SetLabelText(ui->lblBoardHtol, TimeoutsLeft(formLoadGame->homeTimeoutsLeft));
    }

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
