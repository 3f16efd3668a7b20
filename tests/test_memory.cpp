// A viewer runs for hours beside a scorer and reloads the game at every
// rewrite: reloading must not grow the heap. The allocator's own count of
// bytes in use (glibc's mallinfo2) after the first reload of the largest
// game is the baseline; many reloads later it must be back there.
//
// `make test` runs 300 reloads: glibc's smallest block takes 32 bytes, so a
// single block kept per reload leaves 9,600 bytes, well past the slack for
// the allocator's own bookkeeping. `make soak` runs FENWOLD_SOAK_RELOADS
// (ten thousand), for what only a long run shows.
//
// The program runs with the allocator's caches off (support/heapcount.h),
// so that the count is exact to a few bytes.
//
// Under valgrind, whose allocator keeps no such count, the test is skipped:
// memcheck is for correctness on small inputs, and its leak check of
// reloads runs on the sample game (test_gameloader).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bench/largegame.h"
#include "game/fmloadg.h"
#include "game/gamerecord.h"
#include "game/itempool.h"
#include "game/keplist.h"
#include "game/runpaths.h"
#include "support/heapcount.h"

namespace fs = std::filesystem;

namespace {

const bool restarted = heapcount::RestartWithoutMallocCaches();

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "heap counts are not memcheck's business";
        dir = fs::temp_directory_path() / ("fenwold_test_memory_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        runPaths.startDir = dir.string();
        runPaths.workFileName = "1.xml";
        game = (dir / "game.xml").string();
        std::ofstream(game, std::ios::binary) << largegame::Make();
        formLoadGame = new TformLoadGame;
    }

    void TearDown() override
    {
        delete formLoadGame;
        formLoadGame = nullptr;
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    // The lists' pool takes its chunks from mappings of their own.
    static size_t HeapInUse() { return heapcount::InUse() + KepItemPoolBytes(); }

    static int Reloads()
    {
        const char* soak = std::getenv("FENWOLD_SOAK_RELOADS");
        const int n = soak ? std::atoi(soak) : 0;
        return n > 0 ? n : 300;
    }

    fs::path dir;
    std::string game;
};

TEST_F(MemoryTest, ReloadsOfTheLargestGameLeaveTheHeapWhereItWas)
{
    const int reloads = Reloads();

    ASSERT_TRUE(formLoadGame->LoadGameFile(game));
    // What a full load holds: both rosters, every goal, and the play lists.
    ASSERT_EQ(gameRecord.scoreCount, largegame::kScores);
    int plays = 0;
    for (const KepList& list : formLoadGame->periodPlays) plays += KepListCount(list);
    ASSERT_EQ(plays, largegame::kPeriods * largegame::kPlaysPerPeriod);
    // The first reload is the baseline: the first load leaves buffers that
    // only a second one finds in place.
    ASSERT_TRUE(formLoadGame->LoadGameFile(game));
    const size_t baseline = HeapInUse();

    size_t highest = baseline;
    for (int i = 0; i < reloads; ++i) {
        ASSERT_TRUE(formLoadGame->LoadGameFile(game)) << "reload " << i;
        if (i % 10 == 0) highest = std::max(highest, HeapInUse());
    }
    ASSERT_TRUE(heapcount::CachesOff()) << "the allocator's caches are on: the counts would drift";

    const size_t after = HeapInUse();
    // A little slack for the allocator's bookkeeping; one block kept per
    // reload would pass it many times over.
    constexpr size_t kSlack = 4 * 1024;
    EXPECT_LE(after, baseline + kSlack) << "baseline " << baseline << " after " << reloads << " reloads " << after;
    EXPECT_LE(highest, baseline + kSlack) << "baseline " << baseline << " highest between loads " << highest;
}

// The game file is read whole into a buffer kept from load to load; a huge
// file that is no game at all (a wrong name typed) must not leave the
// viewer holding its size for the rest of the run.
TEST_F(MemoryTest, AHugeFileHoldsItsMemoryOnlyWhileItIsTheOneRead)
{
    auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0, residentPages = 0;
        statm >> pages >> residentPages;
        return residentPages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    };
    const std::string sample = FENWOLD_SOURCE_DIR "/data/samples/lcgame.xml";
    ASSERT_TRUE(formLoadGame->LoadGameFile(sample));
    ASSERT_TRUE(formLoadGame->LoadGameFile(sample));
    const size_t before = resident();

    const std::string huge = (dir / "huge.txt").string();
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string line(99, 'z');
        for (int i = 0; i < 500000; ++i) out << line << '\n';  // 50 MB
    }
    EXPECT_FALSE(formLoadGame->LoadGameFile(huge));
    const size_t during = resident();
    fs::remove(huge);
    ASSERT_TRUE(formLoadGame->LoadGameFile(sample));
    const size_t after = resident();
    constexpr size_t MB = 1024 * 1024;
    EXPECT_GE(during, before + 40 * MB) << "the huge file was not held while read: the test tests nothing";
    EXPECT_LE(after, before + 10 * MB) << "resident before " << before / MB << " MB, with the huge file " << during / MB
                                       << " MB, after the sample again " << after / MB << " MB";
}

}  // namespace
