// What a real machine may hold where the program expects a plain file: a
// FIFO that no program writes, a device, a link, a full disk. The program
// neither waits for good, nor reads without end, nor replaces what a name
// points at, nor leaves a file emptied by a write that failed.
#include "game/fmloadc.h"
#include "game/fmloadg.h"
#include "game/fmloads.h"
#include "game/runpaths.h"
#include "platform/application.h"
#include "platform/rpcommon.h"
#include "shell/fmhelp.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "support/folderreads.h"
#include "support/hangguard.h"
#include "support/httpserver.h"
#include "support/iocount.h"
#include "support/notafile.h"
#include "support/readfile.h"
#include "support/smallfs.h"
#include "support/startdir.h"
#include "support/viewertest.h"
#include "viewer/fmplayer.h"
#include "viewer/fmviewer.h"
#include "ui_fmviewer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples";

bool IsFifo(const fs::path& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// ---- the launcher: settings, icon, lookup file, help ----

class Launcher : public ::testing::Test {
protected:
    TempStartDir dir;
    int viewerRuns = 0;
    QTimer closer;
    // When the viewer, once up, is closed: at once unless a test says.
    std::function<bool()> closeWhen = [] { return true; };

    void TearDown() override
    {
        closer.stop();
        DestroyWindows();
    }

    // The window set as start-up makes it, with a viewer that closes as
    // soon as it is up.
    void Start()
    {
        CreateWindows({"fenwold"});
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (!formViewer || !formViewer->isVisible() || !closeWhen()) return;
            ++viewerRuns;
            formViewer->close();
        });
        closer.start();
        formMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(formMain));
    }

    void View(const QString& game)
    {
        formMain->edXmlFile->setText(game);
        QTest::mouseClick(formMain->btnView, Qt::LeftButton);
    }
};

class LauncherFaults : public Launcher, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(LauncherFaults, TheSettingsFileAndTheIconAreTakenAsMissingAndLeftAsTheyAre)
{
    GetParam().make(dir.path() / "varuz.ini");
    GetParam().make(dir.path() / "lacrosse.ico");
    const bool fifo = IsFifo(dir.path() / "varuz.ini");
    {
        HangGuard guard("the start");
        Start();
    }
    EXPECT_EQ(formMain->workFileName, "1.xml");
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    // Typing a name stores nothing there either.
    formMain->edXmlFile->setText("game.xml");
    EXPECT_EQ(IsFifo(dir.path() / "varuz.ini"), fifo);
    EXPECT_EQ(fs::is_symlink(dir.path() / "varuz.ini"), !fifo);
}

TEST_P(LauncherFaults, ALookupFileThatIsNoRegularFileIsRefusedWithItsReason)
{
    GetParam().make(dir.path() / "feed");
    Start();
    CapturedBoxes boxes;
    {
        HangGuard guard("the lookup file");
        View("@feed");
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes.boxes()[0].text, "Cannot open file feed (Not a regular file)");
    EXPECT_EQ(viewerRuns, 0);
    EXPECT_TRUE(formMain->isVisible());
}

TEST_P(LauncherFaults, AHelpFileThatIsNoRegularFileSaysSo)
{
    GetParam().make(dir.path() / "hviewer.rtf");
    Start();
    HangGuard guard("the help file");
    try {
        formMain->Viewer1Click();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot open file hviewer.rtf (Not a regular file)");
    }
    EXPECT_FALSE(formHelp->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LauncherFaults, ::testing::ValuesIn(kNotAFiles), NotAFileName);

// Only the first line counts, so only the file's start is read: a name
// without a line end may hold gigabytes.
TEST_F(Launcher, ALookupFileIsReadOnlyAsFarAsItsFirstLineCanReach)
{
    dir.Write("game.xml", ReadFile(kSamples / "lcgame.xml"));
    dir.Write("feed.txt", "game.xml\n" + std::string(32 * 1024 * 1024, 'x'));
    Start();
    const iocount::Bytes before = iocount::Now();
    View("@feed.txt");
    const iocount::Bytes after = iocount::Now();
    EXPECT_EQ(viewerRuns, 1);
    EXPECT_EQ(formMain->gameXml, "game.xml");
    if (!before.known) GTEST_SKIP() << "this system counts no bytes read";
    EXPECT_LT(after.read - before.read, 4u * 1024 * 1024);
}

// A server that sends its answer a byte at a time keeps the fetch alive
// for as long as it likes (each byte restarts the inactivity limit):
// closing the viewer ends the fetch, brings the launcher back and copies
// nothing of the half-fetched game.
TEST_F(Launcher, ClosingTheViewerEndsTheFetchInFlight)
{
    constexpr size_t kTrickled = 300;  // bytes the server would send, 100 ms apart
    testhttp::Server server;
    server.Set("/live.xml", testhttp::Trickle(100, kTrickled));
    closeWhen = [&] { return server.Sent("/live.xml") >= 2; };
    Start();
    View(server.Url("/live.xml"));
    EXPECT_EQ(viewerRuns, 1);
    EXPECT_TRUE(formMain->isVisible());
    EXPECT_FALSE(formViewer->isVisible());
    EXPECT_LT(server.Sent("/live.xml"), kTrickled);
    EXPECT_FALSE(fs::exists(dir.path() / FetchedFileName(FetchedFile::Game)));
    EXPECT_FALSE(formViewer->fetchBusy);
}

// ---- the viewer: the game, the alive file, a fetched copy ----

using ViewerFaults = ViewerWindowTest;

class GameFile : public ViewerFaults, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(GameFile, ThatIsNoRegularFileIsRefusedAndTheStatusLineSaysWhy)
{
    GetParam().make(start.path() / "today.xml");
    CapturedBoxes boxes;  // the first missing game of a run is told in a box
    HangGuard guard("the game file");
    ViewGame(viewer, "today.xml", [&] {
        EXPECT_EQ(Status(), "Could not load: today.xml (Not a regular file)");
        EXPECT_EQ(viewer->ui->lbVroster->count(), 0);
        Ticks(10);
        // The scorer's program writes the game: the next tick shows it.
        fs::remove(start.path() / "today.xml");
        start.Write("today.xml", ReadFile(kSamples / "lcgame.xml"));
        Ticks(1);
        EXPECT_GT(viewer->ui->lbVroster->count(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, GameFile, ::testing::ValuesIn(kNotAFiles), NotAFileName);

// The alive file's four lines, as a tick writes them.
bool HoldsAliveLines(const std::string& text)
{
    return text.size() > 8 && text.find("today.xml\r\n") != std::string::npos &&
        text.compare(text.size() - 2, 2, "\r\n") == 0;
}

class AliveFile : public ViewerFaults {
protected:
    void WriteAliveOnce(const fs::path& alive)
    {
        start.Write("today.xml", ReadFile(kSamples / "lcgame.xml"));
        formMain->aliveFile = QString::fromStdString(alive.string());
        HangGuard guard("the alive file");
        ViewGame(viewer, "today.xml", [&] { Ticks(1); });
    }
};

// What a name of the alive file may stand for, and what the file must be
// after a write: the kind of thing at the name is never changed.
TEST_F(AliveFile, NeverReplacesTheThingItNames)
{
    if (::geteuid() != 0) GTEST_SKIP() << "device nodes are made by root only";
    const fs::path folder = start.path() / "watch";
    fs::create_directories(folder);
    const fs::path alive = start.path() / "alive";
    const fs::path node = folder / "null";
    const dev_t nullDevice = ::makedev(1, 3);

    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> check;
    };
    const auto isNullNode = [&](const fs::path& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == nullDevice;
    };
    const Case cases[] = {
        {"a device node",
         [&] { ASSERT_EQ(::mknod(alive.c_str(), S_IFCHR | 0666, nullDevice), 0); },
         [&] { EXPECT_TRUE(isNullNode(alive)); }},
        {"a link to a device node",
         [&] {
             ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, nullDevice), 0);
             fs::create_symlink(node, alive);
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(alive));
             EXPECT_TRUE(isNullNode(node));
         }},
        {"a FIFO that nobody reads",
         [&] { ASSERT_EQ(::mkfifo(alive.c_str(), 0644), 0); },
         [&] { EXPECT_TRUE(IsFifo(alive)); }},
        {"a link to a file",
         [&] {
             std::ofstream(folder / "alive.txt") << "old\r\n";
             fs::create_symlink(folder / "alive.txt", alive);
         },
         [&] {
             EXPECT_TRUE(fs::is_symlink(alive));
             EXPECT_TRUE(HoldsAliveLines(ReadFile(folder / "alive.txt")));
         }},
        {"a link to a file yet to be made, relative",
         [&] { fs::create_symlink("watch/alive.txt", alive); },
         [&] {
             EXPECT_TRUE(fs::is_symlink(alive));
             EXPECT_TRUE(HoldsAliveLines(ReadFile(folder / "alive.txt")));
         }},
        {"a link into a folder that does not exist",
         [&] { fs::create_symlink(start.path() / "gone" / "alive.txt", alive); },
         [&] {
             EXPECT_TRUE(fs::is_symlink(alive));
             EXPECT_FALSE(fs::exists(start.path() / "gone"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::remove(alive);
        c.make();
        CapturedBoxes boxes;
        WriteAliveOnce(alive);
        c.check();
        EXPECT_TRUE(boxes.texts().isEmpty());
        // Nothing is left beside either name.
        for (const fs::path& where : {start.path(), folder})
            for (const auto& entry : fs::directory_iterator(where))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                    << entry.path();
    }
}

TEST_F(AliveFile, AFifoThatIsReadGetsTheLines)
{
    const fs::path alive = start.path() / "alive";
    ASSERT_EQ(::mkfifo(alive.c_str(), 0644), 0);
    const int reader = ::open(alive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    WriteAliveOnce(alive);
    char buffer[512];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(HoldsAliveLines(std::string(buffer, static_cast<size_t>(n))));
    EXPECT_TRUE(IsFifo(alive));
}

TEST_F(AliveFile, AFullDiskLeavesTheLastLinesAsTheyWere)
{
    SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const fs::path alive = disk.path() / "alive.txt";
    WriteAliveOnce(alive);
    const std::string last = ReadFile(alive);
    ASSERT_TRUE(HoldsAliveLines(last));
    disk.Fill();
    WriteAliveOnce(alive);
    EXPECT_EQ(ReadFile(alive), last);
    for (const auto& entry : fs::directory_iterator(disk.path()))
        EXPECT_TRUE(entry.path() == alive || entry.path().filename() == "filler") << entry.path();
}

// Runs the process as user 65534 (nobody) until the end of the scope:
// root takes every right back then.
class AsNobody {
public:
    AsNobody()
    {
        groups_.resize(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        groups_.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups_.size()), groups_.data()), 0)));
        const gid_t nobody = 65534;
        ok_ = ::setgroups(1, &nobody) == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsNobody()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0) std::abort();
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool ok() const { return ok_; }

private:
    std::vector<gid_t> groups_;
    bool ok_ = false;
};

// The alive file as the watching program made it: another user's, which
// every user may write, in a sticky folder such as /tmp or in one open to
// all. The viewer, run by a user of its own, updates it at every write and
// leaves it its owner's.
TEST_F(AliveFile, AnotherUsersFileIsUpdatedAndKeepsItsOwner)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file, and a second user to run the viewer as, need root";
    struct Case {
        const char* name;
        mode_t folder;
        uid_t owner;
    } cases[] = {
        {"sticky folder, another user's file", 01777, 1000},
        {"open folder, root's file", 0777, 0},
    };
    const fs::path folder = start.path() / "watch";
    const fs::path alive = folder / "alive.txt";
    start.Write("today.xml", ReadFile(kSamples / "lcgame.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        std::ofstream(alive) << "stale";
        ASSERT_EQ(::chown(alive.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(alive.c_str(), 0666), 0);
        formMain->aliveFile = QString::fromStdString(alive.string());
        int updated = 0;
        ViewGame(viewer, "today.xml", [&] {
            AsNobody nobody;
            ASSERT_TRUE(nobody.ok());
            for (int i = 0; i < 3; ++i) {
                std::ofstream(alive) << "stale";
                Ticks(6);  // one write
                updated += HoldsAliveLines(ReadFile(alive));
            }
        });
        EXPECT_EQ(updated, 3);
        struct stat st {};
        ASSERT_EQ(::stat(alive.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(fs::directory_iterator(folder)->path(), alive);
    }
}

// The alive file in a folder of many files: the window reads the folder's
// entries once a run, for the leftovers of killed saves, and not at each
// write, every 6 ticks.
TEST_F(AliveFile, AFolderOfManyFilesIsListedOnlyOnce)
{
    const fs::path folder = start.path() / "many";
    fs::create_directories(folder);
    for (int i = 0; i < 20'000; ++i) {
        const int fd = ::open((folder / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    FolderReads reads(folder.string());
    ASSERT_TRUE(reads.watching());
    const fs::path alive = folder / "alive.txt";
    start.Write("today.xml", ReadFile(kSamples / "lcgame.xml"));
    formMain->aliveFile = QString::fromStdString(alive.string());
    int writes = 0, listed = 0;
    ViewGame(viewer, "today.xml", [&] {
        Ticks(1);
        EXPECT_TRUE(HoldsAliveLines(ReadFile(alive)));
        reads.Listed();
        for (int i = 0; i < 10; ++i) {
            std::ofstream(alive) << "stale";
            Ticks(6);
            writes += HoldsAliveLines(ReadFile(alive));
            listed += reads.Listed();
        }
    });
    EXPECT_EQ(writes, 10);
    EXPECT_EQ(listed, 0);
}

// A good answer that cannot be copied to its local name leaves the game
// that was there whole, and the status line gives the system's reason.
TEST_F(ViewerFaults, AFetchedGameThatFindsNoRoomKeepsTheOldOneAndSaysWhy)
{
    SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string game = ReadFile(kSamples / "lcgame.xml");
    testhttp::Server server;
    server.Set("/game.xml", testhttp::Ok(game));
    const QString url = server.Url("/game.xml");
    ViewGame(viewer, url, [&] {
        Ticks(2);  // fetched, then loaded
        ASSERT_GT(viewer->ui->lbVroster->count(), 0);
        // The local name now leads onto a disk with no room left.
        const fs::path local = start.path() / FetchedFileName(FetchedFile::Game);
        const fs::path held = disk.path() / "game.xml";
        fs::copy_file(local, held);
        fs::remove(local);
        fs::create_symlink(held, local);
        disk.Fill();
        Ticks(16);
        EXPECT_EQ(Status(), "Could not load: " + url + " (" + QString::fromLocal8Bit(std::strerror(ENOSPC)) + ")");
        EXPECT_EQ(ReadFile(held), game);
        EXPECT_TRUE(fs::is_symlink(local));
        EXPECT_GT(viewer->ui->lbVroster->count(), 0);
    });
}

}  // namespace
