// The roster sorts move each line once after sorting the keys; the order
// must be the very one that sorting the lines themselves with the compare
// functions gives, ties included (the sort is not stable, and lines with the
// same key, such as every blank uniform, keep whatever order it leaves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "game/figures.h"
#include "game/gamerecord.h"

namespace {

using Roster = BoxLine[RosterSize];

// A roster with many ties: blank, repeated, "TM" and odd uniforms, repeated
// goalie orders, each line told apart by its name.
void FillRandom(std::mt19937& rng, Roster& roster)
{
    static const char* const unis[] = {"", " ", "1", "2", "2", "10", "7", "TM", "9x", "-3", "00", "99", "5"};
    for (int i = 0; i < RosterSize; ++i) {
        BoxLine& line = roster[i];
        std::memset(&line, 0, sizeof line);
        std::snprintf(line.name, sizeof line.name, "Player %d", i);
        std::snprintf(line.uni, sizeof line.uni, "%s", unis[rng() % std::size(unis)]);
        line.firstGoalieChange = static_cast<int>(rng() % 4);
        line.goals = static_cast<int>(rng());
    }
}

template <typename Compare>
void SortDirectly(Roster& roster, Compare compare)
{
    std::sort(std::begin(roster), std::end(roster), [&](const BoxLine& a, const BoxLine& b) { return compare(a, b) < 0; });
}

TEST(RosterSort, SameOrderAsSortingTheLinesThemselves)
{
    std::mt19937 rng(1205);
    static Roster expected[2];
    for (int round = 0; round < 300; ++round) {
        for (int t = 0; t < 2; ++t) {
            FillRandom(rng, gameRecord.rosters[t]);
            std::memcpy(expected[t], gameRecord.rosters[t], sizeof expected[t]);
        }
        const bool byUni = round % 2 == 0;
        for (int t = 0; t < 2; ++t) {
            if (byUni) SortDirectly(expected[t], CompareByUni);
            else SortDirectly(expected[t], CompareByGoalieOrder);
        }
        if (byUni) SortRostersByUni();
        else SortRostersByGoalieOrder();
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < RosterSize; ++i)
                ASSERT_EQ(std::memcmp(&gameRecord.rosters[t][i], &expected[t][i], sizeof(BoxLine)), 0)
                    << "round " << round << " team " << t << " line " << i << ": " << gameRecord.rosters[t][i].name
                    << " where " << expected[t][i].name << " belongs";
    }
}

}  // namespace
