// The roster sorts move each line once after sorting the keys; the order
// must be the very one that sorting the lines themselves with the compare
// functions gives, and lines whose keys tie (every blank uniform, "5" and
// "05", two "8"s) stand in the order of their places in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "game/figures.h"
#include "game/gameops.h"
#include "game/gamerecord.h"
#include "game/helpers.h"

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

// The lines in their places as the sorts must leave them: by the compare
// function, ties by place in the file.
template <typename Compare>
void SortDirectly(Roster& roster, const uint8_t* places, Compare compare)
{
    std::vector<std::pair<BoxLine, int>> lines;
    for (int i = 0; i < RosterSize; ++i) lines.emplace_back(roster[i], places[i]);
    std::sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
        const int c = compare(a.first, b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    for (int i = 0; i < RosterSize; ++i) roster[i] = lines[i].first;
}

// Places in the file as a run of sorts leaves them: any order.
void ShufflePlaces(std::mt19937& rng, uint8_t* places)
{
    for (int i = 0; i < RosterSize; ++i) places[i] = static_cast<uint8_t>(i);
    std::shuffle(places, places + RosterSize, rng);
}

TEST(RosterSort, SameOrderAsSortingTheLinesThemselves)
{
    std::mt19937 rng(1205);
    static Roster expected[2];
    for (int round = 0; round < 300; ++round) {
        for (int t = 0; t < 2; ++t) {
            FillRandom(rng, gameRecord.rosters[t]);
            ShufflePlaces(rng, gameRecord.rosterPlaces[t]);
            std::memcpy(expected[t], gameRecord.rosters[t], sizeof expected[t]);
        }
        const bool byUni = round % 2 == 0;
        for (int t = 0; t < 2; ++t) {
            if (byUni) SortDirectly(expected[t], gameRecord.rosterPlaces[t], CompareByUni);
            else SortDirectly(expected[t], gameRecord.rosterPlaces[t], CompareByGoalieOrder);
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

// After a reset the file fills the lines in its order; a goalie sort in
// between must not change the order of tied uniforms in the next sort by
// uniform, nor must a second round of sorts.
TEST(RosterSort, TiedPlayersKeepTheFileOrderThroughEverySort)
{
    ResetGame(ResetAll);
    const struct {
        const char* uni;
        const char* name;
        int goalieOrder;
    } file[] = {{"8", "Ash", 2}, {"05", "Bly", 0}, {"8", "Cor", 1}, {"5", "Dun", 1}, {"3", "Eve", 0}};
    for (size_t i = 0; i < std::size(file); ++i) {
        BoxLine& line = gameRecord.rosters[1][i];
        CopyField(line.uni, file[i].uni);
        CopyField(line.name, file[i].name);
        line.firstGoalieChange = file[i].goalieOrder;
    }
    auto names = [](int count) {
        std::string shown;
        for (int i = 0; i < count; ++i) shown += std::string(gameRecord.rosters[1][i].name).substr(0, 3) + " ";
        return shown;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SortRostersByUni();
        EXPECT_EQ(names(5), "Eve Bly Dun Ash Cor ");
        SortRostersByGoalieOrder();
        // Every blank line has goalie order 0 and stands before the others.
        EXPECT_EQ(names(RosterSize).substr(0, 3), "Bly");
        SortRostersByUni();
        EXPECT_EQ(names(5), "Eve Bly Dun Ash Cor ");
    }
}

}  // namespace
