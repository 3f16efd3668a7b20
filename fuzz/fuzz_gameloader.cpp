// Arbitrary bytes as a game file through the whole loader: the parser, every
// element reader and the record's limits. Besides what the sanitizers catch,
// the counts that the pages index with must stay inside the record.
#include "fuzz/fuzzsupport.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "game/fmloadg.h"
#include "game/runpaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path& WorkDir() { return FuzzWorkDir("game"); }

void CheckRecord(const TformLoadGame& loader)
{
    const GameRecord& g = gameRecord;
    Check(g.scoreCount >= 0 && g.scoreCount < ScoreSlots, "score count");
    Check(g.penaltyCount >= 0 && g.penaltyCount < PenaltySlots, "penalty count");
    Check(g.goalieChangeCount >= 0 && g.goalieChangeCount < GoalieChangeSlots, "goalie change count");
    Check(loader.textCount == KepListCount(loader.playTexts), "text count");
    for (int p = 0; p < PlayPeriods; ++p)
        for (int i = 0; i < KepListCount(loader.periodPlays[p]); ++i) {
            auto* e = static_cast<const PlayEntry*>(KepListItem(loader.periodPlays[p], i));
            Check(e->textIndex >= 0 && e->textIndex <= loader.textCount, "text index");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TformLoadGame* loader = [] {
        runPaths.startDir = WorkDir().string();
        runPaths.workFileName = "work.xml";
        formLoadGame = new TformLoadGame;
        return formLoadGame;
    }();
    const std::string path = (WorkDir() / "game.xml").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    loader->LoadGameFile(path);
    CheckRecord(*loader);
    // A file's bytes are read into a buffer with room after them; the same
    // bytes where the fuzzer hands them, in a block of exactly their size,
    // show a read past their end, however short.
    loader->LoadGameText(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckRecord(*loader);
    return 0;
}
