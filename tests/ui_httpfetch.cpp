#include "platform/httpfetch.h"
#include "support/httpserver.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class HttpFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
            ("fenwold-httpfetch-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        body_ = QString::fromStdString((dir_ / "body.htm").string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Body() const
    {
        std::ifstream in(body_.toStdString(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteBody(const std::string& text) const
    {
        std::ofstream(body_.toStdString(), std::ios::binary) << text;
    }

    fs::path dir_;
    QString body_;
    testhttp::Server server_;
};

TEST_F(HttpFetch, AnswersAndRedirectsLeaveTheFinalBodyInTheFile)
{
    server_.Set("/ok.xml", testhttp::Ok("<lcgame>ok</lcgame>"));
    server_.Set("/missing.xml", testhttp::Status(404, "<html>no such game</html>"));
    server_.Set("/broken.xml", testhttp::Status(500, "<html>server fault</html>"));
    server_.Set("/empty.xml", testhttp::Ok(""));
    server_.Set("/final.xml", testhttp::Ok("<lcgame>final</lcgame>"));
    server_.Set("/dir/final.xml", testhttp::Ok("<lcgame>in dir</lcgame>"));
    for (int code : {301, 302, 303, 307, 308})
        server_.Set("/r" + std::to_string(code), testhttp::Redirect(code, "/final.xml"));
    server_.Set("/chain", testhttp::Redirect(301, "/r302"));
    server_.Set("/absolute", testhttp::Redirect(302, server_.Url("/final.xml").toStdString()));
    server_.Set("/dir/relative", testhttp::Redirect(302, "final.xml"));
    server_.Set("/nowhere", testhttp::Redirect(302, ""));

    struct Case {
        std::string path;
        int status;
        std::string body;
    } cases[] = {
        {"/ok.xml", 200, "<lcgame>ok</lcgame>"},
        {"/missing.xml", 404, "<html>no such game</html>"},
        {"/broken.xml", 500, "<html>server fault</html>"},
        {"/empty.xml", 200, ""},
        {"/unscripted", 404, "Not found"},
        {"/r301", 200, "<lcgame>final</lcgame>"},
        {"/r302", 200, "<lcgame>final</lcgame>"},
        {"/r303", 200, "<lcgame>final</lcgame>"},
        {"/r307", 200, "<lcgame>final</lcgame>"},
        {"/r308", 200, "<lcgame>final</lcgame>"},
        {"/chain", 200, "<lcgame>final</lcgame>"},
        {"/absolute", 200, "<lcgame>final</lcgame>"},
        {"/dir/relative", 200, "<lcgame>in dir</lcgame>"},
        // A redirect status without a place to go is an answer like any other.
        {"/nowhere", 302, "Moved to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Stale content from an earlier fetch must never survive.
        WriteBody("stale content that is longer than any of the answers above");
        const httpfetch::Result r = httpfetch::Get(server_.Url(c.path), body_);
        EXPECT_TRUE(r.transportOk()) << r.error.toStdString();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(Body(), c.body);
    }
    EXPECT_EQ(server_.Hits("/final.xml"), 7);
}

TEST_F(HttpFetch, TransportFailuresCarryAMessageAndNoStatus)
{
    server_.Set("/loop", testhttp::Redirect(302, "/loop"));
    server_.Set("/secure", testhttp::Redirect(301, "https://127.0.0.1/x.xml"));
    server_.Set("/ftp", testhttp::Redirect(301, "ftp://127.0.0.1/x.xml"));
    const QString refused = QString("http://127.0.0.1:%1/game.xml").arg(testhttp::Server::RefusedPort());

    struct Case {
        QString url;
        std::string message;  // the start of the error
    } cases[] = {
        {"", "Empty URL"},
        {"https://127.0.0.1/game.xml", "HTTP Secure Socket is not supported"},
        {server_.Url("/secure").replace("http:", "https:"), "HTTP Secure Socket is not supported"},
        {"HTTPS://127.0.0.1/game.xml", "HTTP Secure Socket is not supported"},
        {"ftp://127.0.0.1/game.xml", "Not an http URL"},
        {refused, "Connection refused"},
        {server_.Url("/loop"), "Too many redirects"},
        {server_.Url("/secure"), "HTTP Secure Socket is not supported"},
        {server_.Url("/ftp"), "Redirected to an unsupported location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const httpfetch::Result r = httpfetch::Get(c.url, body_);
        EXPECT_FALSE(r.transportOk());
        EXPECT_EQ(r.error.toStdString().substr(0, c.message.size()), c.message) << r.error.toStdString();
    }
    EXPECT_EQ(httpfetch::Get("https://x", body_).error, "HTTP Secure Socket is not supported");
    // The loop was given up after the limit, not run for ever.
    EXPECT_EQ(server_.Hits("/loop"), httpfetch::kMaxRedirects + 1);
}

TEST_F(HttpFetch, NothingIsWrittenWhenNoResponseArrives)
{
    WriteBody("earlier body");
    const QString refused = QString("http://127.0.0.1:%1/game.xml").arg(testhttp::Server::RefusedPort());
    for (const QString& url : {QString(), QString("https://127.0.0.1/a.xml"), refused}) {
        httpfetch::Get(url, body_);
        EXPECT_EQ(Body(), "earlier body") << url.toStdString();
    }
}

TEST_F(HttpFetch, StallEndsAfterTheInactivityLimit)
{
    server_.Set("/stall", testhttp::Stall());
    WriteBody("earlier body");
    QElapsedTimer clock;
    clock.start();
    const httpfetch::Result r = httpfetch::Get(server_.Url("/stall"), body_, 400);
    // Not given up before the limit; how much later depends on the machine.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.startsWith("Timed out after 0.4 seconds")) << r.error.toStdString();
    EXPECT_EQ(Body(), "earlier body");
    EXPECT_EQ(server_.Hits("/stall"), 1);
}

TEST_F(HttpFetch, ASlowAnswerWithinTheLimitIsNoTimeOut)
{
    server_.Set("/slow", testhttp::Delayed(testhttp::Ok("late but whole"), 300));
    const httpfetch::Result r = httpfetch::Get(server_.Url("/slow"), body_, 20000);
    EXPECT_TRUE(r.transportOk()) << r.error.toStdString();
    EXPECT_EQ(Body(), "late but whole");
}

TEST_F(HttpFetch, BodyCutShortIsAnErrorAndKeepsWhatArrived)
{
    server_.Set("/cut", testhttp::CutShort("<lcgame><team"));
    const httpfetch::Result r = httpfetch::Get(server_.Url("/cut"), body_);
    EXPECT_FALSE(r.transportOk());
    EXPECT_TRUE(r.error.startsWith("Connection closed before the whole response arrived"))
        << r.error.toStdString();
    EXPECT_EQ(Body(), "<lcgame><team");
}

TEST_F(HttpFetch, ABodyPastTheLimitIsCutOffAndRemoved)
{
    constexpr qint64 limit = 1024 * 1024;
    // Far more than the limit: a client that read on to the end would take
    // it all, one that stops leaves most of it unsent.
    constexpr size_t flood = 512 * limit;
    server_.Set("/endless", testhttp::Flood(flood));
    server_.Set("/announced", testhttp::Flood(flood, 100ull << 30));
    server_.Set("/exact", testhttp::Flood(limit, limit));
    server_.Set("/exact-unannounced", testhttp::Flood(limit));
    server_.Set("/to-endless", testhttp::Redirect(302, "/endless"));

    struct Case {
        std::string path;
        std::string refusedAt;  // the path the error names, or empty
    } cases[] = {
        {"/endless", "/endless"},
        {"/announced", "/announced"},
        {"/to-endless", "/endless"},
        {"/exact", ""},
        {"/exact-unannounced", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WriteBody("earlier body");
        const httpfetch::Result r = httpfetch::Get(server_.Url(c.path), body_, httpfetch::kDefaultTimeoutMs, limit);
        if (!c.refusedAt.empty()) {
            EXPECT_EQ(r.error.toStdString(), "Response larger than 1 MB: " + server_.Url(c.refusedAt).toStdString());
            EXPECT_FALSE(fs::exists(body_.toStdString()));
        } else {
            EXPECT_TRUE(r.transportOk()) << r.error.toStdString();
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(fs::file_size(body_.toStdString()), static_cast<uintmax_t>(limit));
        }
    }
    EXPECT_LT(server_.Sent("/endless"), flood / 4);
    EXPECT_LT(server_.Sent("/announced"), flood / 4);
}

TEST_F(HttpFetch, UnwritableBodyFileIsAnError)
{
    server_.Set("/ok.xml", testhttp::Ok("data"));
    const QString bad = QString::fromStdString((dir_ / "no-such-folder" / "body.htm").string());
    const httpfetch::Result r = httpfetch::Get(server_.Url("/ok.xml"), bad);
    EXPECT_TRUE(r.error.startsWith("Cannot write ")) << r.error.toStdString();
}

TEST_F(HttpFetch, HostThatDoesNotResolveIsAnError)
{
    const httpfetch::Result r = httpfetch::Get("http://no-such-host.invalid/game.xml", body_);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.startsWith("Host not found: ")) << r.error.toStdString();
}

TEST_F(HttpFetch, WindowEventsRunWhileTheFetchWaits)
{
    // The answer comes only after five ticks of a timer ran inside the wait.
    server_.Set("/slow", testhttp::Held(testhttp::Ok("done")));
    bool waiting = false;
    int ticksWhileWaiting = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (waiting && ++ticksWhileWaiting == 5) server_.Release("/slow");
    });
    timer.start();
    waiting = true;
    const httpfetch::Result r = httpfetch::Get(server_.Url("/slow"), body_);
    waiting = false;
    EXPECT_EQ(r.status, 200);
    EXPECT_GE(ticksWhileWaiting, 5);
}

TEST_F(HttpFetch, AFetchNestedInAWaitRunsOnItsOwn)
{
    // The viewer refuses nested fetches, but the client itself must not mix
    // the two exchanges up if anything else nests one.
    server_.Set("/outer", testhttp::Held(testhttp::Ok("outer body")));
    server_.Set("/inner", testhttp::Ok("inner body"));
    const QString innerFile = QString::fromStdString((dir_ / "inner.htm").string());
    httpfetch::Result inner;
    // The outer answer waits until the inner fetch is done.
    QTimer::singleShot(50, [&] {
        inner = httpfetch::Get(server_.Url("/inner"), innerFile);
        server_.Release("/outer");
    });
    const httpfetch::Result outer = httpfetch::Get(server_.Url("/outer"), body_);
    EXPECT_EQ(outer.status, 200);
    EXPECT_EQ(inner.status, 200);
    EXPECT_EQ(Body(), "outer body");
    std::ifstream in(innerFile.toStdString());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "inner body");
}

}  // namespace
