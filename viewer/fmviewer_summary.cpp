// The Summary page: every goal, penalty and goalie change in the order of the
// game, each in its team's colours.
#include "viewer/fmviewer.h"

#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <cstring>

#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"
#include "game/keplist.h"
#include "viewer/pagetext.h"
#include "ui_fmviewer.h"

namespace {

// One event as a 24-byte key whose byte order is the order of the page: by
// period, by game time, then goalie changes before penalties before goals,
// then by entry number and team. Every field is a terminated text at a fixed
// place.
struct SummaryKey {
    char bytes[24];
};

constexpr int KeyPeriod = 0;
constexpr int KeySortTime = 2;
constexpr int KeyShownTime = 9;
constexpr int KeyKind = 16;
constexpr int KeyNumber = 18;
constexpr int KeyTeam = 22;

struct EventTime {
    int prd;
    int min;
    int sec;
};

int TeamOf(int vh)
{
    return vh == 1 ? 1 : 0;
}

// Writes what "%0<width>i" gives for the value and a terminating zero;
// gives the length. out has room for max(width, 21) characters and the zero.
size_t ZeroPadded(char* out, int value, int width)
{
    char* const end = PutZeroPadded(out, value, width);
    *end = '\0';
    return static_cast<size_t>(end - out);
}

// "%02i:%02i" of the two values.
void ClockText(char* out, int min, int sec)
{
    const size_t n = ZeroPadded(out, min, 2);
    out[n] = ':';
    ZeroPadded(out + n + 1, sec, 2);
}

// The clock into a six-byte key field, cut to fit. Two values of two digits
// each fill it exactly, and are written in place.
void PutClock(char* field, int min, int sec)
{
    if (min >= 0 && min <= 99 && sec >= 0 && sec <= 99) {
        ClockText(field, min, sec);
        return;
    }
    char text[32];
    ClockText(text, min, sec);
    CopyField(field, 6, text);
}

SummaryKey MakeKey(int prd, int min, int sec, char kind, int number, int team)
{
    SummaryKey key{};
    // The period field holds one digit; a period outside 0 to 9 sorts before
    // period 0 or after period 9, and its line reads the period from its entry.
    if (prd >= 0 && prd <= 9)
        key.bytes[KeyPeriod] = static_cast<char>('0' + prd);
    else
        key.bytes[KeyPeriod] = prd < 0 ? '/' : ':';
    // A clock that counts down runs backwards through the period. A clock
    // value of more than two digits is cut to the field.
    if (gameRecord.showFlags.reversemin)
        PutClock(key.bytes + KeySortTime, min, sec);
    else
        PutClock(key.bytes + KeySortTime, 60 - min, 60 - sec);
    PutClock(key.bytes + KeyShownTime, min, sec);
    key.bytes[KeyKind] = kind;
    char text[32];
    if (number >= 0 && number <= 999) {
        ZeroPadded(key.bytes + KeyNumber, number, 3);
    } else {
        ZeroPadded(text, number, 3);
        CopyField(key.bytes + KeyNumber, 4, text);
    }
    ZeroPadded(text, team, 0);
    CopyField(key.bytes + KeyTeam, 2, text);
    return key;
}

// The number at the start of a key field, as atoi reads it: the fields hold
// an optional minus and digits.
int FieldNumber(const char* field)
{
    const bool negative = *field == '-';
    if (negative)
        ++field;
    int value = 0;
    while (*field >= '0' && *field <= '9')
        value = value * 10 + (*field++ - '0');
    return negative ? -value : value;
}

void AddKey(KepList& keys, const SummaryKey& key)
{
    KepListAdd(keys, key.bytes, sizeof key.bytes);
}

}  // namespace

void TformViewer::FillSummary()
{
    GameRecord& g = gameRecord;
    const int scores = std::clamp(g.scoreCount, 0, ScoreSlots - 1);
    const int penalties = std::clamp(g.penaltyCount, 0, PenaltySlots - 1);
    const int changes = std::clamp(g.goalieChangeCount, 0, GoalieChangeSlots - 1);

    KepList keys;
    KepListInit(keys, 1, 'a');
    for (int i = 1; i <= scores; ++i) {
        const ScoreEntry& e = g.scores[i];
        AddKey(keys, MakeKey(e.prd, e.min, e.sec, 'S', i, TeamOf(e.vh)));
    }
    for (int i = 1; i <= penalties; ++i) {
        const PenaltyEntry& e = g.penalties[i];
        AddKey(keys, MakeKey(e.prd, e.min, e.sec, 'P', i, TeamOf(e.vh)));
    }
    for (int i = 1; i <= changes; ++i) {
        const GoalieChangeEntry& e = g.goalieChanges[i];
        AddKey(keys, MakeKey(e.prd, e.min, e.sec, 'G', i, TeamOf(e.vh)));
    }

    ui->lbSummary->clear();
    KepListSort(keys);
    SetLabelText(ui->lblSummary, Sprintf(" %3s %5s %-15s %-15s %s", "Prd", "Time", "SCORING", "PENALTIES", "GOALIES"));

    RosterLookup players;
    auto nameOf = [&players](int team, const char* uni) { return players.Find(team, uni)->name; };
    std::string line;
    // "%i. %s-%i %s": the entry's number, the team, the team's count so far
    // and the player's name.
    auto appendEntry = [&](int number, int team, int soFar, const char* uni) {
        AppendInt(line, number, 0);
        line += ". ";
        line += TeamId(team);
        line += '-';
        AppendInt(line, soFar, 0);
        line += ' ';
        line += nameOf(team, uni);
    };
    int goalsSoFar[2] = {0, 0};
    int penaltiesSoFar[2] = {0, 0};
    bool first = true;
    int previousPeriod = 0;
    for (int k = 0; k < KepListCount(keys); ++k) {
        const char* key = static_cast<const char*>(KepListItem(keys, k));
        const char kind = key[KeyKind];
        const int number = FieldNumber(key + KeyNumber);
        const int team = FieldNumber(key + KeyTeam);

        // Period and time come from the entry itself, whole, whatever the
        // key's narrow fields could hold.
        const EventTime when = kind == 'S'   ? EventTime{g.scores[number].prd, g.scores[number].min, g.scores[number].sec}
                               : kind == 'P' ? EventTime{g.penalties[number].prd, g.penalties[number].min,
                                                         g.penalties[number].sec}
                                             : EventTime{g.goalieChanges[number].prd, g.goalieChanges[number].min,
                                                         g.goalieChanges[number].sec};
        const int prd = when.prd;

        const std::string periodText = (!first && prd == previousPeriod) ? std::string() : PeriodLabel(prd);
        first = false;
        previousPeriod = prd;

        // The line of "%c%3s %5s " and the entry's own columns, put together
        // directly: the clock of "%02i:%02i" is never narrower than "%5s".
        line.clear();
        line += team == 1 ? 'H' : 'V';
        AppendRight(line, periodText.c_str(), 3);
        line += ' ';
        AppendClock(line, when.min, when.sec);
        line += ' ';
        if (kind == 'S') {
            const ScoreEntry& e = g.scores[number];
            ++goalsSoFar[team];
            appendEntry(number, team, goalsSoFar[team], e.scorerUni);
            if (e.seasonGoals != 0) {   // "/%i"
                line += '/';
                AppendInt(line, e.seasonGoals, 0);
            }
            if (!IsBlank(e.assist1Uni)) {
                line += " (from ";
                line += nameOf(team, e.assist1Uni);
                if (!IsBlank(e.assist2Uni)) {
                    line += "; ";
                    line += nameOf(team, e.assist2Uni);
                }
                line += ")";
            }
            char situation[16] = "";
            if (e.flags & ScoreShootout)
                std::strcat(situation, "SO ");
            if (e.flags & ScorePowerPlay)
                std::strcat(situation, "UP ");
            if (e.flags & ScoreShortHanded)
                std::strcat(situation, "DN ");
            if (!IsBlank(situation)) {
                TrimRight(situation);
                line += " [";
                line += situation;
                line += "]";
            }
        } else if (kind == 'P') {
            const PenaltyEntry& e = g.penalties[number];
            ++penaltiesSoFar[team];
            // "%15s %i. %s-%i %s (%i:%02i-%s)" with an empty first text
            line.append(16, ' ');
            appendEntry(number, team, penaltiesSoFar[team], e.uni);
            line += " (";
            AppendPenaltyLength(line, e.seconds, 0, e.desc);
            line += ')';
        } else {
            const GoalieChangeEntry& e = g.goalieChanges[number];
            // "%15s %15s %s - %s at goalie" with two empty texts
            line.append(32, ' ');
            line += TeamId(team);
            line += " - ";
            line += nameOf(team, e.uni);
            line += " at goalie";
        }
        AddLine(ui->lbSummary, line);
    }
    ScrollToLast(ui->lbSummary, 19);
    KepListFree(keys);
}
