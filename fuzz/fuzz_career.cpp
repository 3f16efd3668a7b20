// Any bytes as a career file for the visitor. Besides what the sanitizers
// catch, it checks what must hold for every stored line and every lookup:
// only "TOTAL" rows are stored, texts end inside their fields, the first
// stored player is found by his own name, and a career line carries none of
// the figures that stay 0.
#include "fuzz/fuzzsupport.h"
#include "game/fmloadc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "game/valueforms.h"

namespace {

std::string InputPath() { return (FuzzWorkDir("career") / "car.xml").string(); }

bool Terminated(const char* field, size_t cap) { return std::memchr(field, '\0', cap) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TformLoadCareer career;
    const std::string path = InputPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    career.LoadCareer(0, path);

    const KepList& list = CareerLists[0];
    for (int i = 0; i < KepListCount(list); ++i) {
        const auto& stored = *static_cast<const CareerLine*>(KepListGet(list, i));
        Check(std::strcmp(stored.year, "TOTAL") == 0, "only TOTAL rows are stored");
        Check(Terminated(stored.line.name, sizeof stored.line.name), "name ends inside its field");
        Check(stored.line.uni[0] == '\0', "no uniform in a career file");
        Check(stored.line.firstGoalieChange == 0, "no goalie change in a career file");
        Check(stored.line.faceoffs == AddWrap(stored.line.faceoffsWon, stored.line.faceoffsLost),
              "faceoffs are won plus lost");
    }

    BoxLine game{};
    game.gp = 250;
    game.gs = 4;
    game.faceoffsLost = -5;
    game.savesByPeriod[8] = 3;
    game.firstGoalieChange = 2;
    BoxLine result;
    if (KepListCount(list) > 0) {
        const auto& first = *static_cast<const CareerLine*>(KepListGet(list, 0));
        std::memcpy(game.name, first.line.name, sizeof game.name);
        Check(career.GetCareerLine(0, game, result), "the first stored player is found by his name");
        Check(result.name[0] == '\0' && result.uni[0] == '\0' && result.gs == 0, "texts and gs stay empty");
        Check(result.gp == static_cast<uint8_t>(game.gp + first.line.gp), "gp added in 8 bits");
        Check(result.savesByPeriod[8] == 0 && result.firstGoalieChange == 0, "goalie order figures stay 0");
        Check(result.faceoffsLost == AddWrap(game.faceoffsLost, first.line.faceoffsLost), "last counter added");
    }
    std::memcpy(game.name, "Pat Quorl", 10);
    std::memset(&result, 0x5A, sizeof result);
    const BoxLine untouched = result;
    if (!career.GetCareerLine(0, game, result))
        Check(std::memcmp(&result, &untouched, sizeof result) == 0, "no match leaves the result");
    return 0;
}
