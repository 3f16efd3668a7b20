// The General info, Scores/Penalties, Team stats, Home and Visitor stats
// pages: their texts come finished from the pages library.
#include "viewer/fmviewer.h"

#include <QLabel>
#include <QListWidget>

#include "pages/pages.h"
#include "viewer/pagetext.h"
#include "ui_fmviewer.h"

namespace {

// Puts a table's heading on its label and its lines into the list under it; every slot that has a
// heading label is filled through here.
void ShowTable(QLabel* heading, QListWidget* list, const pages::Table& table)
{
    SetLabelText(heading, table.heading);
    ShowLines(list, table.list);
}

}  // namespace

// ---- General info ----

void TformViewer::FillGeneralInfo()
{
    const pages::GeneralInfo info = pages::BuildGeneralInfo();
    SetLabelText(ui->lblSummaryTeams, info.teams);

    // Each label stands 5 pixels under the one filled before it, which has
    // just taken the height of its text.
    QLabel* previous = ui->lblSummaryTeams;
    // The pointers point into info, which lives to the end of this method, so each text stays
    // valid through the loop.
    const std::pair<QLabel*, const std::string*> stack[] = {{ui->lblSummaryGeneral, &info.general},
                                                            {ui->lblSummaryOfficials, &info.officials},
                                                            {ui->lblSummaryStars, &info.stars},
                                                            {ui->lblSummaryNotes, &info.notes}};
    for (const auto& [label, text] : stack) {
        // The label is moved before it is filled, so only the previous label's new height counts:
        // one at y 10 and 40 pixels high puts the next at y 55.
        label->move(label->x(), previous->y() + previous->height() + 5);
        SetLabelText(label, *text);
        previous = label;
    }

    // The visitor roster is team 0 and the home roster team 1, the same numbers the roster lists'
    // double-click passes on.
    FillRoster(0);
    FillRoster(1);
}

void TformViewer::FillRoster(int t)
{
    // Any t other than 1 fills the visitor side.
    const pages::Table roster = pages::BuildRoster(t);
    if (t == 1)
        ShowTable(ui->lblSummaryHroster, ui->lbHroster, roster);
    else
        ShowTable(ui->lblSummaryVroster, ui->lbVroster, roster);
}

// ---- Scores/Penalties ----

void TformViewer::FillScoresPenalties()
{
    const pages::ScoresPenalties page = pages::BuildScoresPenalties();
    // The scoring lines keep their leading colour code; the owner-drawn list reads it and does not
    // show it.
    ShowLines(ui->lbScoringSummary, page.scoring);
    ShowTable(ui->lblVpens, ui->lbVpens, page.penalties[0]);
    ShowTable(ui->lblHpens, ui->lbHpens, page.penalties[1]);
}

// ---- Team stats ----

void TformViewer::FillTeamStats()
{
    const pages::TeamStats page = pages::BuildTeamStats();
    ShowTable(ui->lblTeamSummary, ui->lbTeamSummary, page.summary);
    ShowTable(ui->lblTeamGoals, ui->lbTeamGoals, page.goals);
    ShowTable(ui->lblTeamShots, ui->lbTeamShots, page.shots);
    ShowTable(ui->lblTeamGbs, ui->lbTeamGbs, page.groundBalls);
    // A slot no table fills is emptied.
    if (page.lowerLeftFilled) {
        ShowTable(ui->lblTeamPps, ui->lbTeamPps, page.lowerLeft);
    } else {
        ui->lblTeamPps->clear();
        // Showing no lines also drops whatever the previous load left in the list.
        ShowLines(ui->lbTeamPps, {});
    }
    if (page.lowerRightFilled) {
        ShowTable(ui->lblTeamPens, ui->lbTeamPens, page.lowerRight);
    } else {
        ui->lblTeamPens->clear();
        ShowLines(ui->lbTeamPens, {});
    }
}

// ---- Home and Visitor stats ----

void TformViewer::FillPlayerStats(int t)
{
    const pages::StatsTable page = pages::BuildPlayerStats(t);
    // FillGoalieStats writes this same label, but UpdateDisplay calls it first, so the text set
    // here is the one left showing.
    SetLabelText(t == 1 ? ui->lblStatsHteam : ui->lblStatsVteam, page.team);
    if (t == 1)
        ShowTable(ui->lblStatsHstats, ui->lbStatsHstats, page.table);
    else
        ShowTable(ui->lblStatsVstats, ui->lbStatsVstats, page.table);
}

void TformViewer::FillGoalieStats(int t)
{
    const pages::StatsTable page = pages::BuildGoalieStats(t);
    // This text is overwritten by FillPlayerStats for the same team later in the same refresh.
    SetLabelText(t == 1 ? ui->lblStatsHteam : ui->lblStatsVteam, page.team);
    if (t == 1)
        ShowTable(ui->lblStatsHgoalie, ui->lbStatsHgoalie, page.table);
    else
        ShowTable(ui->lblStatsVgoalie, ui->lbStatsVgoalie, page.table);
}
