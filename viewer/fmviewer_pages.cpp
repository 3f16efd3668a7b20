// The General info, Scores/Penalties, Team stats, Home stats and Visitor
// stats pages, and the statistics columns and scrolling they share.
#include "viewer/fmviewer.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <cstring>
#include <functional>

#include "game/figures.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "viewer/pagetext.h"
#include "ui_fmviewer.h"

namespace {

// Entry lists count from 1; a count past the record's slots reads no further
// than the last slot.
int Entries(int count, int slotCount)
{
    return std::clamp(count, 0, slotCount - 1);
}

int TeamOf(int vh)
{
    return vh == 1 ? 1 : 0;
}

// The table columns exist for the eight periods the record keeps.
int TablePeriods()
{
    return std::clamp(gameRecord.currentPeriod, 0, PeriodSlots - 1);
}

// Penalties and their time as "count-minutes", a remainder of seconds shown
// as the one-half sign.
std::string PenaltyText(int count, int seconds)
{
    std::string text = Sprintf("%i-%i", count, seconds / 60);
    if (seconds % 60 != 0)
        text += '\xBD';
    return text;
}

const char* Situation(int flags)
{
    if (flags & ScoreShootout)
        return "SO";
    if (flags & ScorePowerPlay)
        return "UP";
    if (flags & ScoreShortHanded)
        return "DN";
    return "EV";
}

std::string GoalieLine(const BoxLine& line, const char* uni, const char* name, const char* decision)
{
    std::string saves;
    const int periods = std::clamp(gameRecord.currentPeriod, 0, 9);
    for (int p = 1; p <= periods; ++p)
        AppendF(saves, "%2i ", line.savesByPeriod[p - 1]);
    // Seconds beyond a minute are carried over, so a time in goal never reads
    // like 59:75.
    return Sprintf("%-2s %-20s %3s %4i:%02i %3i %3i %3i   %s", uni, name, decision, GoalieMinutes(line),
                   GoalieSecondsPart(line), line.goalsAgainst, line.emptyNetGoalsAgainst, line.saves,
                   saves.c_str());
}

const char* Decision(const BoxLine& line)
{
    if (line.wins)
        return "W";
    if (line.losses)
        return "L";
    if (line.ties)
        return "T";
    return "";
}

}  // namespace

// ---- General info ----

void TformViewer::FillGeneralInfo()
{
    GameRecord& g = gameRecord;

    SetLabelText(ui->lblSummaryTeams,
                 Sprintf("%s (%s) -- Record: %s\r", TeamName(0), TeamId(0), g.teamRecords[0]) +
                     Sprintf("%s (%s) -- Record: %s", TeamName(1), TeamId(1), g.teamRecords[1]));

    // Each label stands 5 pixels under the one filled before it, which has
    // just taken the height of its text.
    QLabel* previous = ui->lblSummaryTeams;
    auto stackUnder = [&previous](QLabel* label) {
        label->move(label->x(), previous->y() + previous->height() + 5);
        previous = label;
    };

    stackUnder(ui->lblSummaryGeneral);
    std::string general = Sprintf("Date: %s  Site: %s\r", g.gameDate, g.location);
    AppendF(general, "Start time: %s", g.startTime);
    if (g.attendance != 0)
        AppendF(general, "  Attend: %ld", static_cast<long>(g.attendance));
    SetLabelText(ui->lblSummaryGeneral, general);

    stackUnder(ui->lblSummaryOfficials);
    std::string officials = "Officials: ";
    for (int i = 0; i < 3; ++i) {
        if (IsBlank(g.officials[i]))
            continue;
        if (i != 0)
            officials += "; ";
        officials += g.officials[i];
    }
    SetLabelText(ui->lblSummaryOfficials, officials);

    stackUnder(ui->lblSummaryStars);
    std::string stars = "Stars: ";
    for (int i = 0; i < 3; ++i) {
        if (IsBlank(g.stars[i].uni))
            continue;
        const BoxLine* player = FindOrAddPlayerByUni(g.stars[i].vh, g.stars[i].uni);
        if (i != 0)
            stars += "; ";
        stars += player->name;
        while (!stars.empty() && stars.back() == ' ')
            stars.pop_back();
    }
    SetLabelText(ui->lblSummaryStars, stars);

    stackUnder(ui->lblSummaryNotes);
    std::string notes = "Notes:";
    for (const char* note : g.notes) {
        if (IsBlank(note))
            continue;
        notes += '\r';
        notes += note;
    }
    SetLabelText(ui->lblSummaryNotes, notes);

    SortRostersByUni();
    FillRoster(0);
    FillRoster(1);
}

void TformViewer::FillRoster(int t)
{
    t = TeamOf(t);
    QLabel* heading = t == 0 ? ui->lblSummaryVroster : ui->lblSummaryHroster;
    QListWidget* list = t == 0 ? ui->lbVroster : ui->lbHroster;

    SetLabelText(heading, Sprintf(" %s roster ", TeamName(t)));
    list->clear();
    // One buffer for every line, so a line costs no allocation of its own.
    std::string text;
    for (const BoxLine& line : gameRecord.rosters[t]) {
        if (IsBlank(line.name))
            continue;
        // The name fills characters 4 to 23, where a double-click reads it.
        text.clear();
        AppendLeft(text, line.uni, 2);   // "%-2s %-20.20s"
        text += ' ';
        AppendLeft(text, line.name, 20, true);
        AddLine(list, text);
    }
}

// ---- Scores/Penalties ----

void TformViewer::FillScoresPenalties()
{
    GameRecord& g = gameRecord;

    ui->lbScoringSummary->clear();
    RosterLookup players;
    std::string line;
    const int scores = Entries(g.scoreCount, ScoreSlots);
    for (int i = 1; i <= scores; ++i) {
        const ScoreEntry& e = g.scores[i];
        const int team = TeamOf(e.vh);
        const BoxLine* scorer = players.Find(team, e.scorerUni);
        // "%c%2i. %-3s %02i:%02i %-8s %-2s  %s", then " (%i)"
        line.clear();
        line += team == 1 ? 'H' : 'V';
        AppendInt(line, i, 2);
        line += ". ";
        AppendLeft(line, PeriodLabel(e.prd).c_str(), 3);
        line += ' ';
        AppendClock(line, e.min, e.sec);
        line += ' ';
        AppendLeft(line, TeamId(team), 8);
        line += ' ';
        AppendLeft(line, Situation(e.flags), 2);
        line += "  ";
        line += scorer->name;
        if (e.seasonGoals != 0) {
            line += " (";
            AppendInt(line, e.seasonGoals, 0);
            line += ')';
        }
        if (!IsBlank(e.assist1Uni)) {
            line += " (from ";
            line += players.Find(team, e.assist1Uni)->name;
            if (!IsBlank(e.assist2Uni)) {
                line += "; ";
                line += players.Find(team, e.assist2Uni)->name;
            }
            line += ")";
        }
        AddLine(ui->lbScoringSummary, line);
    }
    ScrollToLast(ui->lbScoringSummary, 13);

    const int penalties = Entries(g.penaltyCount, PenaltySlots);
    for (int t = 0; t < 2; ++t) {
        QLabel* heading = t == 0 ? ui->lblVpens : ui->lblHpens;
        QListWidget* list = t == 0 ? ui->lbVpens : ui->lbHpens;
        SetLabelText(heading, std::string(" ") + TeamName(t) + " penalties");
        list->clear();
        for (int i = 1; i <= penalties; ++i) {
            const PenaltyEntry& e = g.penalties[i];
            if (TeamOf(e.vh) != t)
                continue;
            const char* mark = (e.flags & PenaltyManUp) ? "EMO" : "   ";
            const BoxLine* player = players.Find(t, e.uni);
            // "%3s %02i:%02i %-20s %s %2i:%02i-%s"
            line.clear();
            AppendRight(line, PeriodLabel(e.prd).c_str(), 3);
            line += ' ';
            AppendClock(line, e.min, e.sec);
            line += ' ';
            AppendLeft(line, player->name, 20);
            line += ' ';
            line += mark;
            line += ' ';
            AppendPenaltyLength(line, e.seconds, 2, e.desc);
            AddLine(list, line);
        }
        ScrollToLast(list, 4);
    }
}

// ---- Team stats ----

namespace {

struct PeriodTable {
    const char* title;
    const char* headingFormat;                // one period's column heading
    std::function<std::string(int t, int p)> cell;
    std::function<std::string(int t)> total;
};

void BuildPeriodTable(QLabel* heading, QListWidget* list, const PeriodTable& table)
{
    const int periods = TablePeriods();
    list->clear();
    std::string head = Sprintf(" %-20s ", table.title);
    for (int p = 1; p <= periods; ++p)
        AppendF(head, table.headingFormat, PeriodLabel(p).c_str());
    head += "- Total";
    SetLabelText(heading, head);
    for (int t = 0; t < 2; ++t) {
        std::string row = DottedName(t) + " ";
        for (int p = 1; p <= periods; ++p)
            row += table.cell(t, p);
        row += table.total(t);
        AddLine(list, row);
    }
}

// A table of one figure by period: the group's element p, element 0 the total.
PeriodTable CountTable(const char* title, std::function<const int*(int t)> group)
{
    return {title, "%3s  ", [group](int t, int p) { return Sprintf("%3i  ", group(t)[p]); },
            [group](int t) { return Sprintf("- %3i", group(t)[0]); }};
}

}  // namespace

void TformViewer::FillTeamStats()
{
    GameRecord& g = gameRecord;
    const ShowFlags& show = g.showFlags;

    std::string heading = Sprintf(" %-20s ", "Team");
    AppendStatHeadings(heading);
    if (show.clears)
        heading += " Clears";
    SetLabelText(ui->lblTeamSummary, heading);
    ui->lbTeamSummary->clear();
    for (int t = 0; t < 2; ++t) {
        std::string line = Sprintf("%-20s ", TeamName(t));
        AppendStatValues(line, g.teamTotals[t]);
        if (show.clears)
            AppendF(line, " %2i-%-2i", g.teamStats[t].clearsMade[0], g.teamStats[t].clearsAttempted[0]);
        AddLine(ui->lbTeamSummary, line);
    }

    BuildPeriodTable(ui->lblTeamGoals, ui->lbTeamGoals,
                     CountTable("Score by Period", [](int t) { return gameRecord.lineScores[t].goals; }));
    BuildPeriodTable(ui->lblTeamShots, ui->lbTeamShots,
                     CountTable("Shots by Period", [](int t) { return gameRecord.teamStats[t].shots; }));
    BuildPeriodTable(ui->lblTeamGbs, ui->lbTeamGbs,
                     CountTable("Ground balls by Prd", [](int t) { return gameRecord.teamStats[t].groundBalls; }));

    // The two lower slots carry whichever optional tables the switches ask for;
    // a slot no table fills is emptied. A table clears its own slot, so a
    // label is never emptied just to take its text again.
    const bool ppsFilled = show.penalties || show.dcs;
    const bool pensFilled = show.penalties || show.faceoffs;
    if (!ppsFilled) {
        ui->lblTeamPps->clear();
        ui->lbTeamPps->clear();
    }
    if (!pensFilled) {
        ui->lblTeamPens->clear();
        ui->lbTeamPens->clear();
    }
    if (show.penalties) {
        const PeriodTable extraMan{
            "Xtra-man opp by Prd", "%3s  ",
            [](int t, int p) {
                const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                return Sprintf("%i-%-2i ", ts.powerPlayGoals[p], ts.powerPlayOpportunities[p]);
            },
            [](int t) {
                const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                return Sprintf("- %2i-%-2i", ts.powerPlayGoals[0], ts.powerPlayOpportunities[0]);
            }};
        const PeriodTable penalties{
            "Penalties by Prd", "%-5s ",
            [](int t, int p) {
                const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                return Sprintf("%-5s ", PenaltyText(ts.penaltyCount[p], ts.penaltySeconds[p]).c_str());
            },
            [](int t) {
                const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                return Sprintf("- %s", PenaltyText(ts.penaltyCount[0], ts.penaltySeconds[0]).c_str());
            }};
        BuildPeriodTable(ui->lblTeamPps, ui->lbTeamPps, extraMan);
        BuildPeriodTable(ui->lblTeamPens, ui->lbTeamPens, penalties);
    } else {
        if (show.dcs)
            BuildPeriodTable(ui->lblTeamPps, ui->lbTeamPps,
                             CountTable("Draw controls by Prd",
                                        [](int t) { return gameRecord.teamStats[t].drawControls; }));
        if (show.faceoffs)
            BuildPeriodTable(ui->lblTeamPens, ui->lbTeamPens,
                             CountTable("Faceoffs won by Prd",
                                        [](int t) { return gameRecord.teamStats[t].faceoffsWon; }));
    }
}

// ---- Home and Visitor stats ----

void TformViewer::AppendStatHeadings(std::string& buf)
{
    const ShowFlags& show = gameRecord.showFlags;
    AppendF(buf, "%5s %3s %3s %5s ", "Goals", "Ast", "Pts", "Shots");
    if (show.sog)
        AppendF(buf, "%3s ", "SOG");
    if (show.dcs)
        AppendF(buf, "%3s ", "FPS");
    AppendF(buf, "%3s ", "GB");
    if (show.dcs)
        AppendF(buf, "%2s ", "DC");
    if (show.faceoffs)
        AppendF(buf, "%7s ", "Faceoff");
    if (show.turnovers)
        AppendF(buf, "%2s %2s ", "TO", "CT");
    if (show.fouls)
        AppendF(buf, "%4s ", "Foul");
    if (show.penalties)
        AppendF(buf, "%-5s ", "P-Min");
}

void TformViewer::AppendStatValues(std::string& buf, const BoxLine& line)
{
    const ShowFlags& show = gameRecord.showFlags;
    // The columns of "%5i %3i %3i %5i " and so on, number by number, into a
    // buffer with room for every column at its widest.
    char columns[16 * 24];
    char* p = columns;
    p = PutInt(p, line.goals, 5);
    *p++ = ' ';
    p = PutInt(p, line.assists, 3);
    *p++ = ' ';
    p = PutInt(p, Points(line), 3);
    *p++ = ' ';
    p = PutInt(p, line.shots, 5);
    *p++ = ' ';
    if (show.sog) {
        p = PutInt(p, line.shotsOnGoal, 3);
        *p++ = ' ';
    }
    if (show.dcs) {
        p = PutInt(p, line.freePositionGoals, 0);
        *p++ = '-';
        p = PutInt(p, line.freePositionShots, 0);
        *p++ = ' ';
    }
    p = PutInt(p, line.groundBalls, 3);
    *p++ = ' ';
    if (show.dcs) {
        p = PutInt(p, line.drawControls, 2);
        *p++ = ' ';
    }
    if (show.faceoffs) {
        p = PutInt(p, line.faceoffsWon, 3);
        *p++ = '-';
        p = PutInt(p, line.faceoffsLost, 3, true);
        *p++ = ' ';
    }
    if (show.turnovers) {
        p = PutInt(p, line.turnovers, 2);
        *p++ = ' ';
        p = PutInt(p, line.causedTurnovers, 2);
        *p++ = ' ';
    }
    if (show.fouls) {
        p = PutInt(p, line.fouls, 4);
        *p++ = ' ';
    }
    if (show.penalties) {
        p = PutInt(p, line.penaltyCount, 2);
        *p++ = '-';
        p = PutInt(p, line.penaltySeconds / 60, 0);
        *p++ = line.penaltySeconds % 60 != 0 ? '\xBD' : ' ';
        *p++ = ' ';
    }
    buf.append(columns, static_cast<size_t>(p - columns));
}

void TformViewer::FillPlayerStats(int t)
{
    t = TeamOf(t);
    QLabel* teamLabel = t == 0 ? ui->lblStatsVteam : ui->lblStatsHteam;
    QLabel* heading = t == 0 ? ui->lblStatsVstats : ui->lblStatsHstats;
    QListWidget* list = t == 0 ? ui->lbStatsVstats : ui->lbStatsHstats;

    SetLabelText(teamLabel, Sprintf(" %s ", TeamName(t)));
    std::string head = Sprintf(" %-2s %-20s ", "##", "Player");
    AppendStatHeadings(head);
    SetLabelText(heading, head);
    list->clear();

    SortRostersByUni();
    std::string text;
    for (const BoxLine& line : gameRecord.rosters[t]) {
        const bool hasFigures = HasNonZero(&line.shots, BoxLineCountersBytes) || line.gp != 0;
        if (!hasFigures || std::strcmp(line.uni, "TM") == 0)
            continue;
        text.clear();
        AppendLeft(text, line.uni, 2);   // "%-2s %-20s "
        text += ' ';
        AppendLeft(text, line.name, 20);
        text += ' ';
        AppendStatValues(text, line);
        AddLine(list, text);
    }
    std::string totals = Sprintf("%-2s %-20s ", "", "Team totals");
    AppendStatValues(totals, gameRecord.teamTotals[t]);
    AddLine(list, totals);
}

void TformViewer::FillGoalieStats(int t)
{
    t = TeamOf(t);
    QLabel* teamLabel = t == 0 ? ui->lblStatsVteam : ui->lblStatsHteam;
    QLabel* heading = t == 0 ? ui->lblStatsVgoalie : ui->lblStatsHgoalie;
    QListWidget* list = t == 0 ? ui->lbStatsVgoalie : ui->lbStatsHgoalie;

    SetLabelText(teamLabel, Sprintf(" %s ", TeamName(t)));
    SetLabelText(heading, Sprintf(" %-2s %-20s %3s %7s %3s %3s %5s %s", "##", "Player", "Dec", "Minutes", "GA",
                                  "EN", "Saves", "Saves by period"));
    list->clear();

    SortRostersByGoalieOrder();
    for (const BoxLine& line : gameRecord.rosters[t]) {
        if (!HasNonZero(&line.wins, GoalieCountersBytes))
            continue;
        AddLine(list, GoalieLine(line, line.uni, line.name, Decision(line)));
    }
    AddLine(list, GoalieLine(gameRecord.teamTotals[t], "", "Team totals", ""));
}

// ---- shared ----

void TformViewer::ScrollToLast(QListWidget* list, int n)
{
    const int top = std::max(0, list->count() - n);
    // Lay the lines out now: a list that has not been shown yet has no
    // scroll range, and the position would be lost.
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(top);
}
