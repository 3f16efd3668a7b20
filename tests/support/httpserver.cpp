/*
 * Serves scripted HTTP replies on a loopback port. The constructor binds and starts the accept
 * thread, which starts one thread per connection running Serve. Serve reads the request head, then
 * records the hit and the request and copies the path's reply, all under mutex_. It waits out any
 * delay or hold, then answers according to the reply's kind. Every wait polls in steps of at most
 * 20 ms and checks stop_, so the destructor's stop_ ends every thread quickly, and its joins then
 * finish.
 */
#include "support/httpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testhttp {
namespace {

using Clock = std::chrono::steady_clock;

// Any poll event within ms counts, a hang-up or error included; the caller's recv then returns 0
// or less, and every caller stops on that.
bool WaitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// MSG_NOSIGNAL makes a client that has left show up as a failed send rather than a SIGPIPE that
// would end the test program. A return of 0 is also taken as failure, so the loop cannot spin.
bool SendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// An unlisted code still gets a well-formed status line, such as "HTTP/1.1 418 Status".
const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Port 0 lets the kernel choose a free port, which BoundPort then reads back.
sockaddr_in Loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

int BoundPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test server: getsockname failed");
    return ntohs(addr.sin_port);
}

}  // namespace

Reply Ok(std::string body) { return Status(200, std::move(body)); }

Reply Status(int status, std::string body)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply Redirect(int status, std::string location)
{
    // The body is only text for a reader. The status, such as 301 or 307, comes from the caller.
    Reply r = Status(status, "Moved to " + location);
    r.location = std::move(location);
    return r;
}

Reply Stall()
{
    Reply r;
    r.kind = Reply::Kind::Stall;
    return r;
}

Reply CutShort(std::string body)
{
    Reply r = Ok(std::move(body));
    r.kind = Reply::Kind::CutShort;
    return r;
}

Reply Flood(size_t bytes, uint64_t announced)
{
    Reply r;
    r.kind = Reply::Kind::Flood;
    r.floodBytes = bytes;
    r.announced = announced;
    return r;
}

Reply Raw(std::string bytes, Reply::Ending ending)
{
    Reply r;
    r.kind = Reply::Kind::Raw;
    r.body = std::move(bytes);
    r.ending = ending;
    return r;
}

Reply Trickle(int intervalMs, size_t bytes)
{
    Reply r;
    r.kind = Reply::Kind::Trickle;
    r.intervalMs = intervalMs;
    // floodBytes is reused as the cap on trickled bytes.
    r.floodBytes = bytes;
    return r;
}

Reply Delayed(Reply reply, int delayMs)
{
    // Delayed and Held take a reply by value and return it changed, so they compose, as in
    // Held(Delayed(Ok(b), 100)).
    reply.delayMs = delayMs;
    return reply;
}

Reply Held(Reply reply)
{
    reply.held = true;
    return reply;
}

Server::Server(int lifetimeSeconds)
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("test server: no socket");
    const int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in addr = Loopback(0);
    if (bind(listenFd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 16) != 0) {
        close(listenFd_);
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port_ = BoundPort(listenFd_);
    // The thread starts last, after port_ is set, so Port and Url read a settled value from any
    // thread.
    acceptor_ = std::thread(&Server::AcceptLoop, this, lifetimeSeconds);
}

Server::~Server()
{
    // stop_ comes first so that every polling loop returns. The acceptor is joined before
    // connections_ is walked, because it is the only thread that appends to that vector.
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
}

void Server::Set(const std::string& path, Reply reply)
{
    std::lock_guard lock(mutex_);
    // This replaces any earlier reply for the path. A connection that has already read its request
    // keeps the copy it took, so only later requests see the change.
    replies_[path] = std::move(reply);
}

QString Server::Url(const std::string& path) const
{
    return QString("http://127.0.0.1:%1%2").arg(port_).arg(QString::fromStdString(path));
}

int Server::Hits(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

std::string Server::Request(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(path);
    return it == requests_.end() ? std::string() : it->second;
}

uint64_t Server::Sent(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto it = sent_.find(path);
    return it == sent_.end() ? 0 : it->second;
}

void Server::Release(const std::string& path)
{
    std::lock_guard lock(mutex_);
    // The flag is never cleared, so a held reply for this path that arrives later goes at once.
    released_[path] = true;
}

int Server::RefusedPort()
{
    // Bound but never listening: the kernel refuses connections to it, and
    // holding it would only delay the next test, so it is released at once.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = Loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("test server: cannot bind a port");
    const int port = BoundPort(fd);
    close(fd);
    return port;
}

void Server::AcceptLoop(int lifetimeSeconds)
{
    const auto deadline = Clock::now() + std::chrono::seconds(lifetimeSeconds);
    // The 20 ms poll lets stop_ and the deadline be seen soon even when no client comes.
    while (!stop_ && Clock::now() < deadline && accepted_ < kMaxConnections) {
        if (!WaitReadable(listenFd_, 20)) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        connections_.emplace_back(&Server::Serve, this, fd);
    }
    // Closing makes a late client see a refusal rather than hang.
    close(listenFd_);
    listenFd_ = -1;
}

void Server::Serve(int fd)
{
    std::string request;
    const auto readDeadline = Clock::now() + std::chrono::seconds(5);
    // Only the head is read, up to the blank line; a request body is left unread. The read gives
    // up after 16384 bytes, 5 s, a stop or a client that closes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        if (stop_ || Clock::now() > readDeadline) break;
        if (!WaitReadable(fd, 20)) continue;
        char buf[2048];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    // "GET /a?b=1 HTTP/1.1" gives spaces at 3 and 10, so the target is "/a?b=1".
    const size_t sp1 = request.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
    // A head that never completed, or has no second space, is closed unanswered and does not count
    // as a hit.
    if (request.find("\r\n\r\n") == std::string::npos || sp2 == std::string::npos) {
        close(fd);
        return;
    }
    const std::string target = request.substr(sp1 + 1, sp2 - sp1 - 1);

    Reply reply = Status(404, "Not found");
    {
        std::lock_guard lock(mutex_);
        ++hits_[target];
        requests_[target] = request;
        const auto it = replies_.find(target);
        // The reply is copied, so the lock is not held while answering.
        if (it != replies_.end()) reply = it->second;
    }

    const auto answerAt = Clock::now() + std::chrono::milliseconds(reply.delayMs);
    auto held = [&] {
        std::lock_guard lock(mutex_);
        // The check runs under the lock because Release writes released_ from the test's thread.
        return reply.held && !released_[target];
    };
    // Both the delay and the hold must be over before answering. A stop cuts the wait short, and
    // every path below either checks stop_ or ends its own loops on it.
    while (!stop_ && (Clock::now() < answerAt || held()))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    if (reply.kind == Reply::Kind::Stall) {
        WaitForClientToLeave(fd);
        close(fd);
        return;
    }

    if (reply.kind == Reply::Kind::Flood) {
        SendFlood(fd, target, reply);
        close(fd);
        return;
    }

    if (reply.kind == Reply::Kind::Trickle) {
        SendTrickle(fd, target, reply);
        close(fd);
        return;
    }

    if (reply.kind == Reply::Kind::Raw) {
        if (!stop_ && SendAll(fd, reply.body)) {
            CountSent(target, reply.body.size());
            if (reply.ending == Reply::Ending::Close) CloseAfterSending(fd);
            if (reply.ending == Reply::Ending::KeepOpen) WaitForClientToLeave(fd);
            if (reply.ending == Reply::Ending::Reset) {
                // Closing with a zero linger time sends a reset in place of
                // the orderly end.
                const linger now{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
        }
        close(fd);
        return;
    }

    // A CutShort body of 9 bytes announces a Content-Length of 109, sends 9 and closes, leaving
    // the client 100 bytes short.
    const size_t promised = reply.body.size() + (reply.kind == Reply::Kind::CutShort ? 100 : 0);
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    head += "Content-Type: text/xml\r\n";
    head += "Content-Length: " + std::to_string(promised) + "\r\n";
    if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!stop_ && SendAll(fd, head + reply.body)) CloseAfterSending(fd);
    close(fd);
}

void Server::WaitForClientToLeave(int fd)
{
    // The connection stays open until the server stops or the client leaves.
    char buf[256];
    while (!stop_) {
        // Whatever the client sends is read and dropped; a return of 0 or an error means it left.
        if (WaitReadable(fd, 20) && recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
}

void Server::CloseAfterSending(int fd)
{
    // An orderly close (FIN, not reset) after the data, then wait briefly
    // for the client to close its side so nothing it sent is left unread.
    shutdown(fd, SHUT_WR);
    char buf[256];
    const auto drainDeadline = Clock::now() + std::chrono::seconds(2);
    // The drain waits at most 2 s, so a client that never closes cannot hold the thread.
    while (!stop_ && Clock::now() < drainDeadline) {
        if (WaitReadable(fd, 20) && recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
}

void Server::CountSent(const std::string& target, uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    sent_[target] += bytes;
}

void Server::SendTrickle(int fd, const std::string& target, const Reply& reply)
{
    // With no Content-Length, the body ends only when the connection does.
    if (!SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n")) return;
    for (size_t sent = 0; sent < reply.floodBytes; ++sent) {
        // The pause is waited in short steps, watching for the client to
        // leave and for the server to stop.
        const auto next = Clock::now() + std::chrono::milliseconds(reply.intervalMs);
        while (Clock::now() < next) {
            if (stop_) return;
            char buf[256];
            // The pause is spent in 5 ms polls, so a client that leaves mid-pause is noticed
            // within one step.
            if (WaitReadable(fd, 5) && recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
        if (!SendAll(fd, "x")) return;
        CountSent(target, 1);
    }
    CloseAfterSending(fd);
}

void Server::SendFlood(int fd, const std::string& target, const Reply& reply)
{
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
    // An announced value of 0 means no Content-Length header is sent.
    if (reply.announced) head += "Content-Length: " + std::to_string(reply.announced) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!SendAll(fd, head)) return;
    const std::string filler(64 * 1024, 'x');
    size_t left = reply.floodBytes;
    while (left > 0 && !stop_) {
        // Waits in short steps, so that a client that stops reading cannot
        // hold the server past its end.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP)) return;
        // MSG_DONTWAIT keeps a full send buffer from blocking past the poll. A partial send
        // subtracts only the bytes taken: for 100000 bytes that is 65536 and then 34464 if each
        // send takes all it is given.
        const ssize_t n = send(fd, filler.data(), std::min(left, filler.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A send the socket could not take yet is retried on the next poll.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return;
        left -= static_cast<size_t>(n);
        CountSent(target, static_cast<uint64_t>(n));
    }
}

}  // namespace testhttp
