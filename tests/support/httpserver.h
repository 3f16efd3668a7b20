#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for window tests that fetch.
//
// It runs on threads of its own, so it keeps answering while the test's main
// thread waits in a nested event loop. Each path gets a scripted reply;
// unknown paths answer 404. Every answer closes its connection.
//
//     testhttp::Server server;
//     server.Set("/game.xml", testhttp::Ok("<lcgame/>"));
//     server.Set("/old.xml", testhttp::Redirect(301, "/game.xml"));
//     fetch(server.Url("/old.xml"));
//     EXPECT_EQ(server.Hits("/game.xml"), 1);
//
// The server is bounded: it stops accepting after kMaxConnections or after
// its lifetime, and the destructor ends every connection, stalled or not.
//
// A broken server is scripted byte for byte with Raw, and one that never
// finishes with Trickle:
//
//     server.Set("/early.xml", testhttp::Raw("HTTP/1.1 103 Early Hints\r\n\r\n"
//                                            "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n<lcgame/>"));
//     server.Set("/slow.xml", testhttp::Trickle(2000));  // a byte every 2 s
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

// What the server does with a request for one path.
struct Reply {
    // How a Raw reply's connection ends once its bytes are sent.
    enum class Ending { Close,  // an orderly close
                        KeepOpen,  // held open until the client leaves
                        Reset };  // a reset (SO_LINGER 0), not a close
    enum class Kind { Answer,
                      Stall,
                      CutShort,
                      Flood,
                      Raw,
                      Trickle };
    Kind kind = Kind::Answer;
    int status = 200;
    std::string body;
    std::string location;  // sent as the Location header when not empty
    int delayMs = 0;  // wait before answering (a slow server)
    bool held = false;  // wait for Server::Release before answering
    size_t floodBytes = 0;  // Flood: filler bytes sent at most
    uint64_t announced = 0;  // Flood: the Content-Length sent; none when 0
    int intervalMs = 0;  // Trickle: the pause before each body byte
    Ending ending = Ending::Close;  // Raw
};

Reply Ok(std::string body);
Reply Status(int status, std::string body);
Reply Redirect(int status, std::string location);
// Reads the request and never answers, until the server stops.
Reply Stall();
// Promises more bytes in Content-Length than it sends, then closes.
Reply CutShort(std::string body);
// A 200 whose body is filler sent as fast as the client takes it, bytes of
// it at most (a server that never stops, bounded so that a client that
// never stops reading still ends), or less when the client leaves first.
// Announces a Content-Length of announced when that is not 0, else none
// (the body then ends when the connection does).
Reply Flood(size_t bytes, uint64_t announced = 0);
// Sends bytes exactly as given, status line and header included, then
// ends the connection as ending says: for answers no well-behaved server
// gives. Sent counts all of them.
Reply Raw(std::string bytes, Reply::Ending ending = Reply::Ending::Close);
// A 200 without Content-Length whose body comes one byte ('x') after each
// pause of intervalMs, without end: until bytes were sent, the client
// left or the server stops. Sent counts the body bytes.
Reply Trickle(int intervalMs, size_t bytes = SIZE_MAX);
// The same reply after a pause.
Reply Delayed(Reply reply, int delayMs);
// The same reply once the test calls Server::Release for its path: a slow
// server whose answer comes when the test has seen what it waits for, on a
// busy machine as on an idle one.
Reply Held(Reply reply);

class Server {
public:
    static constexpr int kMaxConnections = 200;

    explicit Server(int lifetimeSeconds = 120);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // path is the request target as sent, e.g. "/game.xml" or "/a?b=1".
    void Set(const std::string& path, Reply reply);
    int Port() const { return port_; }
    QString Url(const std::string& path) const;
    // Requests seen for path so far (counted when the request is read).
    int Hits(const std::string& path) const;
    // The last request for path as it arrived, request line and header
    // fields; empty when none came.
    std::string Request(const std::string& path) const;
    // Body bytes sent for path so far, over all its requests.
    uint64_t Sent(const std::string& path) const;
    // Lets the held replies of path go, those waiting and those to come.
    void Release(const std::string& path);
    // Connections taken so far, a client's own retries included; at
    // kMaxConnections the server stops taking more.
    int Accepted() const { return accepted_; }

    // A port on 127.0.0.1 where nothing listens, for "connection refused".
    static int RefusedPort();

private:
    void AcceptLoop(int lifetimeSeconds);
    void Serve(int fd);
    void SendFlood(int fd, const std::string& target, const Reply& reply);
    void SendTrickle(int fd, const std::string& target, const Reply& reply);
    void CloseAfterSending(int fd);
    void WaitForClientToLeave(int fd);
    void CountSent(const std::string& target, uint64_t bytes);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> requests_;
    std::map<std::string, uint64_t> sent_;
    std::map<std::string, bool> released_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace testhttp
