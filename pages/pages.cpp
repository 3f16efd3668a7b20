#include "pages/pages.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

#include "game/figures.h"
#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/keplist.h"
#include "pages/textwrapper.h"

namespace pages {

namespace {

// Most texts fit a buffer on the stack. One that does not is formatted
// again from its arguments, beside `out`, which an argument may quote:
// va_start twice rather than a copy of the argument list, which costs every
// call a stall on the list just written.
constexpr int SmallText = 256;

}  // namespace

std::string Format(const char* fmt, ...)
{
    char small[SmallText];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0)
        return std::string();
    if (n < SmallText)
        return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n), '\0');
    va_start(args, fmt);
    std::vsnprintf(big.data(), big.size() + 1, fmt, args);
    va_end(args);
    return big;
}

void AppendFormat(std::string& out, const char* fmt, ...)
{
    char small[SmallText];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0)
        return;
    if (n < SmallText) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n), '\0');
    va_start(args, fmt);
    std::vsnprintf(big.data(), big.size() + 1, fmt, args);
    va_end(args);
    out += big;
}

const char* const PeriodNames[10] = {"", "1st", "2nd", "3rd", "4th", "OT", "OT2", "OT3", "OT4", "OT5"};

std::string PeriodLabel(int prd)
{
    if (prd >= 0 && prd < 10)
        return PeriodNames[prd];
    return std::to_string(prd);
}

int FirstShownLine(const List& list, int rows)
{
    if (list.lastLines <= 0)
        return list.top;
    return FirstLineOfEnd(static_cast<int>(list.lines.size()), list.lastLines, rows);
}

int FirstLineOfEnd(int lineCount, int lastLines, int rows)
{
    return std::max(0, lineCount - std::min(lastLines, std::max(rows, 1)));
}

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

// A list that opens with its last `shown` lines, at the designed size.
void ScrollToLast(List& list, int shown)
{
    list.lastLines = shown;
    list.top = FirstShownLine(list, shown);
}

// A team name as the tables show it: filled up with periods to 20
// characters and cut there.
std::string DottedName(int team)
{
    char buf[21];
    CopyField(buf, TeamName(team));
    PadRightWith(buf, 20, '.');
    return buf;
}

// ---- the scoreboard ----

std::string TeamInfoRow(int team)
{
    const TeamPeriodTotals& ts = gameRecord.teamStats[team];
    return Format("\r%-20s %5i %5i %3i-%-2i %2i-%2i:%02i %5i %3i", DottedName(team).c_str(), ts.shots[0],
                  ts.saves[0], ts.powerPlayGoals[0], ts.powerPlayOpportunities[0], ts.penaltyCount[0],
                  ts.penaltySeconds[0] / 60, ts.penaltySeconds[0] % 60, ts.faceoffsWon[0], ts.groundBalls[0]);
}

const char* PlayText(const PlayEntry& entry)
{
    return static_cast<const char*>(KepListItem(formLoadGame->playTexts, entry.textIndex));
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
    for (int i = std::max(0, n - 2); i < n; ++i) {
        const char* text = PlayText(*static_cast<const PlayEntry*>(KepListItem(plays, i)));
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
    return Format("TOL:%i", count < 0 ? 0 : count);
}

// ---- the statistics columns ----

// Penalties and their time as "count-minutes", a remainder of seconds shown
// as the one-half sign.
std::string PenaltyText(int count, int seconds)
{
    return Format("%i-%i%s", count, seconds / 60, seconds % 60 != 0 ? "\xBD" : "");
}

void AppendStatHeadings(std::string& buf)
{
    const ShowFlags& show = gameRecord.showFlags;
    AppendFormat(buf, "%5s %3s %3s %5s ", "Goals", "Ast", "Pts", "Shots");
    if (show.sog)
        AppendFormat(buf, "%3s ", "SOG");
    if (show.dcs)
        AppendFormat(buf, "%3s ", "FPS");
    AppendFormat(buf, "%3s ", "GB");
    if (show.dcs)
        AppendFormat(buf, "%2s ", "DC");
    if (show.faceoffs)
        AppendFormat(buf, "%7s ", "Faceoff");
    if (show.turnovers)
        AppendFormat(buf, "%2s %2s ", "TO", "CT");
    if (show.fouls)
        AppendFormat(buf, "%4s ", "Foul");
    if (show.penalties)
        AppendFormat(buf, "%-5s ", "P-Min");
}

// The columns after the shots that the display switches ask for. Those up
// to the draw controls come from one format for each choice of the two
// switches that shape them.
void AppendSwitchedStats(std::string& buf, const BoxLine& line)
{
    const ShowFlags& show = gameRecord.showFlags;
    if (show.sog && show.dcs)
        AppendFormat(buf, "%3i %i-%i %3i %2i ", line.shotsOnGoal, line.freePositionGoals, line.freePositionShots,
                     line.groundBalls, line.drawControls);
    else if (show.sog)
        AppendFormat(buf, "%3i %3i ", line.shotsOnGoal, line.groundBalls);
    else if (show.dcs)
        AppendFormat(buf, "%i-%i %3i %2i ", line.freePositionGoals, line.freePositionShots, line.groundBalls,
                     line.drawControls);
    else
        AppendFormat(buf, "%3i ", line.groundBalls);
    const char half = line.penaltySeconds % 60 != 0 ? '\xBD' : ' ';
    // The four columns after them come from one format when all four are
    // shown, and from one each otherwise.
    if (show.faceoffs && show.turnovers && show.fouls && show.penalties) {
        AppendFormat(buf, "%3i-%-3i %2i %2i %4i %2i-%i%c ", line.faceoffsWon, line.faceoffsLost, line.turnovers,
                     line.causedTurnovers, line.fouls, line.penaltyCount, line.penaltySeconds / 60, half);
        return;
    }
    if (show.faceoffs)
        AppendFormat(buf, "%3i-%-3i ", line.faceoffsWon, line.faceoffsLost);
    if (show.turnovers)
        AppendFormat(buf, "%2i %2i ", line.turnovers, line.causedTurnovers);
    if (show.fouls)
        AppendFormat(buf, "%4i ", line.fouls);
    if (show.penalties)
        AppendFormat(buf, "%2i-%i%c ", line.penaltyCount, line.penaltySeconds / 60, half);
}

void AppendStatValues(std::string& buf, const BoxLine& line)
{
    AppendFormat(buf, "%5i %3i %3i %5i ", line.goals, line.assists, Points(line), line.shots);
    AppendSwitchedStats(buf, line);
}

// A line built of parts is built in one buffer that its page reuses from
// line to line, and kept as a copy of its length: its parts are appended
// without moving it to ever larger blocks on the way.

// A line of the Home and Visitor stats: the uniform, the name and the
// columns.
const std::string& StatLine(std::string& buf, const char* uni, const char* name, const BoxLine& line)
{
    buf.clear();
    AppendFormat(buf, "%-2s %-20s %5i %3i %3i %5i ", uni, name, line.goals, line.assists, Points(line), line.shots);
    AppendSwitchedStats(buf, line);
    return buf;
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
        AppendFormat(saves, "%2i ", line.savesByPeriod[p - 1]);
    // Seconds beyond a minute are carried over, so a time in goal never reads
    // like 59:75.
    return Format("%-2s %-20s %3s %4i:%02i %3i %3i %3i   %s", uni, name, decision, GoalieMinutes(line),
                  GoalieSecondsPart(line), line.goalsAgainst, line.emptyNetGoalsAgainst, line.saves, saves.c_str());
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

const char* NameOf(int team, const char* uni)
{
    return FindOrAddPlayerByUni(team, uni)->name;
}

// The names of the players a page's lines look up by uniform (team 0 or 1),
// found as FindOrAddPlayerByUni finds them: the first roster line whose
// uniform matches in its first character and, unless that is the end, its
// second. Each roster is read once for the page instead of once a line; the
// page sorts no roster meanwhile. A uniform on no line goes to
// FindOrAddPlayerByUni, which may claim a line for it, and the rosters are
// read again.
class PlayerNames {
public:
    PlayerNames() { Read(); }

    const char* operator()(int team, const char* uni)
    {
        const unsigned key = Key(uni);
        for (unsigned slot = Hash(key);; slot = (slot + 1) % Slots) {
            const Slot& s = slots[team][slot];
            if (s.line < 0)
                break;
            if (s.key == key)
                return gameRecord.rosters[team][s.line].name;
        }
        const char* name = FindOrAddPlayerByUni(team, uni)->name;
        Read();
        return name;
    }

private:
    // The characters a lookup compares: the first, and the second unless
    // the first ends the uniform.
    static unsigned Key(const char* uni)
    {
        const auto c0 = static_cast<unsigned char>(uni[0]);
        return c0 == 0 ? 0 : c0 << 8 | static_cast<unsigned char>(uni[1]);
    }
    static unsigned Hash(unsigned key) { return (key * 2654435761u >> 16) % Slots; }

    void Read()
    {
        for (int team = 0; team < 2; ++team) {
            for (Slot& s : slots[team])
                s.line = -1;
            for (int i = 0; i < RosterSize; ++i) {
                const unsigned key = Key(gameRecord.rosters[team][i].uni);
                unsigned slot = Hash(key);
                while (slots[team][slot].line >= 0 && slots[team][slot].key != key)
                    slot = (slot + 1) % Slots;
                // The first line of a uniform is the one found.
                if (slots[team][slot].line < 0)
                    slots[team][slot] = {key, i};
            }
        }
    }

    // Room for every line of a roster with most slots free, so that a
    // lookup meets few others.
    static constexpr unsigned Slots = 256;
    static_assert(Slots > 2 * RosterSize);
    struct Slot {
        unsigned key;
        int line;  // -1: free
    };
    Slot slots[2][Slots];
};

// The assists after a goal's scorer, as the formats " (from %s" and "; %s"
// and a closing bracket give them.
void AppendAssists(std::string& line, PlayerNames& names, int team, const ScoreEntry& e)
{
    if (IsBlank(e.assist1Uni))
        return;
    line += " (from ";
    line += names(team, e.assist1Uni);
    if (!IsBlank(e.assist2Uni)) {
        line += "; ";
        line += names(team, e.assist2Uni);
    }
    line += ')';
}

}  // namespace

Scoreboard BuildScoreboard()
{
    const GameRecord& g = gameRecord;
    Scoreboard s;
    s.caption = Format("%s vs %s, %s at %s", TeamName(0), TeamName(1), g.gameDate, g.location);
    s.visId = TeamId(0);
    s.homeId = TeamId(1);
    s.visScore = Format("%i", g.lineScores[0].goals[0]);
    s.homeScore = Format("%i", g.lineScores[1].goals[0]);
    s.period = Format("%i", g.currentPeriod);
    s.lastPlay = LastPlays(g.currentPeriod);
    if (g.currentPeriod != 0) {
        s.teamInfo = Format("%-20s %5s %5s %6s %9s %4s %3s", "", "Shots", "Saves", "  EMO ", "Penalties", "Face", "GB");
        s.teamInfo += TeamInfoRow(0);
        s.teamInfo += TeamInfoRow(1);
    }
    if (g.currentPeriod <= g.rules.prds) {
        s.visTimeouts = TimeoutsLeft(formLoadGame->visTimeoutsLeft);
        s.homeTimeouts = TimeoutsLeft(formLoadGame->homeTimeoutsLeft);
    }
    return s;
}

GeneralInfo BuildGeneralInfo()
{
    GameRecord& g = gameRecord;
    GeneralInfo info;
    info.teams = Format("%s (%s) -- Record: %s\r%s (%s) -- Record: %s", TeamName(0), TeamId(0), g.teamRecords[0],
                        TeamName(1), TeamId(1), g.teamRecords[1]);

    info.general = Format("Date: %s  Site: %s\rStart time: %s", g.gameDate, g.location, g.startTime);
    if (g.attendance != 0)
        AppendFormat(info.general, "  Attend: %ld", static_cast<long>(g.attendance));

    info.officials = "Officials: ";
    for (int i = 0; i < 3; ++i) {
        if (IsBlank(g.officials[i]))
            continue;
        AppendFormat(info.officials, "%s%s", i != 0 ? "; " : "", g.officials[i]);
    }

    info.stars = "Stars: ";
    for (int i = 0; i < 3; ++i) {
        if (IsBlank(g.stars[i].uni))
            continue;
        AppendFormat(info.stars, "%s%s", i != 0 ? "; " : "", NameOf(g.stars[i].vh, g.stars[i].uni));
        while (!info.stars.empty() && info.stars.back() == ' ')
            info.stars.pop_back();
    }

    info.notes = "Notes:";
    for (const char* note : g.notes)
        if (!IsBlank(note))
            AppendFormat(info.notes, "\r%s", note);

    SortRostersByUni();
    return info;
}

Table BuildRoster(int t)
{
    t = TeamOf(t);
    Table roster;
    roster.heading = Format(" %s roster ", TeamName(t));
    // The name fills characters 4 to 23, where a double-click reads it.
    for (const BoxLine& line : gameRecord.rosters[t])
        if (!IsBlank(line.name))
            roster.list.lines.push_back(Format("%-2s %-20.20s", line.uni, line.name));
    return roster;
}

ScoresPenalties BuildScoresPenalties()
{
    GameRecord& g = gameRecord;
    ScoresPenalties page;
    PlayerNames names;
    std::string line;
    const int scores = Entries(g.scoreCount, ScoreSlots);
    page.scoring.lines.reserve(static_cast<size_t>(scores));
    for (int i = 1; i <= scores; ++i) {
        const ScoreEntry& e = g.scores[i];
        const int team = TeamOf(e.vh);
        const char code = team == 1 ? 'H' : 'V';
        const std::string period = PeriodLabel(e.prd);
        const char* scorer = names(team, e.scorerUni);
        // The scorer's season goals follow in brackets where the file has them.
        line.clear();
        if (e.seasonGoals != 0)
            AppendFormat(line, "%c%2i. %-3s %02i:%02i %-8s %-2s  %s (%i)", code, i, period.c_str(), e.min, e.sec,
                         TeamId(team), Situation(e.flags), scorer, e.seasonGoals);
        else
            AppendFormat(line, "%c%2i. %-3s %02i:%02i %-8s %-2s  %s", code, i, period.c_str(), e.min, e.sec,
                         TeamId(team), Situation(e.flags), scorer);
        AppendAssists(line, names, team, e);
        page.scoring.lines.push_back(line);
    }
    ScrollToLast(page.scoring, 13);

    const int penalties = Entries(g.penaltyCount, PenaltySlots);
    for (int t = 0; t < 2; ++t) {
        Table& table = page.penalties[t];
        table.heading = Format(" %s penalties", TeamName(t));
        for (int i = 1; i <= penalties; ++i) {
            const PenaltyEntry& e = g.penalties[i];
            if (TeamOf(e.vh) != t)
                continue;
            table.list.lines.push_back(Format("%3s %02i:%02i %-20s %s %2i:%02i-%s", PeriodLabel(e.prd).c_str(),
                                              e.min, e.sec, names(t, e.uni),
                                              (e.flags & PenaltyManUp) ? "EMO" : "   ", e.seconds / 60,
                                              e.seconds % 60, e.desc));
        }
        ScrollToLast(table.list, 4);
    }
    return page;
}

namespace {

// A table of one figure by period and its total, one row a team.
struct PeriodTable {
    const char* title;
    const char* headingFormat;  // one period's column heading
    std::function<std::string(int t, int p)> cell;
    std::function<std::string(int t)> total;
};

Table BuildPeriodTable(const PeriodTable& table)
{
    const int periods = TablePeriods();
    Table out;
    out.heading = Format(" %-20s ", table.title);
    for (int p = 1; p <= periods; ++p)
        AppendFormat(out.heading, table.headingFormat, PeriodLabel(p).c_str());
    out.heading += "- Total";
    for (int t = 0; t < 2; ++t) {
        std::string row = Format("%s ", DottedName(t).c_str());
        for (int p = 1; p <= periods; ++p)
            row += table.cell(t, p);
        row += table.total(t);
        out.list.lines.push_back(std::move(row));
    }
    return out;
}

// A table of one figure by period: the group's element p, element 0 the total.
PeriodTable CountTable(const char* title, std::function<const int*(int t)> group)
{
    return {title, "%3s  ", [group](int t, int p) { return Format("%3i  ", group(t)[p]); },
            [group](int t) { return Format("- %3i", group(t)[0]); }};
}

}  // namespace

TeamStats BuildTeamStats()
{
    GameRecord& g = gameRecord;
    const ShowFlags& show = g.showFlags;
    TeamStats page;

    page.summary.heading = Format(" %-20s ", "Team");
    AppendStatHeadings(page.summary.heading);
    if (show.clears)
        page.summary.heading += " Clears";
    for (int t = 0; t < 2; ++t) {
        std::string line = Format("%-20s ", TeamName(t));
        AppendStatValues(line, g.teamTotals[t]);
        if (show.clears)
            AppendFormat(line, " %2i-%-2i", g.teamStats[t].clearsMade[0], g.teamStats[t].clearsAttempted[0]);
        page.summary.list.lines.push_back(std::move(line));
    }

    page.goals = BuildPeriodTable(CountTable("Score by Period", [](int t) { return gameRecord.lineScores[t].goals; }));
    page.shots = BuildPeriodTable(CountTable("Shots by Period", [](int t) { return gameRecord.teamStats[t].shots; }));
    page.groundBalls = BuildPeriodTable(
        CountTable("Ground balls by Prd", [](int t) { return gameRecord.teamStats[t].groundBalls; }));

    if (show.penalties) {
        page.lowerLeftFilled = page.lowerRightFilled = true;
        page.lowerLeft = BuildPeriodTable(
            {"Xtra-man opp by Prd", "%3s  ",
             [](int t, int p) {
                 const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                 return Format("%i-%-2i ", ts.powerPlayGoals[p], ts.powerPlayOpportunities[p]);
             },
             [](int t) {
                 const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                 return Format("- %2i-%-2i", ts.powerPlayGoals[0], ts.powerPlayOpportunities[0]);
             }});
        page.lowerRight = BuildPeriodTable(
            {"Penalties by Prd", "%-5s ",
             [](int t, int p) {
                 const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                 return Format("%-5s ", PenaltyText(ts.penaltyCount[p], ts.penaltySeconds[p]).c_str());
             },
             [](int t) {
                 const TeamPeriodTotals& ts = gameRecord.teamStats[t];
                 return Format("- %s", PenaltyText(ts.penaltyCount[0], ts.penaltySeconds[0]).c_str());
             }});
    } else {
        if (show.dcs) {
            page.lowerLeftFilled = true;
            page.lowerLeft = BuildPeriodTable(
                CountTable("Draw controls by Prd", [](int t) { return gameRecord.teamStats[t].drawControls; }));
        }
        if (show.faceoffs) {
            page.lowerRightFilled = true;
            page.lowerRight = BuildPeriodTable(
                CountTable("Faceoffs won by Prd", [](int t) { return gameRecord.teamStats[t].faceoffsWon; }));
        }
    }
    return page;
}

StatsTable BuildGoalieStats(int t)
{
    t = TeamOf(t);
    StatsTable page;
    page.team = Format(" %s ", TeamName(t));
    page.table.heading = Format(" %-2s %-20s %3s %7s %3s %3s %5s %s", "##", "Player", "Dec", "Minutes", "GA", "EN",
                                "Saves", "Saves by period");
    SortRostersByGoalieOrder();
    for (const BoxLine& line : gameRecord.rosters[t])
        if (HasNonZero(&line.wins, GoalieCountersBytes))
            page.table.list.lines.push_back(GoalieLine(line, line.uni, line.name, Decision(line)));
    page.table.list.lines.push_back(GoalieLine(gameRecord.teamTotals[t], "", "Team totals", ""));
    return page;
}

StatsTable BuildPlayerStats(int t)
{
    t = TeamOf(t);
    StatsTable page;
    page.team = Format(" %s ", TeamName(t));
    page.table.heading = Format(" %-2s %-20s ", "##", "Player");
    AppendStatHeadings(page.table.heading);

    SortRostersByUni();
    std::string buf;
    for (const BoxLine& line : gameRecord.rosters[t]) {
        const bool hasFigures = HasNonZero(&line.shots, BoxLineCountersBytes) || line.gp != 0;
        if (!hasFigures || std::strcmp(line.uni, "TM") == 0)
            continue;
        page.table.list.lines.push_back(StatLine(buf, line.uni, line.name, line));
    }
    page.table.list.lines.push_back(StatLine(buf, "", "Team totals", gameRecord.teamTotals[t]));
    return page;
}

namespace {

constexpr int PlayWidth = 80;

// The lines of one play or comment, with its colour code in front.
void AddPlay(std::vector<std::string>& lines, const PlayEntry& entry)
{
    const char* text = PlayText(entry);
    if (!text)
        text = "";
    const char code = entry.kind == 'p' && entry.goal ? 's' : static_cast<char>(entry.kind);
    bool first = true;
    ForEachWrappedLine(text, PlayWidth, [&](const char* piece, size_t n) {
        const int length = static_cast<int>(n);
        if (!first) {
            // Continuation lines start under the text that follows a play's
            // clock.
            lines.push_back(Format("%c %6s %.*s", code, "", length, piece));
            return;
        }
        first = false;
        if (entry.kind != 'c') {
            // The format "%c %.*s" on a piece without a zero byte, which is
            // its bytes as they stand: most plays are a line of their own.
            std::string& play = lines.emplace_back();
            play.reserve(n + 2);
            play += code;
            play += ' ';
            play.append(piece, n);
            return;
        }
        // A comment's first line stands in the middle of the play width.
        std::string centred(piece, n);
        centred.resize(n + PlayWidth + 1, '\0');
        CenterText(centred.data(), PlayWidth);
        lines.push_back(Format("%c %s", code, centred.c_str()));
    });
}

}  // namespace

Table BuildPlayByPlay(int period)
{
    Table page;
    page.heading = Format(" %s Period ", PeriodLabel(period).c_str());
    // Only periods 0 to 8 have plays; any other shows its heading over an
    // empty list.
    if (period >= 0 && period < PlayPeriods) {
        const KepList& plays = formLoadGame->periodPlays[period];
        // A play is a line of its own more often than not: the list is grown
        // once, not through every power of two on the way.
        page.list.lines.reserve(static_cast<size_t>(KepListCount(plays)));
        for (int i = 0; i < KepListCount(plays); ++i)
            AddPlay(page.list.lines, *static_cast<const PlayEntry*>(KepListItem(plays, i)));
    }
    ScrollToLast(page.list, 19);
    return page;
}

namespace {

// One event of the Summary page.
struct SummaryEvent {
    char kind;  // 'G' goalie change, 'P' penalty, 'S' goal
    int number;  // its entry
    int team;
    int prd, min, sec;
};

// The key the page orders its events by, compared as bytes: the period of
// one digit, the game time, the time shown, goalie changes before penalties
// before goals, the entry number and the team. A period outside 0 to 9
// sorts before period 0 or after period 9; a clock that counts down runs
// backwards through the period; each field is cut to its width, so every
// key is KeyLength bytes.
constexpr size_t KeyLength = 16;

struct KeyedEvent {
    SummaryEvent event;
    // The key's fields in its order: the period's character, the clock for
    // sorting, the clock shown, the kind, the entry number and the team.
    std::array<int, 8> fields;
    // Whether every field fills its width of the key exactly (two digits for
    // a clock field, three for the number, one for the team).
    bool fits;
    char key[KeyLength + 1];
};

KeyedEvent Keyed(const SummaryEvent& e)
{
    const char period = e.prd >= 0 && e.prd <= 9 ? static_cast<char>('0' + e.prd) : e.prd < 0 ? '/'
                                                                                              : ':';
    const bool countsUp = gameRecord.showFlags.reversemin != 0;
    const int sortMin = countsUp ? e.min : 60 - e.min;
    const int sortSec = countsUp ? e.sec : 60 - e.sec;
    const auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
    KeyedEvent k{e, {period, sortMin, sortSec, e.min, e.sec, e.kind, e.number, e.team}, false, {}};
    k.fits = twoDigits(sortMin) && twoDigits(sortSec) && twoDigits(e.min) && twoDigits(e.sec) && e.number >= 0 &&
        e.number <= 999 && e.team >= 0 && e.team <= 9;
    return k;
}

void SetKey(KeyedEvent& k)
{
    const auto& [period, sortMin, sortSec, min, sec, kind, number, team] = k.fields;
    // A field that fits gives the key in one format; a stray value wider than
    // its field is cut to it.
    if (k.fits) {
        std::snprintf(k.key, sizeof k.key, "%c%02i:%02i%02i:%02i%c%03i%i", period, sortMin, sortSec, min, sec, kind,
                      number, team);
        return;
    }
    const std::string sortTime = Format("%02i:%02i", sortMin, sortSec);
    const std::string shownTime = Format("%02i:%02i", min, sec);
    const std::string numberText = Format("%03i", number);
    const std::string teamText = Format("%i", team);
    std::snprintf(k.key, sizeof k.key, "%c%-5.5s%-5.5s%c%-3.3s%-1.1s", period, sortTime.c_str(), shownTime.c_str(),
                  kind, numberText.c_str(), teamText.c_str());
}

// Orders the events by their keys. Keys whose fields all fit their widths
// compare as bytes exactly as their fields compare as numbers, one after the
// other (zero-padded digits of one width, and the same characters): then the
// fields are compared and no key is written out.
void SortByKey(std::vector<KeyedEvent>& events)
{
    if (std::all_of(events.begin(), events.end(), [](const KeyedEvent& k) { return k.fits; })) {
        std::stable_sort(events.begin(), events.end(),
                         [](const KeyedEvent& a, const KeyedEvent& b) { return a.fields < b.fields; });
        return;
    }
    for (KeyedEvent& k : events)
        SetKey(k);
    std::stable_sort(events.begin(), events.end(), [](const KeyedEvent& a, const KeyedEvent& b) {
        return std::memcmp(a.key, b.key, KeyLength) < 0;
    });
}

}  // namespace

Table BuildSummary()
{
    GameRecord& g = gameRecord;
    // The keys stand beside their events, so that sorting moves no string
    // and allocates none.
    std::vector<KeyedEvent> keyed;
    keyed.reserve(static_cast<size_t>(Entries(g.scoreCount, ScoreSlots) + Entries(g.penaltyCount, PenaltySlots) +
                                      Entries(g.goalieChangeCount, GoalieChangeSlots)));
    for (int i = 1; i <= Entries(g.scoreCount, ScoreSlots); ++i) {
        const ScoreEntry& e = g.scores[i];
        keyed.push_back(Keyed({'S', i, TeamOf(e.vh), e.prd, e.min, e.sec}));
    }
    for (int i = 1; i <= Entries(g.penaltyCount, PenaltySlots); ++i) {
        const PenaltyEntry& e = g.penalties[i];
        keyed.push_back(Keyed({'P', i, TeamOf(e.vh), e.prd, e.min, e.sec}));
    }
    for (int i = 1; i <= Entries(g.goalieChangeCount, GoalieChangeSlots); ++i) {
        const GoalieChangeEntry& e = g.goalieChanges[i];
        keyed.push_back(Keyed({'G', i, TeamOf(e.vh), e.prd, e.min, e.sec}));
    }
    SortByKey(keyed);

    Table page;
    page.heading = Format(" %3s %5s %-15s %-15s %s", "Prd", "Time", "SCORING", "PENALTIES", "GOALIES");
    page.list.lines.reserve(keyed.size());
    PlayerNames names;
    std::string line;  // a goal's, which is built of parts
    int goalsSoFar[2] = {0, 0};
    int penaltiesSoFar[2] = {0, 0};
    bool first = true;
    int previousPeriod = 0;
    for (const KeyedEvent& k : keyed) {
        const SummaryEvent& e = k.event;
        const int team = e.team;
        // The period is shown where it changes.
        const std::string periodText = !first && e.prd == previousPeriod ? std::string() : PeriodLabel(e.prd);
        first = false;
        previousPeriod = e.prd;
        // Each line opens with its team's code, the period and the clock,
        // which is never narrower than its column of five.
        const char code = team == 1 ? 'H' : 'V';
        if (e.kind == 'S') {
            const ScoreEntry& s = g.scores[e.number];
            // The scorer's season goals follow a slash where the file has them.
            const char* scorer = names(team, s.scorerUni);
            line.clear();
            if (s.seasonGoals != 0)
                AppendFormat(line, "%c%3s %02i:%02i %i. %s-%i %s/%i", code, periodText.c_str(), e.min, e.sec, e.number,
                             TeamId(team), ++goalsSoFar[team], scorer, s.seasonGoals);
            else
                AppendFormat(line, "%c%3s %02i:%02i %i. %s-%i %s", code, periodText.c_str(), e.min, e.sec, e.number,
                             TeamId(team), ++goalsSoFar[team], scorer);
            AppendAssists(line, names, team, s);
            std::string situation;
            if (s.flags & ScoreShootout)
                situation += "SO ";
            if (s.flags & ScorePowerPlay)
                situation += "UP ";
            if (s.flags & ScoreShortHanded)
                situation += "DN ";
            if (!situation.empty()) {
                situation.pop_back();
                line += " [";
                line += situation;
                line += ']';
            }
            page.list.lines.push_back(line);
        } else if (e.kind == 'P') {
            const PenaltyEntry& p = g.penalties[e.number];
            // The blanks of the empty scoring column stand in the format.
            page.list.lines.push_back(Format("%c%3s %02i:%02i                 %i. %s-%i %s (%i:%02i-%s)", code,
                                             periodText.c_str(), e.min, e.sec, e.number, TeamId(team),
                                             ++penaltiesSoFar[team], names(team, p.uni), p.seconds / 60,
                                             p.seconds % 60, p.desc));
        } else {
            // And those of the empty scoring and penalty columns.
            page.list.lines.push_back(Format("%c%3s %02i:%02i                                 %s - %s at goalie", code,
                                             periodText.c_str(), e.min, e.sec, TeamId(team),
                                             names(team, g.goalieChanges[e.number].uni)));
        }
    }
    ScrollToLast(page.list, 19);
    return page;
}

// ---- the player window ----

namespace {

// The statistics columns of this window. They follow the viewer's pages but
// are wider in places (the free-position and turnover columns) and start
// with the line's label.
std::string PlayerStatHeading(const ShowFlags& show)
{
    std::string s = Format("%6s %5s %3s %3s %5s ", " ", "Goals", "Ast", "Pts", "Shots");
    if (show.sog)
        AppendFormat(s, "%3s ", "SOG");
    if (show.dcs)
        AppendFormat(s, "%5s ", " FPS ");
    AppendFormat(s, "%3s ", "GB");
    if (show.dcs)
        AppendFormat(s, "%2s ", "DC");
    if (show.faceoffs)
        AppendFormat(s, "%7s ", "Faceoff");
    if (show.turnovers)
        AppendFormat(s, "%3s %3s ", "TO", "CT");
    if (show.fouls)
        AppendFormat(s, "%4s ", "Foul");
    if (show.penalties)
        AppendFormat(s, "%-6s ", "P-Min");
    return s;
}

std::string PlayerStatValues(const char* label, const BoxLine& line, const ShowFlags& show)
{
    std::string s = Format("%6s %5i %3i %3i %5i ", label, line.goals, line.assists, Points(line), line.shots);
    if (show.sog)
        AppendFormat(s, "%3i ", line.shotsOnGoal);
    if (show.dcs)
        AppendFormat(s, "%2i-%-2i ", line.freePositionGoals, line.freePositionShots);
    AppendFormat(s, "%3i ", line.groundBalls);
    if (show.dcs)
        AppendFormat(s, "%2i ", line.drawControls);
    if (show.faceoffs)
        AppendFormat(s, "%3i-%-3i ", line.faceoffsWon, line.faceoffsLost);
    if (show.turnovers)
        AppendFormat(s, "%3i %3i ", line.turnovers, line.causedTurnovers);
    if (show.fouls)
        AppendFormat(s, "%4i ", line.fouls);
    // Any remainder of seconds shows as the one-half sign.
    if (show.penalties)
        AppendFormat(s, "%2i-%i%s ", line.penaltyCount, line.penaltySeconds / 60,
                     line.penaltySeconds % 60 != 0 ? "\xBD" : "");
    return s;
}

// The test the viewer's goalie lists use: any counter from wins through
// firstGoalieChange not zero.
bool HasGoalieFigures(const BoxLine& line)
{
    return HasNonZero(reinterpret_cast<const char*>(&line) + GoalieCountersOffset, GoalieCountersBytes);
}

std::string GameGoalieRow(const BoxLine& line)
{
    return Format("%-6s %3i %5i:%02i %3i %5.2f %5i %3i %3i %8s %3s", "Game", line.gp, GoalieMinutes(line),
                  GoalieSecondsPart(line), line.goalsAgainst, GoalsAgainstAverage(line), line.saves,
                  line.powerPlayGoalsAgainst, line.shortHandedGoalsAgainst, "", "");
}

// A Season or Career row: the game row's columns plus the record and the
// shutouts.
std::string RecordGoalieRow(const char* label, const BoxLine& line)
{
    const std::string record = Format("%i-%i-%i", line.wins, line.losses, line.ties);
    return Format("%-6s %3i %5i:%02i %3i %5.2f %5i %3i %3i %8s %3i", label, line.gp, GoalieMinutes(line),
                  GoalieSecondsPart(line), line.goalsAgainst, GoalsAgainstAverage(line), line.saves,
                  line.powerPlayGoalsAgainst, line.shortHandedGoalsAgainst, record.c_str(), line.shutouts);
}

}  // namespace

std::string PlayerCaption(const BoxLine& line)
{
    return Format("#%s - %s", line.uni, line.name);
}

Memo BuildPlayerFigures(int team, const BoxLine& line)
{
    Memo out;
    out.heading = Format("Game statistics for #%s - %s", line.uni, line.name);

    BoxLine season{};
    BoxLine career{};
    const bool seasonFound = formLoadSeason && formLoadSeason->GetSeasonLine(team, line, season);
    const bool careerFound = formLoadCareer && formLoadCareer->GetCareerLine(team, line, career);

    const ShowFlags& show = gameRecord.showFlags;
    std::vector<std::string>& lines = out.lines;
    lines.push_back(PlayerStatHeading(show));
    lines.emplace_back();
    lines.push_back(PlayerStatValues("Game", line, show));
    if (seasonFound)
        lines.push_back(PlayerStatValues("Season", season, show));
    if (careerFound)
        lines.push_back(PlayerStatValues("Career", career, show));
    lines.emplace_back();
    lines.emplace_back();
    // A season or career goalie row stands without the heading when the
    // player kept no goal in this game.
    if (HasGoalieFigures(line)) {
        lines.push_back(Format("%-6s %3s %8s %3s %5s %5s %3s %3s %8s %3s", "", "GP", "Minutes", "GA", "GAAvg", "Saves",
                               "PP", "SH", "Record", "Sho"));
        lines.emplace_back();
        lines.push_back(GameGoalieRow(line));
    }
    if (seasonFound && HasGoalieFigures(season))
        lines.push_back(RecordGoalieRow("Season", season));
    if (careerFound && HasGoalieFigures(career))
        lines.push_back(RecordGoalieRow("Career", career));
    return out;
}

Memo BuildPlayerPlays(const BoxLine& line)
{
    Memo out;
    char name[sizeof line.name];
    CopyField(name, line.name);
    TrimRight(name);
    out.heading = Format("Plays involving #%s - %s", line.uni, line.name);
    // Play lists exist for the periods up to 8; a later period number in the
    // file has none to list.
    const int last = std::min(gameRecord.currentPeriod, PlayPeriods - 1);
    for (int p = 1; p <= last; ++p) {
        out.lines.push_back(Format("%s period", PeriodNames[p]));
        // A line without a name (the team totals, a uniform not on the
        // roster) names no play; the empty text would match every one.
        if (name[0] == '\0')
            continue;
        const KepList& plays = formLoadGame->periodPlays[p];
        for (int i = 0; i < KepListCount(plays); ++i) {
            const char* text = PlayText(*static_cast<const PlayEntry*>(KepListGet(plays, i)));
            if (text && std::strstr(text, name))
                out.lines.push_back(Format("  %s", text));
        }
    }
    return out;
}

}  // namespace pages
