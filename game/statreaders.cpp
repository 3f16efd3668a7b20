/*
 * Reads the attributes of box-score stat elements into a BoxLine, and rewrites line breaks in text
 * values. Each reader passes one element's attributes through WalkAttributes and sets only the
 * fields whose names it matches exactly. Fields whose attributes are absent keep what they held,
 * and unknown names are skipped. ReadStatMisc also derives a total after its walk.
 */
#include "game/statreaders.h"

// Turns each CR, LF or CRLF into one CRLF, so "a\nb\r\nc\rd" gives "a\r\nb\r\nc\r\nd".
std::string ValueWithTextLines(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += "\r\n";
        // A CR followed by an LF is one break; skipping the LF keeps it from becoming a second
        // CRLF.
        if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
    }
    return out;
}

void ReadStatShots(TickXMLp& parser, BoxLine& line)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        // An attribute not named here leaves the line unchanged.
        if (name == "g") line.goals = ReadInt(value);
        else if (name == "a") line.assists = ReadInt(value);
        else if (name == "sh") line.shots = ReadInt(value);
        else if (name == "sog") line.shotsOnGoal = ReadInt(value);
        else if (name == "ps") line.penaltyShotGoals = ReadInt(value);
        else if (name == "psatt") line.penaltyShotAttempts = ReadInt(value);
    });
}

void ReadStatGoalType(TickXMLp& parser, BoxLine& line)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        // Here "sh" means short-handed goals, while in ReadStatShots the same name fills shots.
        if (name == "gw") line.gameWinningGoals = ReadInt(value);
        else if (name == "pp") line.powerPlayGoals = ReadInt(value);
        else if (name == "sh") line.shortHandedGoals = ReadInt(value);
        else if (name == "ua") line.unassistedGoals = ReadInt(value);
        else if (name == "fg") line.firstGoals = ReadInt(value);
        else if (name == "ot") line.overtimeGoals = ReadInt(value);
        else if (name == "en") line.emptyNetGoals = ReadInt(value);
        else if (name == "hat") line.hatTricks = ReadInt(value);
        else if (name == "gt") line.gameTyingGoals = ReadInt(value);
        else if (name == "so") line.shootoutGoals = ReadInt(value);
    });
}

void ReadStatPenalties(TickXMLp& parser, BoxLine& line)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        // The "minutes" value is read through ReadClockSeconds into penaltySeconds, unlike the
        // plain counts beside it.
        if (name == "number") line.penaltyCount = ReadInt(value);
        else if (name == "minutes") line.penaltySeconds = ReadClockSeconds(value);
        else if (name == "minor") line.minorPenalties = ReadInt(value);
        else if (name == "major") line.majorPenalties = ReadInt(value);
        else if (name == "match") line.matchPenalties = ReadInt(value);
        else if (name == "fouls") line.fouls = ReadInt(value);
    });
}

void ReadStatMisc(TickXMLp& parser, BoxLine& line)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        // In this set "minutes" and "seconds" are plain integers stored apart, not one clock as in
        // the penalty and goalie sets.
        if (name == "facewon") line.faceoffsWon = ReadInt(value);
        else if (name == "facelost") line.faceoffsLost = ReadInt(value);
        else if (name == "gb") line.groundBalls = ReadInt(value);
        else if (name == "dc") line.drawControls = ReadInt(value);
        else if (name == "to") line.turnovers = ReadInt(value);
        else if (name == "ct") line.causedTurnovers = ReadInt(value);
        else if (name == "minutes") line.minutesPlayed = ReadInt(value);
        else if (name == "seconds") line.secondsPlayed = ReadInt(value);
    });
    // The total is derived after the walk, so 7 won and 5 lost give 12; if only one is given, the
    // other field's earlier value is used.
    line.faceoffs = AddWrap(line.faceoffsWon, line.faceoffsLost);
}

void ReadStatGoalie(TickXMLp& parser, BoxLine& line)
{
    WalkAttributes(parser, [&](NameRef name, std::string_view value) {
        // One clock value fills both goalieMinutes and goalieSeconds.
        if (name == "minutes") ReadClock(value, line.goalieMinutes, line.goalieSeconds);
        else if (name == "ga") line.goalsAgainst = ReadInt(value);
        else if (name == "saves") line.saves = ReadInt(value);
        // Items past the ninth period have no room and are dropped.
        else if (name == "savebyprd") ReadSavesList(value, line.savesByPeriod, 9);
        else if (name == "sho") line.shutouts = ReadInt(value);
        // A decision is marked by its presence, whatever the value says.
        else if (name == "win") line.wins = 1;
        else if (name == "loss") line.losses = 1;
        else if (name == "tie") line.ties = 1;
        else if (name == "ppg") line.powerPlayGoalsAgainst = ReadInt(value);
        else if (name == "shg") line.shortHandedGoalsAgainst = ReadInt(value);
        else if (name == "eng") line.emptyNetGoalsAgainst = ReadInt(value);
        else if (name == "fpg") line.freePositionGoalsAgainst = ReadInt(value);
        else if (name == "sog") line.shotsFaced = ReadInt(value);
    });
}
