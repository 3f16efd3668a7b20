// The viewer beside a scorer who keeps rewriting the game: a writer thread
// rewrites the largest game many times a second, the score going up by one
// each version, while the real viewer ticks. Whatever the timing, the viewer
// must never show a game that was not written completely (the version shows
// in the caption, on the scoreboard and in the last play; all three must
// agree and name a version that was written whole), the score it shows must
// never go down, and soon after the writer stops it must show the last
// version. The same for a game served over http and changed between fetches,
// some of its versions first served cut short.
//
// Short by default (a few seconds each, in `make test`);
// FENWOLD_SOAK_SECONDS=<n> makes each run n seconds (`make soak`).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/largegame.h"
#include "platform/application.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "support/heapcount.h"
#include "support/httpserver.h"
#include "support/startdir.h"
#include "support/viewgame.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The heap is counted with the allocator's caches off.
const bool restarted = heapcount::RestartWithoutMallocCaches();

int RunSeconds()
{
    const char* soak = std::getenv("FENWOLD_SOAK_SECONDS");
    const int seconds = soak ? std::atoi(soak) : 0;
    return seconds > 0 ? seconds : 3;
}

// The version a text names after `marker`, or -1.
int VersionAfter(const QString& text, const QString& marker)
{
    const int at = text.lastIndexOf(marker);
    if (at < 0) return -1;
    int v = 0, digits = 0;
    for (int i = at + marker.size(); i < text.size() && text[i].isDigit(); ++i, ++digits)
        v = v * 10 + text[i].digitValue();
    return digits ? v : -1;
}

// What the viewer shows after each tick, judged against what was written.
class Watcher {
public:
    explicit Watcher(TformViewer* viewer) : viewer_(viewer) {}

    // Versions at or below this one were written whole (or are being
    // finished: their last piece, which holds the end tag, is going out).
    std::atomic<int> whole{0};

    void Look()
    {
        ++ticks;
        const QString title = viewer_->windowTitle();
        if (title == "Game viewer") return;  // nothing loaded yet
        const int fromTitle = VersionAfter(title, "version ");
        const int fromBoard = viewer_->ui->lblBoardVscore->text().toInt();
        const int fromPlay = VersionAfter(viewer_->ui->lblBoardLastPlay->text(), "version ");
        if (fromTitle != fromBoard || fromTitle != fromPlay) {
            Fail("a mixed game: caption " + std::to_string(fromTitle) + ", score " + std::to_string(fromBoard) +
                 ", last play " + std::to_string(fromPlay));
            return;
        }
        if (fromTitle < 1 || fromTitle > whole) Fail("version " + std::to_string(fromTitle) + " was never written whole");
        if (fromTitle < shown) Fail("the score went down from " + std::to_string(shown) + " to " + std::to_string(fromTitle));
        if (fromTitle != shown) ++changes;
        shown = fromTitle;
        if (ticks % 64 == 0) heapHighest = std::max(heapHighest, heapcount::InUse());
    }

    void Fail(const std::string& what)
    {
        if (failures.size() < 20) failures.push_back("tick " + std::to_string(ticks) + ": " + what);
    }

    int ticks = 0;
    int shown = 0;  // the version on screen
    int changes = 0;  // how often a newer version came on screen
    size_t heapHighest = 0;
    std::vector<std::string> failures;

private:
    TformViewer* viewer_;
};

// The writer goes on for the run's time, and on a busy machine longer,
// until the viewer has followed it a few versions (at most a minute more).
constexpr int kChangesSeen = 5;
bool RunOn(Clock::time_point end, const Watcher& watcher)
{
    const auto now = Clock::now();
    return now < end || (watcher.changes < kChangesSeen && now < end + 60s);
}

class TortureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateWindows({"fenwold"});
        formMain->aliveFile.clear();
        viewer = formViewer;
        viewer->timerMonitor.stop();
    }

    void TearDown() override { DestroyWindows(); }

    void View(const QString& name, const std::function<void()>& body) { ViewGame(viewer, name, body); }

    void Report(const Watcher& watcher, int written, size_t heapEarly)
    {
        for (const std::string& f : watcher.failures) ADD_FAILURE() << f;
        std::printf("%d versions written, %d ticks, %d newer versions shown, last shown %d; "
                    "heap in use at most %zu in the first quarter, at most %zu after it\n",
                    written, watcher.ticks, watcher.changes, watcher.shown, heapEarly, watcher.heapHighest);
        // More than a handful of versions reached the screen: the test saw
        // the viewer follow, not merely stand still.
        EXPECT_GE(watcher.changes, kChangesSeen);
        // What the heap holds rises and falls with what the last load read
        // (a cut file fills only part of the play lists), but its highest
        // point is reached early and never passed by more than a little room
        // for Qt's caches. A few seconds say nothing about that; a long run
        // does.
        if (RunSeconds() >= 60) {
            EXPECT_LE(watcher.heapHighest, heapEarly + 1024 * 1024);
        }
    }

    TempStartDir start;
    TformViewer* viewer = nullptr;
};

// Rewrites the file in place as a scorer's program does: truncate, then the
// text in a few pieces with short pauses between them.
void WriteInPlace(const std::string& path, const std::string& text, Watcher& watcher, int version, std::mt19937& rng)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const size_t pieces = 4;
    const size_t step = text.size() / pieces + 1;
    for (size_t at = 0; at < text.size(); at += step) {
        const size_t n = std::min(step, text.size() - at);
        if (at + n == text.size()) watcher.whole = version;
        ASSERT_EQ(::write(fd, text.data() + at, n), static_cast<ssize_t>(n));
        if (at + n < text.size()) std::this_thread::sleep_for(std::chrono::microseconds(1000 + rng() % 2000));
    }
    ::close(fd);
}

TEST_F(TortureTest, LocalGameRewrittenInPlaceWhileTheTimerTicks)
{
    const std::string path = (start.path() / "game.xml").string();
    start.Write("game.xml", largegame::Make(1));
    Watcher watcher(viewer);
    watcher.whole = 1;
    std::atomic<bool> stop{false}, done{false};
    std::atomic<int> written{1};
    size_t heapEarly = 0;
    bool quarterPast = false;

    View("game.xml", [&] {
        // The real timer, only faster than the viewer's second; the watcher
        // looks after each tick (queued behind the viewer's own slot).
        QObject::connect(
            &viewer->timerMonitor, &QTimer::timeout, viewer, [&] { watcher.Look(); },
            Qt::QueuedConnection);
        viewer->timerMonitor.setInterval(15);
        viewer->timerMonitor.start();

        std::thread writer([&] {
            std::mt19937 rng(20261205);
            for (int v = 2; !stop; ++v) {
                WriteInPlace(path, largegame::Make(v), watcher, v, rng);
                written = v;
                std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 20));
            }
            done = true;
        });
        const auto end = Clock::now() + std::chrono::seconds(RunSeconds());
        const auto early = Clock::now() + std::chrono::seconds(RunSeconds()) / 4;
        while (RunOn(end, watcher)) {
            QTest::qWait(50);
            if (!quarterPast && Clock::now() > early) {
                quarterPast = true;
                heapEarly = std::exchange(watcher.heapHighest, 0);
            }
        }
        stop = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
        writer.join();

        // Within two ticks of the writer's end, the last version is shown.
        const int ticksAtStop = watcher.ticks;
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.ticks >= ticksAtStop + 2; }, 30000));
        EXPECT_EQ(watcher.shown, written.load()) << "two ticks after the writer stopped";
        viewer->timerMonitor.stop();
    });
    Report(watcher, written, heapEarly);
}

TEST_F(TortureTest, HttpGameChangedBetweenFetches)
{
    // The test server takes a bounded number of connections; a long run
    // moves on to a fresh one now and then, as if the scorer's server were
    // restarted on another port.
    std::mutex serverMutex;
    auto server = std::make_unique<testhttp::Server>(3600);
    std::string current = largegame::Make(1);
    server->Set("/game.xml", testhttp::Ok(current));

    CapturedBoxes boxes;
    Watcher watcher(viewer);
    watcher.whole = 1;
    std::atomic<bool> stop{false}, done{false};
    std::atomic<int> written{1};
    size_t heapEarly = 0;
    bool quarterPast = false;

    View(server->Url("/game.xml"), [&] {
        std::thread writer([&] {
            std::mt19937 rng(1205);
            for (int v = 2; !stop; ++v) {
                std::string text = largegame::Make(v);
                if (rng() % 4 == 0) {
                    // Half a game, promised whole: a fetch of it fails.
                    std::lock_guard lock(serverMutex);
                    server->Set("/game.xml", testhttp::CutShort(text.substr(0, text.size() / 2)));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 30));
                {
                    std::lock_guard lock(serverMutex);
                    watcher.whole = v;
                    server->Set("/game.xml", testhttp::Ok(text));
                    current = std::move(text);
                }
                written = v;
                std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 30));
            }
            done = true;
        });

        // Driven ticks inside the event loop, as fast as they come: every
        // sixteenth one fetches, and waits for the answer in a nested loop.
        auto tick = [&] {
            viewer->timerMonitorTimer();
            watcher.Look();
            QCoreApplication::processEvents();
            // By the server's own count of connections, which every fetch
            // takes anew.
            if (server->Accepted() >= testhttp::Server::kMaxConnections - 20) {
                std::lock_guard lock(serverMutex);
                auto fresh = std::make_unique<testhttp::Server>(3600);
                fresh->Set("/game.xml", testhttp::Ok(current));
                viewer->gameUrl = fresh->Url("/game.xml");
                server = std::move(fresh);
            }
        };
        const auto end = Clock::now() + std::chrono::seconds(RunSeconds());
        const auto early = Clock::now() + std::chrono::seconds(RunSeconds()) / 4;
        while (RunOn(end, watcher)) {
            tick();
            if (!quarterPast && Clock::now() > early) {
                quarterPast = true;
                heapEarly = std::exchange(watcher.heapHighest, 0);
            }
        }
        stop = true;
        while (!done) {
            std::this_thread::sleep_for(5ms);
        }
        writer.join();

        // The next fetch brings the last version, and the tick after it
        // shows it: at most sixteen ticks and two more.
        for (int i = 0; i < 18 && watcher.shown != written; ++i) tick();
        EXPECT_EQ(watcher.shown, written.load()) << "eighteen ticks after the writer stopped";
    });
    Report(watcher, written, heapEarly);
    // Fetch failures go to the status line; nothing may raise a box.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
}

}  // namespace
