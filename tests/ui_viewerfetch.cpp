// The viewer's http fetch against a scripted server: the files it leaves,
// fetchOk, both status lines, the failure message, the busy flag and cursor,
// a fetch requested while another one waits, and two programs fetching in
// one folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/runpaths.h"
#include "game/textfile.h"
#include "platform/application.h"
#include "platform/fileio.h"
#include "platform/statusline.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "support/httpserver.h"
#include "support/readfile.h"
#include "support/startdir.h"
#include "support/viewertest.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

namespace {

class ViewerFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!formMain) formMain = new TformMain(QStringList{"fenwold"});
        // As the launcher sets it for a run given the work number 7.
        runPaths.workFileName = "7.xml";
        viewer = new TformViewer;
        formViewer = viewer;
        ConnectViewer(viewer);
        // The ticks are driven by the tests that need them.
        viewer->timerMonitor.stop();
        formMain->lblInfo->setText("launcher");
        viewer->ui->lblInfo->setText("viewer");
    }
    void TearDown() override
    {
        delete viewer;
        formViewer = nullptr;
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(dir.path() / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void ExpectStatusLines(const QString& text) const
    {
        EXPECT_EQ(viewer->ui->lblInfo->text(), text);
        EXPECT_EQ(formMain->lblInfo->text(), text);
    }
    // A fetch as the launcher makes it, keeping the outcome.
    void Fetch(const QString& url, const QString& target, bool report)
    {
        fetchOk = viewer->FetchUrl(url, target, report);
    }
    // The flag, the cursor and the state every fetch must give back.
    void ExpectIdle() const
    {
        EXPECT_FALSE(viewer->fetchBusy);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    TempStartDir dir;
    testhttp::Server server;
    TformViewer* viewer = nullptr;
    bool fetchOk = false;
};

TEST_F(ViewerFetch, SuccessCopiesTheBodyToEachTarget)
{
    server.Set("/game.xml", testhttp::Ok("<lcgame>game</lcgame>"));
    server.Set("/seas.xml", testhttp::Ok("<lcseas>season</lcseas>"));
    server.Set("/old/car.xml", testhttp::Redirect(301, "/car.xml"));
    server.Set("/car.xml", testhttp::Ok("<lccareer>career</lccareer>"));
    server.Set("/moved/seas.xml", testhttp::Redirect(302, "/seas.xml"));
    dir.Write("7.game.xml", "an older game that is longer than the new one");

    struct Case {
        std::string path;
        QString target;
        bool report;
        std::string body;
    } cases[] = {
        {"/game.xml", "7.game.xml", false, "<lcgame>game</lcgame>"},
        {"/seas.xml", "7.seas.xml", true, "<lcseas>season</lcseas>"},
        {"/old/car.xml", "7.car.xml", true, "<lccareer>career</lccareer>"},
        {"/moved/seas.xml", "7.seas.xml", true, "<lcseas>season</lcseas>"},
    };
    CapturedBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fetchOk = false;
        Fetch(server.Url(c.path), c.target, c.report);
        EXPECT_TRUE(fetchOk);
        EXPECT_EQ(Read("7.body.htm"), c.body);
        EXPECT_EQ(Read(c.target.toStdString()), c.body);
        ExpectStatusLines(c.target);
        EXPECT_EQ(viewer->fetchTarget, c.target);
        ExpectIdle();
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ViewerFetch, ErrorAnswerLeavesTheTargetAndReportsOnlyWhenAsked)
{
    server.Set("/seas.xml", testhttp::Status(404, "<html>no season here</html>"));
    server.Set("/game.xml", testhttp::Status(500, "<html>server fault</html>"));
    dir.Write("7.seas.xml", "earlier season");
    dir.Write("7.game.xml", "earlier game");

    CapturedBoxes boxes;
    fetchOk = true;
    const QString seasUrl = server.Url("/seas.xml");
    Fetch(seasUrl, "7.seas.xml", true);
    EXPECT_FALSE(fetchOk);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Message);
    EXPECT_EQ(boxes.boxes()[0].text, "Could not load: " + seasUrl);
    EXPECT_EQ(Read("7.seas.xml"), "earlier season");
    EXPECT_EQ(Read("7.body.htm"), "<html>no season here</html>");
    ExpectStatusLines("7.seas.xml");
    ExpectIdle();

    boxes.clear();
    fetchOk = true;
    Fetch(server.Url("/game.xml"), "7.game.xml", false);
    EXPECT_FALSE(fetchOk);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(Read("7.game.xml"), "earlier game");
    EXPECT_EQ(Read("7.body.htm"), "<html>server fault</html>");
    ExpectStatusLines("7.game.xml");
    ExpectIdle();
}

TEST_F(ViewerFetch, TransportErrorsAreThrownAndTheNextFetchStillWorks)
{
    server.Set("/cut.xml", testhttp::CutShort("<lcseas>"));
    // No length: only an orderly close would end this body.
    server.Set("/reset.xml", testhttp::Raw("HTTP/1.1 200 OK\r\n\r\n<lcseas>" + std::string(100000, ' '),
                                           testhttp::Reply::Ending::Reset));
    server.Set("/game.xml", testhttp::Ok("<lcgame/>"));
    const QString refused =
        QString("http://127.0.0.1:%1/seas.xml").arg(testhttp::Server::RefusedPort());
    struct Case {
        QString url;
        std::string message;  // the start of the error
    } cases[] = {
        {"https://127.0.0.1/seas.xml", "HTTP Secure Socket is not supported"},
        {"", "Empty URL"},
        {refused, "Connection refused"},
        {server.Url("/cut.xml"), "Connection closed before the whole response arrived"},
        {server.Url("/reset.xml"), "Connection closed before the whole response arrived"},
    };
    CapturedBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        dir.Write("7.seas.xml", "earlier season");
        try {
            viewer->FetchUrl(c.url, "7.seas.xml", true);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
        EXPECT_EQ(Read("7.seas.xml"), "earlier season");
        // The status lines keep the URL: the fetch never got to its target.
        ExpectStatusLines(c.url);
        ExpectIdle();

        Fetch(server.Url("/game.xml"), "7.game.xml", false);
        EXPECT_TRUE(fetchOk);
    }
    // Neither handler ran, so no "Could not load: " either.
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// A server that never stops sending, or announces more than any game file
// holds: the fetch gives up at the limit, as at any transport failure, and
// leaves no file of it behind.
TEST_F(ViewerFetch, ABodyLargerThanAnyGameIsRefusedAndRemoved)
{
    const size_t flood = 4 * InputFileMaxBytes;
    server.Set("/endless.xml", testhttp::Flood(flood));
    server.Set("/huge.xml", testhttp::Flood(flood, 100ull << 30));
    server.Set("/game.xml", testhttp::Ok("<lcgame/>"));
    CapturedBoxes boxes;
    for (const std::string path : {"/endless.xml", "/huge.xml"}) {
        SCOPED_TRACE(path);
        const QString url = server.Url(path);
        dir.Write("7.seas.xml", "earlier season");
        try {
            viewer->FetchUrl(url, "7.seas.xml", true);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Response larger than 64 MB: " + url.toStdString());
        }
        EXPECT_FALSE(dir.Exists("7.body.htm"));
        EXPECT_EQ(Read("7.seas.xml"), "earlier season");
        EXPECT_LT(server.Sent(path), flood / 2);
        ExpectStatusLines(url);
        ExpectIdle();

        Fetch(server.Url("/game.xml"), "7.game.xml", false);
        EXPECT_TRUE(fetchOk);
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ViewerFetch, BusyStateHoldsForTheWholeWait)
{
    server.Set("/slow.xml", testhttp::Held(testhttp::Ok("<lcgame/>")));
    const QString url = server.Url("/slow.xml");
    bool busy = false;
    Qt::CursorShape shape = Qt::ArrowCursor;
    QString viewerLine, launcherLine;
    QTimer::singleShot(100, [&] {
        busy = viewer->fetchBusy;
        if (QApplication::overrideCursor()) shape = QApplication::overrideCursor()->shape();
        viewerLine = viewer->ui->lblInfo->text();
        launcherLine = formMain->lblInfo->text();
        server.Release("/slow.xml");
    });
    Fetch(url, "7.game.xml", false);
    EXPECT_TRUE(busy);
    EXPECT_EQ(shape, Qt::BusyCursor);
    EXPECT_EQ(viewerLine, url);
    EXPECT_EQ(launcherLine, url);
    EXPECT_TRUE(fetchOk);
    ExpectIdle();
}

// An http game viewed earlier in the run is due for its periodic fetch while
// the launcher's season fetch waits: the tick's request is refused without
// touching the season fetch, which still reports its failure.
TEST_F(ViewerFetch, AFetchRequestedByATickDuringAFetchIsRefused)
{
    server.Set("/seas.xml", testhttp::Held(testhttp::Status(404, "no season")));
    server.Set("/game.xml", testhttp::Ok("<lcgame/>"));
    viewer->gameUrl = server.Url("/game.xml");
    viewer->gameFile = "7.game.xml";
    viewer->fetchTicks = viewer->fetchPeriod;
    viewer->timerMonitor.setInterval(50);
    viewer->timerMonitor.start();
    // The season's answer comes once a tick has come and gone.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (viewer->fetchTicks < viewer->fetchPeriod) server.Release("/seas.xml");
    });
    look.start();
    CapturedBoxes boxes;
    const QString seasUrl = server.Url("/seas.xml");
    fetchOk = true;
    Fetch(seasUrl, "7.seas.xml", true);
    viewer->timerMonitor.stop();

    EXPECT_EQ(server.Hits("/game.xml"), 0);
    EXPECT_FALSE(dir.Exists("7.game.xml"));
    // The tick went on as after any fetch.
    EXPECT_LT(viewer->fetchTicks, viewer->fetchPeriod);
    EXPECT_EQ(viewer->fetchTarget, "7.seas.xml");
    EXPECT_EQ(boxes.texts(), QStringList{"Could not load: " + seasUrl});
    EXPECT_FALSE(fetchOk);
    ExpectStatusLines("7.seas.xml");
    ExpectIdle();
}

TEST_F(ViewerFetch, ANestedRequestDoesNotChangeTheRunningFetch)
{
    server.Set("/seas.xml", testhttp::Held(testhttp::Ok("<lcseas/>")));
    server.Set("/car.xml", testhttp::Ok("<career/>"));
    bool nestedOk = true;
    QTimer::singleShot(50, [&] {
        fetchOk = true;
        Fetch(server.Url("/car.xml"), "7.car.xml", false);
        nestedOk = fetchOk;
        server.Release("/seas.xml");
    });
    Fetch(server.Url("/seas.xml"), "7.seas.xml", true);
    EXPECT_FALSE(nestedOk);
    EXPECT_EQ(server.Hits("/car.xml"), 0);
    EXPECT_FALSE(dir.Exists("7.car.xml"));
    EXPECT_TRUE(fetchOk);
    EXPECT_EQ(Read("7.seas.xml"), "<lcseas/>");
    ExpectIdle();
}

TEST_F(ViewerFetch, ATargetThatCannotBeReplacedIsNoSuccess)
{
    // Both teams share the run's season copy: had the copy failed
    // silently, the other team's file would be loaded in its place.
    server.Set("/seas.xml", testhttp::Ok("<lcseas>home</lcseas>"));
    fs::create_directory(dir.path() / "7.seas.xml");
    Fetch(server.Url("/seas.xml"), "7.seas.xml", true);
    EXPECT_FALSE(fetchOk);
    EXPECT_EQ(Read("7.body.htm"), "<lcseas>home</lcseas>");
    ExpectIdle();
}

// ---- what stands in the way of the run's copy

using FetchedCopy = ViewerWindowTest;

// A good answer whose copy cannot be made says why on the status line, the
// reason whole beside a URL of any length; a folder as the system words it
// everywhere else.
TEST_F(FetchedCopy, ThatCannotBeMadeIsNamedWholeOnTheStatusLine)
{
    testhttp::Server server;
    const std::string path = "/" + QString("season-folder/").repeated(12).toStdString() + "todays-game.xml";
    server.Set(path, testhttp::Ok(ReadFile(fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples" / "lcgame.xml")));
    const QString url = server.Url(path);
    const fs::path elsewhere = start.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        int error;
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, EISDIR},
        {"a link to a folder", [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p); }, EISDIR},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, kNotRegularFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path local = start.path() / FetchedFileName(FetchedFile::Game);
        ViewGame(viewer, url, [&] {
            c.make(local);
            Ticks(1);
            const QString reason = " (" + QString::fromLocal8Bit(FileErrorText(c.error)) + ")";
            EXPECT_EQ(Status(), "Could not load: " + url + reason);
            const QString shown = StatusLineShown(viewer->ui->lblInfo);
            EXPECT_TRUE(shown.startsWith("Could not load: ")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(reason)) << shown.toStdString();
            EXPECT_EQ(viewer->windowTitle(), "Game viewer");
        });
        std::error_code ec;
        fs::remove(local, ec);
    }
}

// ---- two programs started from one folder

// A run of the program itself, started from the current folder as a user
// starts it a second time from the same shortcut. It is killed at the end:
// only its files are looked at.
class Program {
public:
    explicit Program(const QString& game)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.setProgram(FENWOLD_BINARY_DIR "/fenwold");
        process_.setArguments({game});
        process_.setWorkingDirectory(QString::fromStdString(fs::current_path().string()));
        process_.start();
    }
    ~Program()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool Started() { return process_.waitForStarted(); }
    bool Running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// The alive file as a FIFO that the test reads: every tick that writes it
// leaves one record, whose third line names the game of the program that
// wrote it. A record is one write of far less than a pipe's atomic size, so
// records of two programs never mix.
class AliveRecords {
public:
    explicit AliveRecords(const fs::path& path)
    {
        if (::mkfifo(path.c_str(), 0600) == 0) fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~AliveRecords()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open() const { return fd_ >= 0; }
    // The games named by the records written since the last call.
    std::vector<std::string> Games()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) pending_.append(buffer, static_cast<size_t>(n));
        std::vector<std::string> games;
        for (;;) {
            std::vector<std::string> lines;
            size_t at = 0;
            for (size_t end; lines.size() < 4 && (end = pending_.find("\r\n", at)) != std::string::npos; at = end + 2)
                lines.push_back(pending_.substr(at, end - at));
            if (lines.size() < 4) break;
            games.push_back(lines[2]);
            pending_.erase(0, at);
        }
        return games;
    }

private:
    int fd_ = -1;
    std::string pending_;
};

// The work copies in the folder ("1.xml"), each the game its run loaded last.
std::map<std::string, std::string> WorkCopies(const fs::path& folder)
{
    static const std::regex workFile("[0-9]+\\.xml");
    std::map<std::string, std::string> copies;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, workFile)) copies[name] = ReadFile(entry.path());
    }
    return copies;
}

// The same game under another visiting team, and longer, so that a copy of
// one is never taken for the other.
std::string OtherGame(std::string game)
{
    const std::string from = "Harrowgate Hawks";
    for (size_t at; (at = game.find(from)) != std::string::npos;) game.replace(at, from.size(), "Bramblecote Badgers");
    return game;
}

// Two programs started from one folder follow two http games: each shows
// its own game, also after the other has fetched, and neither writes,
// replaces or deletes a file of the other.
TEST_F(ViewerFetch, TwoProgramsInOneFolderEachShowTheirOwnGame)
{
    ASSERT_TRUE(fs::exists(FENWOLD_BINARY_DIR "/fenwold")) << "the program is built beside the tests";
    const std::string gameA = ReadFile(fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples" / "lcgame.xml");
    const std::string gameB = OtherGame(gameA);
    ASSERT_NE(gameA.size(), gameB.size());
    server.Set("/a.xml", testhttp::Ok(gameA));
    server.Set("/b.xml", testhttp::Ok(gameB));
    const std::string urlA = server.Url("/a.xml").toStdString();
    const std::string urlB = server.Url("/b.xml").toStdString();
    AliveRecords alive(dir.path() / "alive");
    ASSERT_TRUE(alive.Open());
    dir.Write("varuz.ini", "[XML]\nAlive=" + (dir.path() / "alive").string() + "\n");

    // The work copy other than `other` that holds a game, or an empty name.
    const auto copyOf = [&](const std::string& game, const std::string& other = {}) {
        for (const auto& [name, text] : WorkCopies(dir.path()))
            if (text == game && name != other) return name;
        return std::string();
    };
    Program a(QString::fromStdString(urlA));
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !copyOf(gameA).empty(); }, 60000)) << "the first program shows its game";
    const std::string workA = copyOf(gameA);
    Program b(QString::fromStdString(urlB));
    ASSERT_TRUE(b.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !copyOf(gameB, workA).empty(); }, 60000))
        << "the second program shows its game";
    const std::string workB = copyOf(gameB, workA);

    // The second program has fetched and loaded its game. The first one
    // ticks on: two of its ticks that began after that (a tick writes the
    // alive file after its test for a changed game) would have loaded a
    // game fetched into a file of its own.
    alive.Games();
    int ticksA = 0, ticksB = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const std::string& game : alive.Games()) {
            ticksA += game == urlA;
            ticksB += game == urlB;
        }
        return ticksA >= 2 && ticksB >= 2;
    }, 60000)) << ticksA << " and " << ticksB << " ticks";
    EXPECT_TRUE(a.Running());
    EXPECT_TRUE(b.Running());

    // Whose game a file holds.
    const auto game = [&](const std::string& name) -> std::string {
        const std::string text = Read(name);
        return text == gameA ? "a" : text == gameB ? "b" : text.empty() ? "nothing" : "another text";
    };
    EXPECT_EQ(game(workA), "a") << "what the first program shows";
    EXPECT_EQ(game(workB), "b") << "what the second program shows";
    // Each run's files are its own: named after its work file, each holding
    // that run's game.
    const std::string stemA = workA.substr(0, workA.size() - 4);
    const std::string stemB = workB.substr(0, workB.size() - 4);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    const std::set<std::string> expected = {"varuz.ini", "varuz.ini.lock", "alive", workA, workB,
                                            stemA + ".body.htm", stemA + ".game.xml",
                                            stemB + ".body.htm", stemB + ".game.xml"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(game(stemA + ".game.xml"), "a");
    EXPECT_EQ(game(stemA + ".body.htm"), "a");
    EXPECT_EQ(game(stemB + ".game.xml"), "b");
    EXPECT_EQ(game(stemB + ".body.htm"), "b");
}

}  // namespace
