// Any bytes as a season file for the visitor. Besides what the sanitizers
// catch, it checks what must hold for every stored line and every lookup:
// texts end inside their fields, the uniform, games started and first goalie
// change are never read from a season file, the first stored player is found
// by his own name, and a season line carries none of the figures that stay 0.
#include "fuzz/fuzzsupport.h"
#include "game/fmloads.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string InputPath() { return (FuzzWorkDir("season") / "seas.xml").string(); }

bool Terminated(const char* field, size_t cap) { return std::memchr(field, '\0', cap) != nullptr; }

void CheckSum(const BoxLine& game, const BoxLine& stored, const BoxLine& result)
{
    Check(result.name[0] == '\0' && result.uni[0] == '\0' && result.gs == 0, "texts and gs stay empty");
    Check(result.gp == static_cast<uint8_t>(game.gp + stored.gp), "gp added in 8 bits");
    Check(result.firstGoalieChange == 0, "firstGoalieChange stays 0");
    for (int p = 0; p < 9; ++p) Check(result.savesByPeriod[p] == 0, "savesByPeriod stays 0");
    Check(result.goals == AddWrap(game.goals, stored.goals), "goals added");
    Check(result.faceoffsLost == AddWrap(game.faceoffsLost, stored.faceoffsLost), "last counter added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TformLoadSeason season;
    const std::string path = InputPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    season.LoadSeason(0, path);

    const KepList& list = SeasonLists[0];
    for (int i = 0; i < KepListCount(list); ++i) {
        const auto& line = *static_cast<const BoxLine*>(KepListGet(list, i));
        Check(Terminated(line.name, sizeof line.name), "name ends inside its field");
        Check(line.uni[0] == '\0' && line.gs == 0, "no uniform or games started in a season file");
        Check(line.firstGoalieChange == 0, "no goalie change in a season file");
        Check(line.faceoffs == AddWrap(line.faceoffsWon, line.faceoffsLost), "faceoffs are won plus lost");
    }

    BoxLine game{};
    game.gp = 250;
    game.goals = 0x7fffffff;
    game.savesByPeriod[0] = 3;
    game.firstGoalieChange = 2;
    BoxLine result;
    if (KepListCount(list) > 0) {
        const auto& first = *static_cast<const BoxLine*>(KepListGet(list, 0));
        std::memcpy(game.name, first.name, sizeof game.name);
        Check(season.GetSeasonLine(0, game, result), "the first stored player is found by his name");
        CheckSum(game, first, result);
    }
    std::memcpy(game.name, "Pat Quorl", 10);
    std::memset(&result, 0x5A, sizeof result);
    const BoxLine untouched = result;
    if (!season.GetSeasonLine(0, game, result))
        Check(std::memcmp(&result, &untouched, sizeof result) == 0, "no match leaves the result");
    return 0;
}
