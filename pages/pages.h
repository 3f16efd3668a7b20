#pragma once
// The text of the scoreboard, the seven pages and the player window, built
// from the loaded game: every label text and every list line as Windows-1252
// bytes, a list's colour code as its first character, in the order the
// windows fill them. Each line comes from printf formats, which document
// it; the windows only hand the finished texts to their widgets.
//
// Building a page changes the record as showing it does: the rosters are
// sorted, and a uniform looked up that is on no roster line claims a free
// line. Build the pages in the order the display refreshes them.
//
// A label text breaks its lines with a carriage return.
#include <string>
#include <vector>

struct BoxLine;

namespace pages {

// printf into a byte string, never cut.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void AppendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Period labels by period number 0 to 9.
extern const char* const PeriodNames[10];

// The label of a period: its PeriodNames entry, or, for a number outside the
// table, the number itself in decimal, so a stray period in a file shows as
// what it is and nothing is read outside the table.
std::string PeriodLabel(int prd);

// A list as its page fills it: the lines, and the first line to show. A
// long list of events opens on its end: `lastLines` of its last lines are in
// view at the designed size, and `top` is the first of them. A list scrolls
// no further than its last line allows.
struct List {
    std::vector<std::string> lines;
    int top = 0;
    int lastLines = 0;  // 0: the list opens at `top`
};

// The first line to show of the list in a view that holds `rows` whole
// rows. A list that opens on its end shows its last `lastLines` lines, or as
// many whole lines as the view holds where a smaller size holds fewer: its
// newest line is never cut (a view too low for one row shows that line at
// its top). Any other list opens at `top`.
int FirstShownLine(const List& list, int rows);

// FirstShownLine of a list that opens on its end, known by how many lines it
// has: for a list already on the screen whose view changed its size and not
// its lines.
int FirstLineOfEnd(int lineCount, int lastLines, int rows);

// A heading over its list.
struct Table {
    std::string heading;
    List list;
};

// ---- the scoreboard ----

struct Scoreboard {
    std::string caption;  // the window's title
    std::string visId, homeId;
    std::string visScore, homeScore;
    std::string period;
    std::string lastPlay;  // up to two lines
    std::string teamInfo;  // empty before the game starts
    std::string visTimeouts, homeTimeouts;  // empty after regulation
};
Scoreboard BuildScoreboard();

// ---- General info ----

struct GeneralInfo {
    std::string teams, general, officials, stars, notes;
};
// Looks up the stars, then sorts the rosters by uniform for BuildRoster.
GeneralInfo BuildGeneralInfo();
// The team's roster (0 visitor, 1 home) in the order of its lines.
Table BuildRoster(int team);

// ---- Scores/Penalties ----

struct ScoresPenalties {
    List scoring;  // coded 'V' or 'H' by team
    Table penalties[2];  // visitor, home
};
ScoresPenalties BuildScoresPenalties();

// ---- Team stats ----

struct TeamStats {
    Table summary, goals, shots, groundBalls;
    // The two lower slots carry whichever optional tables the display
    // switches ask for; a slot no table fills is shown empty.
    bool lowerLeftFilled = false, lowerRightFilled = false;
    Table lowerLeft, lowerRight;
};
TeamStats BuildTeamStats();

// ---- Home and Visitor stats ----

struct StatsTable {
    std::string team;  // the page's team label
    Table table;
};
// Sorts the rosters by goalie order.
StatsTable BuildGoalieStats(int team);
// Sorts the rosters by uniform.
StatsTable BuildPlayerStats(int team);

// ---- Play-by-play ----

// The period's plays, coded 'p' a play, 's' a goal, 'c' a comment; a play
// wrapped at 80 characters, its later lines under the text after its clock.
Table BuildPlayByPlay(int period);

// ---- Summary ----

// Every goal, penalty and goalie change in the order of the game, coded
// 'V' or 'H' by team.
Table BuildSummary();

// ---- the player window ----

// A heading over the lines of a memo.
struct Memo {
    std::string heading;
    std::vector<std::string> lines;
};
// The game, season and career lines of the team's roster line (or of its
// totals); the season and career lines come from the loaded files.
Memo BuildPlayerFigures(int team, const BoxLine& line);
// By period, the plays that name the player.
Memo BuildPlayerPlays(const BoxLine& line);
std::string PlayerCaption(const BoxLine& line);

}  // namespace pages
