#include "platform/application.h"
#include "platform/fileio.h"
#include "platform/httpfetch.h"
#include "support/httpserver.h"
#include "support/readfile.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <zlib.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr qint64 k64MB = 64 * 1024 * 1024;
const fs::path kSample = fs::path(FENWOLD_SOURCE_DIR) / "data" / "samples" / "lcgame.xml";

// zlib's own encoder, in the gzip or the zlib wrapping ("deflate"), of data
// repeated that many times (a megabyte repeated is a compression bomb).
std::string Compress(const std::string& data, bool gzip, int repeat = 1)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    char buf[64 * 1024];
    for (int i = 1; i <= repeat; ++i) {
        const int flush = i == repeat ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Chunked transfer coding of data in pieces of size bytes, each size line
// followed by extension, and the trailer fields after the last chunk.
std::string Chunked(const std::string& data, size_t size, const std::string& extension = "",
                    const std::string& trailer = "")
{
    std::string out;
    char hex[32];
    for (size_t at = 0; at < data.size(); at += size) {
        const std::string piece = data.substr(at, size);
        std::snprintf(hex, sizeof hex, "%zX", piece.size());
        out += hex + extension + "\r\n" + piece + "\r\n";
    }
    return out + "0" + extension + "\r\n" + trailer + "\r\n";
}

// A 200 with these header fields, each line ending in CRLF, then body.
std::string Answer(const std::string& fields, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n" + body;
}

// The same, with the body's length announced.
std::string WithLength(const std::string& fields, const std::string& body)
{
    return Answer(fields + "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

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

    std::string Body() const { return ReadFile(body_.toStdString()); }
    void WriteBody(const std::string& text) const
    {
        std::ofstream(body_.toStdString(), std::ios::binary) << text;
    }
    // The fetch of a game of 38 KB into folder in a child process, after
    // limit made the room for its body smaller than that: the child's
    // limits and mounts end with it.
    void ExpectWriteFailsWith(int reason, const fs::path& folder, const std::function<void()>& limit)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        server_.Set("/game.xml", testhttp::Ok(ReadFile(kSample)));
        const std::string file = (folder / "body.htm").string();
        const std::string expected = "Cannot write " + file + ": " + std::strerror(reason);
        EXPECT_EXIT(
            {
                limit();
                const httpfetch::Result r = httpfetch::Get(server_.Url("/game.xml"), QString::fromStdString(file));
                const std::string error = r.error.toStdString();
                std::fprintf(stderr, "error: %s\n", error.c_str());
                std::fflush(stderr);
                // What the child made is its own to remove, once its small
                // disk, if it mounted one, is gone.
                ::umount2(folder.c_str(), MNT_DETACH);
                std::error_code ec;
                fs::remove_all(dir_, ec);
                ::_exit(error == expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "error: ");
    }
    using Ending = testhttp::Reply::Ending;

    // The fetch of an answer scripted byte for byte, over an earlier body,
    // with the viewer's limit.
    httpfetch::Result FetchRaw(const std::string& path, const std::string& raw,
                               Ending ending = Ending::Close)
    {
        server_.Set(path, testhttp::Raw(raw, ending));
        WriteBody("earlier body");
        return httpfetch::Get(server_.Url(path), body_, httpfetch::kDefaultTimeoutMs, k64MB);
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
    server_.Set("/chunks", testhttp::Raw(Answer("Transfer-Encoding: chunked\r\n",
                                               Chunked(std::string(2 * limit, 'c'), 256 * 1024))));
    // A few kilobytes, taken in one piece, that unpack to twice the limit.
    server_.Set("/unpacked",
                testhttp::Raw(WithLength("Content-Encoding: gzip\r\n", Compress(std::string(limit, '\0'), true, 2))));

    struct Case {
        std::string path;
        std::string refusedAt;  // the path the error names, or empty
    } cases[] = {
        {"/endless", "/endless"},
        {"/announced", "/announced"},
        {"/to-endless", "/endless"},
        {"/chunks", "/chunks"},
        {"/unpacked", "/unpacked"},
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

TEST_F(HttpFetch, ABodyFileThatIsNoRegularFileIsLeftAsItIsAndSaysWhat)
{
    server_.Set("/ok.xml", testhttp::Ok("data"));
    const fs::path body = body_.toStdString();
    struct Case {
        std::string name;
        std::function<void()> make;
        int reason;  // "Is a directory" or "Not a regular file", in the user's language
        fs::file_type left;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(body); }, EISDIR, fs::file_type::directory},
        // Nobody reads it: a fetch that opened it to write would wait for good.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(body.c_str(), 0600), 0); }, kNotRegularFile, fs::file_type::fifo},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", body); }, kNotRegularFile,
         fs::file_type::character},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const httpfetch::Result r = httpfetch::Get(server_.Url("/ok.xml"), body_);
        EXPECT_EQ(r.error, QString::fromStdString("Cannot write " + body.string() + ": ") +
                               QString::fromLocal8Bit(FileErrorText(c.reason)));
        EXPECT_EQ(fs::status(body).type(), c.left);
        fs::remove(body);
    }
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

// What a failed fetch leaves in place of an earlier body file.
enum class Left { Earlier,
                  Nothing,
                  Anything };

TEST_F(HttpFetch, BrokenAnswersAreTransportFailuresAndInterimAnswersAreSkipped)
{
    const std::string game = ReadFile(kSample);
    ASSERT_EQ(game.size(), 38729u);
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    // The game in two chunks, the second announced by sizeLine.
    auto secondChunkAnnouncedAs = [&](const std::string& sizeLine) {
        return Answer(chunked, "1388\r\n" + game.substr(0, 5000) + "\r\n" + sizeLine + "\r\n" + game.substr(5000) + "\r\n0\r\n\r\n");
    };
    const std::string early = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
    const std::string gzip = Compress(game, true);
    const std::string malformed = "Malformed response from the server: ";
    const std::string undecodable = "Response could not be decoded: ";
    const std::string tooLarge = "Response larger than 64 MB: ";
    const std::string cutShort = "Connection closed before the whole response arrived: ";
    // A body that only the connection's end ends, 200 KB of it.
    std::string tillTheEnd;
    while (tillTheEnd.size() < 200 * 1024) tillTheEnd += game;

    struct Case {
        std::string name;
        std::string raw;
        std::string error;  // the message before the URL; empty for the game answered
        Left left = Left::Anything;
        Ending ending = Ending::Close;
    } cases[] = {
        {"103, then 200", early + WithLength("", game), ""},
        {"100, 102 and 103, then 200",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n" + early + WithLength("", game), ""},
        {"a chunk size that is no number", secondChunkAnnouncedAs("zzzz"), malformed},
        {"a chunk size past any file", secondChunkAnnouncedAs("FFFFFFFFFFFFFFFF"), malformed},
        // Read into 64 bits, it wraps round to the size of the chunk sent.
        {"a chunk size that overflows", secondChunkAnnouncedAs("100000000000083C1"), malformed},
        // A size is no more than a promise: the chunk is cut short here.
        // One that does run past the limit is refused where the limits are.
        {"a chunk size past the limit", secondChunkAnnouncedAs("8000000"), cutShort},
        {"a chunk longer than its size", Answer(chunked, "5\r\nhello, world\r\n0\r\n\r\n"), malformed},
        {"gzip that is not gzip", WithLength("Content-Encoding: gzip\r\n", "not compressed at all"), undecodable},
        {"gzip cut short", WithLength("Content-Encoding: gzip\r\n", gzip.substr(0, gzip.size() / 2)), undecodable},
        {"a content coding never asked for", WithLength("Content-Encoding: br\r\n", game), undecodable,
         Left::Earlier},
        {"a transfer coding never asked for", Answer("Transfer-Encoding: gzip, chunked\r\n", Chunked(gzip, 4096)),
         undecodable, Left::Earlier},
        {"200 MB of zeros in gzip",
         WithLength("Content-Encoding: gzip\r\n", Compress(std::string(1 << 20, '\0'), true, 200)), tooLarge,
         Left::Nothing},
        {"not http", "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", malformed, Left::Earlier},
        {"a body with no status line", game, malformed, Left::Earlier},
        {"a status of four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", malformed, Left::Earlier},
        {"a header field without a colon", "HTTP/1.1 200 OK\r\nContent-Length 2\r\n\r\nok", malformed,
         Left::Earlier},
        {"a megabyte of header", "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(1 << 20, 'a') + "\r\n\r\n" + game,
         malformed, Left::Earlier},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!", malformed,
         Left::Earlier},
        {"a switch of protocols never asked for",
         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", malformed,
         Left::Earlier},
        {"a length without a value", "HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n" + game, malformed,
         Left::Earlier},
        // Without a length or chunks only an orderly close ends the body: a
        // reset may come at any byte, also after the last.
        {"a body ended by a reset", Answer("", game.substr(0, 20000)), cutShort, Left::Anything, Ending::Reset},
        {"a whole body followed by a reset", Answer("", tillTheEnd), cutShort, Left::Anything, Ending::Reset},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = "/broken" + std::to_string(i);
        const httpfetch::Result r = FetchRaw(path, c.raw, c.ending);
        if (c.error.empty()) {
            EXPECT_TRUE(r.transportOk()) << r.error.toStdString();
            EXPECT_EQ(r.status, 200);
            EXPECT_TRUE(Body() == game) << Body().size() << " bytes";
            continue;
        }
        EXPECT_EQ(r.error.toStdString(), c.error + server_.Url(path).toStdString());
        if (c.left == Left::Earlier) {
            EXPECT_TRUE(Body() == "earlier body") << Body().size() << " bytes";
        } else if (c.left == Left::Nothing) {
            EXPECT_FALSE(fs::exists(body_.toStdString()));
        }
    }
}

TEST_F(HttpFetch, GoodAnswersArriveWholeInEveryFramingAndEncoding)
{
    const std::string game = ReadFile(kSample);
    const std::string gzip = Compress(game, true);
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    // Bodies that unpack to a whole number of zlib's output buffers.
    auto unpacked = [&](size_t size) {
        std::string text;
        while (text.size() < size) text += game;
        return text.substr(0, size);
    };
    const std::string noContent = "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        std::string name;
        std::string raw;
        int status;
        std::string body;
        Ending ending = Ending::Close;
    } cases[] = {
        {"Content-Length", WithLength("", game), 200, game},
        {"ended by the close", Answer("", game), 200, game},
        {"http 1.0, ended by the close", "HTTP/1.0 200 OK\r\n\r\n" + game, 200, game},
        {"chunked", Answer(chunked, Chunked(game, 4096)), 200, game},
        {"chunked in pieces of 7 bytes", Answer(chunked, Chunked(game, 7)), 200, game},
        {"chunked, with extensions and a trailer",
         Answer(chunked, Chunked(game, 5000, " ; part=\"a;b\"", "X-Checksum: none\r\n")), 200, game},
        {"an empty chunked body", Answer(chunked, "0\r\n\r\n"), 200, ""},
        {"gzip", WithLength("Content-Encoding: gzip\r\n", gzip), 200, game},
        {"gzip, chunked", Answer("Content-Encoding: gzip\r\n" + chunked, Chunked(gzip, 1000)), 200, game},
        {"x-gzip, ended by the close", Answer("Content-Encoding: x-gzip\r\n", gzip), 200, game},
        {"deflate", WithLength("Content-Encoding: deflate\r\n", Compress(game, false)), 200, game},
        {"an error page in gzip",
         "HTTP/1.1 404 Not Found\r\nContent-Encoding: gzip\r\n\r\n" + Compress("<html>no game</html>", true), 404,
         "<html>no game</html>"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"header lines ending in LF alone", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello", 200, "hello"},
        {"a status line without a reason", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
        {"a chunk size line ending in LF alone", Answer(chunked, "5\nhello\r\n0\r\n\r\n"), 200, "hello"},
        // These answers end with their header, whatever it says of a body:
        // waiting for one would wait for the server's close or the time-out.
        {"no content, chunks announced, the connection held open", noContent, 204, "", Ending::KeepOpen},
        {"not modified, chunks announced, the connection held open",
         "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", 304, "", Ending::KeepOpen},
        {"no content, and chunks after it", noContent + Chunked("hello", 5), 204, ""},
        {"gzip of 16 KB", WithLength("Content-Encoding: gzip\r\n", Compress(unpacked(16384), true)), 200,
         unpacked(16384)},
        {"deflate of 32 KB", WithLength("Content-Encoding: deflate\r\n", Compress(unpacked(32768), false)), 200,
         unpacked(32768)},
        {"gzip of 64 KB", WithLength("Content-Encoding: gzip\r\n", Compress(unpacked(65536), true)), 200,
         unpacked(65536)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = "/good" + std::to_string(i);
        const httpfetch::Result r = FetchRaw(path, c.raw, c.ending);
        EXPECT_TRUE(r.transportOk()) << r.error.toStdString();
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(Body() == c.body) << Body().size() << " bytes";
    }
}

TEST_F(HttpFetch, TheRequestNamesTheHostClosesAndAsksOnlyForCodingsItDecodes)
{
    server_.Set("/a%20b?x=1", testhttp::Ok("<lcgame/>"));
    const httpfetch::Result r = httpfetch::Get(server_.Url("/a%20b?x=1#top"), body_);
    EXPECT_EQ(r.status, 200);
    const std::string request = server_.Request("/a%20b?x=1");
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /a%20b?x=1 HTTP/1.1");
    for (const std::string& field :
         {"Host: 127.0.0.1:" + std::to_string(server_.Port()), std::string("Connection: close"),
          std::string("Accept-Encoding: gzip, deflate")})
        EXPECT_NE(request.find("\r\n" + field + "\r\n"), std::string::npos) << field << " in\n"
                                                                            << request;
}

TEST_F(HttpFetch, NoProxyIsTakenFromTheEnvironment)
{
    // A proxy would be asked for the whole URL; this one answers anything.
    testhttp::Server proxy;
    const std::string url = server_.Url("/game.xml").toStdString();
    proxy.Set(url, testhttp::Ok("<lcgame>from the proxy</lcgame>"));
    server_.Set("/game.xml", testhttp::Ok("<lcgame>direct</lcgame>"));
    const std::string proxyUrl = proxy.Url("").toStdString();
    const char* const variables[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : variables) ::setenv(name, proxyUrl.c_str(), 1);
    const httpfetch::Result r = httpfetch::Get(server_.Url("/game.xml"), body_);
    for (const char* name : variables) ::unsetenv(name);
    EXPECT_EQ(r.status, 200) << r.error.toStdString();
    EXPECT_EQ(Body(), "<lcgame>direct</lcgame>");
    EXPECT_EQ(proxy.Accepted(), 0);
}

TEST_F(HttpFetch, EveryByteRestartsTheInactivityLimit)
{
    // Three seconds in all, a byte every 50 ms, against a limit of 1.5 s.
    server_.Set("/trickle", testhttp::Trickle(50, 60));
    const httpfetch::Result r = httpfetch::Get(server_.Url("/trickle"), body_, 1500);
    EXPECT_TRUE(r.transportOk()) << r.error.toStdString();
    EXPECT_EQ(Body(), std::string(60, 'x'));
}

TEST_F(HttpFetch, AWaitingFetchSleepsUntilTheServerSendsMore)
{
    // 40 bytes, one every 50 ms: a wait that polled would wake the thread
    // thousands of times over these two seconds, one that sleeps a few
    // times a byte.
    constexpr int bytes = 40;
    server_.Set("/trickle", testhttp::Trickle(50, bytes));
    int wakeUps = 0;
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    const httpfetch::Result r = httpfetch::Get(server_.Url("/trickle"), body_);
    QObject::disconnect(counting);
    EXPECT_TRUE(r.transportOk()) << r.error.toStdString();
    EXPECT_EQ(Body(), std::string(bytes, 'x'));
    EXPECT_LT(wakeUps, 10 * bytes);
}

TEST_F(HttpFetch, CancelEndsTheFetchInFlightAtOnceAndNotTheNext)
{
    // Nothing runs: nothing to end, and nothing kept for the next fetch.
    httpfetch::Cancel();
    // A byte every 50 ms, 400 of them: a fetch that waited for the server
    // would end after 20 s, with the whole body.
    server_.Set("/trickle", testhttp::Trickle(50, 400));
    server_.Set("/stall", testhttp::Stall());
    server_.Set("/ok.xml", testhttp::Ok("<lcgame>after</lcgame>"));
    struct Case {
        std::string path;
        std::function<bool()> cancelNow;  // asked inside the fetch's wait
    } cases[] = {
        {"/trickle", [&] { return Body().rfind("xx", 0) == 0; }},
        {"/stall", [&] { return server_.Hits("/stall") == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WriteBody("earlier body");
        std::string atCancel;
        bool cancelled = false;
        // As a window's close handler would, inside the fetch's own wait.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (cancelled || !c.cancelNow()) return;
            cancelled = true;
            atCancel = Body();
            httpfetch::Cancel();
        });
        poll.start();
        const httpfetch::Result r = httpfetch::Get(server_.Url(c.path), body_);
        poll.stop();
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(r.error.toStdString(), "The fetch was cancelled: " + server_.Url(c.path).toStdString());
        // Not a byte more than there was when the fetch was cancelled.
        EXPECT_EQ(Body(), atCancel);

        const httpfetch::Result next = httpfetch::Get(server_.Url("/ok.xml"), body_);
        EXPECT_TRUE(next.transportOk()) << next.error.toStdString();
        EXPECT_EQ(Body(), "<lcgame>after</lcgame>");
    }
    EXPECT_LT(server_.Sent("/trickle"), 400u);
}

TEST_F(HttpFetch, UnderAFileSizeLimitTheWriteErrorNamesTheSystemsReason)
{
    ExpectWriteFailsWith(EFBIG, dir_, [] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 8 * 1024;  // ulimit -f 8
        ::setrlimit(RLIMIT_FSIZE, &limit);
        IgnoreFileSizeLimitSignal();
    });
}

TEST_F(HttpFetch, OnAFullDiskTheWriteErrorNamesTheSystemsReason)
{
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    ExpectWriteFailsWith(ENOSPC, disk, [&] {
        // A file system of 64 KB of its own, in a mount namespace that the
        // child takes with it, with 4 KB left.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("fenwold-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
            std::fprintf(stderr, "cannot mount a tmpfs: %s\n", std::strerror(errno));
            ::_exit(2);
        }
        std::ofstream(disk / "filler", std::ios::binary) << std::string(60 * 1024, 'f');
    });
}

}  // namespace
