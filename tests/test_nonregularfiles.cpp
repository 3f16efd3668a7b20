// Every file the game layer reads may turn out to be a FIFO that no program
// writes, or a device that never ends: each reader refuses it at once and
// says why, instead of waiting for good or reading without end.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/gameops.h"
#include "game/helpers.h"
#include "game/runpaths.h"
#include "game/textfile.h"
#include "support/hangguard.h"
#include "support/notafile.h"

namespace fs = std::filesystem;

namespace {

class NonRegularFiles : public ::testing::TestWithParam<NotAFile> {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("fenwold-nonregular-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        oldCwd = fs::current_path();
        fs::current_path(dir);
        runPaths.startDir = dir.string();
        runPaths.workFileName = "7.xml";
        path = (dir / "named.xml").string();
        GetParam().make(path);
    }
    void TearDown() override
    {
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }

    fs::path dir, oldCwd;
    std::string path;
};

TEST_P(NonRegularFiles, TheGameReadIsRefusedWithoutWaiting)
{
    HangGuard guard("ReadFileBytes");
    FileBytes bytes;
    errno = 0;
    EXPECT_FALSE(ReadFileBytes(path, bytes));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(bytes.size, 0u);

    if (!formLoadGame) formLoadGame = new TformLoadGame;
    EXPECT_FALSE(formLoadGame->LoadGameFile(path));
    EXPECT_FALSE(formLoadGame->tooLarge);
    EXPECT_FALSE(fs::exists(dir / "7.xml"));
}

TEST_P(NonRegularFiles, SeasonAndCareerFilesAreNotFoundAndTheTextReadSaysWhy)
{
    HangGuard guard("the season and career loaders");
    try {
        ReadTextLines(path);
        ADD_FAILURE() << "read as a file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Cannot open file " + path + " (Not a regular file)");
    }
    // The loaders look for a file first: none is there, and the launcher
    // says the season file was not found.
    TformLoadSeason season;
    EXPECT_FALSE(season.LoadSeason(0, path));
    TformLoadCareer career;
    career.LoadCareer(1, path);
    EXPECT_EQ(CareerLists[1].count, 0);
}

TEST_P(NonRegularFiles, RulesAndTheTimersLookLeaveThemAlone)
{
    HangGuard guard("the rules file and the time-stamp test");
    fs::rename(path, dir / "$RULES");
    defaultPeriods = 4;
    defaultMinutes = 15;
    gameRecord = GameRecord{};
    LoadRules();
    EXPECT_EQ(gameRecord.rules.prds, 4);
    EXPECT_EQ(gameRecord.rules.minutes, 15);

    FileStamp stamp;
    EXPECT_FALSE(FileTimeChanged((dir / "$RULES").c_str(), stamp));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularFiles, ::testing::ValuesIn(kNotAFiles), NotAFileName);

// A folder is no file either, and says so in the system's words.
TEST(NonRegularFile, AFolderIsReadAsNoFile)
{
    FileBytes bytes;
    errno = 0;
    EXPECT_FALSE(ReadFileBytes(fs::temp_directory_path().string(), bytes));
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
