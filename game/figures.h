#pragma once
// Roster orders, name keys and the derived figures of the statistics pages.
#include <cstddef>

#include "game/gamerecord.h"

// Both teams' 75 roster lines re-ordered in place (never the overflow line).
void SortRostersByUni();
void SortRostersByGoalieOrder();
int CompareByUni(const BoxLine& a, const BoxLine& b);
int CompareByGoalieOrder(const BoxLine& a, const BoxLine& b);

// Turns a name into the key under which one person is matched across files
// ("QUORL,PAT" blank-padded to 20). buf must hold 20 characters and a
// terminator.
char* MakeNameKey(char* buf);

int Points(const BoxLine& line);
int GoalieMinutes(const BoxLine& line);
int GoalieSecondsPart(const BoxLine& line);
// Goals against scaled to one full game of the loaded game's rules.
float GoalsAgainstAverage(const BoxLine& line);
float Ratio(int a, int b);
// "%.3f" with a leading "0" blanked: 0.5 -> " .500", -0.25 -> " -.250".
char* FormatAvg(char* buf, size_t cap, float x);
template <size_t N>
inline char* FormatAvg(char (&buf)[N], float x) { return FormatAvg(buf, N, x); }
