// The viewer against files and downloads far larger than any game, and the
// program under a file-size limit (ulimit -f).
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/fmloadg.h"
#include "game/runpaths.h"
#include "game/textfile.h"
#include "platform/application.h"
#include "support/readfile.h"
#include "support/httpserver.h"
#include "support/iocount.h"
#include "support/startdir.h"
#include "support/viewertest.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSample = fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples" / "lcgame.xml";

using FileLimits = ViewerWindowTest;

TEST_F(FileLimits, AGameFileLargerThanAnyIsRefusedUnreadAndTriedAgainLikeAnyFailedGame)
{
    const fs::path movie = start.path() / "movie.mkv";
    start.Write("movie.mkv", "");
    fs::resize_file(movie, uint64_t{4} << 30);  // sparse: no room taken on the disk
    CapturedBoxes boxes;
    const iocount::Bytes before = iocount::Now();
    ViewGame(viewer, "movie.mkv", [&] {
        EXPECT_EQ(Status(), "Could not load: movie.mkv (larger than 64 MB)");
        EXPECT_EQ(viewer->windowTitle(), "Game viewer");
        Ticks(20);
        const iocount::Bytes after = iocount::Now();
        if (before.known) {
            EXPECT_LT(after.read - before.read, 4u << 20);
            EXPECT_LT(after.written - before.written, 4u << 20);
        }
        EXPECT_FALSE(start.Exists(runPaths.workFileName));

        // Cut back to a game: the next try within 8 ticks shows it.
        fs::resize_file(movie, 0);
        start.Write("movie.mkv", ReadFile(kSample));
        Ticks(8);
        EXPECT_NE(viewer->windowTitle(), "Game viewer");
        EXPECT_GT(viewer->ui->lbVroster->count(), 0);
    });
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(FileLimits, AGameServerThatNeverStopsSendingIsCutOffAndTriedAgain)
{
    testhttp::Server server;
    const size_t flood = 4 * InputFileMaxBytes;
    server.Set("/endless.xml", testhttp::Flood(flood));
    const QString url = server.Url("/endless.xml");
    CapturedBoxes boxes;
    ViewGame(viewer, url, [&] {
        const QString refused = "Could not load: " + url + " (Response larger than 64 MB: " + url + ")";
        Ticks(1);
        EXPECT_EQ(Status(), refused);
        EXPECT_FALSE(start.Exists(FetchedFileName(FetchedFile::Body)));
        EXPECT_FALSE(start.Exists(FetchedFileName(FetchedFile::Game)));
        Ticks(16);
        EXPECT_EQ(server.Hits("/endless.xml"), 2);
        EXPECT_EQ(Status(), refused);
        EXPECT_FALSE(start.Exists(FetchedFileName(FetchedFile::Body)));
        EXPECT_TRUE(viewer->isVisible());
    });
    EXPECT_LT(server.Sent("/endless.xml"), flood);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Under "ulimit -f" the work copy's write past the limit would end the
// program with SIGXFSZ. The program's start ignores that signal, so the
// write fails as on a full disk and the load goes on.
TEST_F(FileLimits, UnderAFileSizeLimitTheLoadGoesOnAndLeavesNoPartialCopy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_GT(fs::file_size(kSample), 8u * 1024);
    const fs::path copy = start.path() / runPaths.workFileName;
    EXPECT_EXIT(
        {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 8 * 1024;  // ulimit -f 8
            ::setrlimit(RLIMIT_FSIZE, &limit);
            IgnoreFileSizeLimitSignal();
            const bool loaded = formLoadGame->LoadGameFile(kSample.string());
            const bool partLeft = fs::exists(copy.string() + ".part");
            std::error_code ec;
            fs::remove_all(start.path(), ec);
            std::fprintf(stderr, "loaded %d, part left %d\n", loaded, partLeft);
            std::fflush(stderr);
            ::_exit(loaded && !partLeft ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "loaded 1, part left 0");
}

}  // namespace
