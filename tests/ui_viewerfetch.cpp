// The viewer's http fetch against a scripted server: the files it leaves,
// fetchOk, both status lines, the failure message, the busy flag and cursor,
// and a fetch requested while another one waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "game/textfile.h"
#include "platform/application.h"
#include "shell/fmmain.h"
#include "shell/startup.h"
#include "support/httpserver.h"
#include "support/startdir.h"
#include "ui_fmviewer.h"
#include "viewer/fmviewer.h"

namespace fs = std::filesystem;

namespace {

class ViewerFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!formMain) formMain = new TformMain(QStringList{"fenwold"});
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
    dir.Write("game.xml", "an older game that is longer than the new one");

    struct Case {
        std::string path;
        QString target;
        bool report;
        std::string body;
    } cases[] = {
        {"/game.xml", "game.xml", false, "<lcgame>game</lcgame>"},
        {"/seas.xml", "seas.xml", true, "<lcseas>season</lcseas>"},
        {"/old/car.xml", "car.xml", true, "<lccareer>career</lccareer>"},
        {"/moved/seas.xml", "seas.xml", true, "<lcseas>season</lcseas>"},
    };
    CapturedBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fetchOk = false;
        Fetch(server.Url(c.path), c.target, c.report);
        EXPECT_TRUE(fetchOk);
        EXPECT_EQ(Read("body.htm"), c.body);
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
    dir.Write("seas.xml", "earlier season");
    dir.Write("game.xml", "earlier game");

    CapturedBoxes boxes;
    fetchOk = true;
    const QString seasUrl = server.Url("/seas.xml");
    Fetch(seasUrl, "seas.xml", true);
    EXPECT_FALSE(fetchOk);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, BoxKind::Message);
    EXPECT_EQ(boxes.boxes()[0].text, "Could not load: " + seasUrl);
    EXPECT_EQ(Read("seas.xml"), "earlier season");
    EXPECT_EQ(Read("body.htm"), "<html>no season here</html>");
    ExpectStatusLines("seas.xml");
    ExpectIdle();

    boxes.clear();
    fetchOk = true;
    Fetch(server.Url("/game.xml"), "game.xml", false);
    EXPECT_FALSE(fetchOk);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(Read("game.xml"), "earlier game");
    EXPECT_EQ(Read("body.htm"), "<html>server fault</html>");
    ExpectStatusLines("game.xml");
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
        dir.Write("seas.xml", "earlier season");
        try {
            viewer->FetchUrl(c.url, "seas.xml", true);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
        EXPECT_EQ(Read("seas.xml"), "earlier season");
        // The status lines keep the URL: the fetch never got to its target.
        ExpectStatusLines(c.url);
        ExpectIdle();

        Fetch(server.Url("/game.xml"), "game.xml", false);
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
        dir.Write("seas.xml", "earlier season");
        try {
            viewer->FetchUrl(url, "seas.xml", true);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Response larger than 64 MB: " + url.toStdString());
        }
        EXPECT_FALSE(dir.Exists("body.htm"));
        EXPECT_EQ(Read("seas.xml"), "earlier season");
        EXPECT_LT(server.Sent(path), flood / 2);
        ExpectStatusLines(url);
        ExpectIdle();

        Fetch(server.Url("/game.xml"), "game.xml", false);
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
    Fetch(url, "game.xml", false);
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
    viewer->gameFile = "game.xml";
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
    Fetch(seasUrl, "seas.xml", true);
    viewer->timerMonitor.stop();

    EXPECT_EQ(server.Hits("/game.xml"), 0);
    EXPECT_FALSE(dir.Exists("game.xml"));
    // The tick went on as after any fetch.
    EXPECT_LT(viewer->fetchTicks, viewer->fetchPeriod);
    EXPECT_EQ(viewer->fetchTarget, "seas.xml");
    EXPECT_EQ(boxes.texts(), QStringList{"Could not load: " + seasUrl});
    EXPECT_FALSE(fetchOk);
    ExpectStatusLines("seas.xml");
    ExpectIdle();
}

TEST_F(ViewerFetch, ANestedRequestDoesNotChangeTheRunningFetch)
{
    server.Set("/seas.xml", testhttp::Held(testhttp::Ok("<lcseas/>")));
    server.Set("/car.xml", testhttp::Ok("<career/>"));
    bool nestedOk = true;
    QTimer::singleShot(50, [&] {
        fetchOk = true;
        Fetch(server.Url("/car.xml"), "car.xml", false);
        nestedOk = fetchOk;
        server.Release("/seas.xml");
    });
    Fetch(server.Url("/seas.xml"), "seas.xml", true);
    EXPECT_FALSE(nestedOk);
    EXPECT_EQ(server.Hits("/car.xml"), 0);
    EXPECT_FALSE(dir.Exists("car.xml"));
    EXPECT_TRUE(fetchOk);
    EXPECT_EQ(Read("seas.xml"), "<lcseas/>");
    ExpectIdle();
}

TEST_F(ViewerFetch, ATargetThatCannotBeReplacedIsNoSuccess)
{
    // Both teams share "seas.xml": had the copy failed silently, the other
    // team's file would be loaded in its place.
    server.Set("/seas.xml", testhttp::Ok("<lcseas>home</lcseas>"));
    fs::create_directory(dir.path() / "seas.xml");
    Fetch(server.Url("/seas.xml"), "seas.xml", true);
    EXPECT_FALSE(fetchOk);
    EXPECT_EQ(Read("body.htm"), "<lcseas>home</lcseas>");
    ExpectIdle();
}

}  // namespace
