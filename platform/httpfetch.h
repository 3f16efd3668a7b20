#pragma once
// A synchronous http GET for the viewer's fetch. It waits in a nested event
// loop, so the windows repaint and timers and clicks run while it waits, and
// it writes the body of every response it receives to one file, also the
// body of an error page. Whether a status means success is the caller's call.
#include <QString>

#include <limits>

namespace httpfetch {

// An inactivity limit: the lookup, the connection and every wait for data
// are given up after this long without progress.
constexpr int kDefaultTimeoutMs = 30000;

// Redirects followed before the fetch is given up as a loop.
constexpr int kMaxRedirects = 10;

// No limit on the size of a body.
constexpr qint64 kUnlimitedBody = std::numeric_limits<qint64>::max();

struct Result {
    int status = 0;  // status of the final response; 0 when none arrived
    QString error;  // empty when a whole response arrived; else why not
    bool transportOk() const { return error.isEmpty(); }
};

// GETs url (plain http only, never through a proxy) and follows redirects
// (300 to 303, 307, 308). Interim answers (1xx) are passed over: the
// response is the final one. bodyFile is created anew for each response and
// holds its body decoded (a gzip or deflate body is unpacked), so after a
// redirect it holds the final body. On a transport failure (no such host,
// refused, time-out, connection closed or reset before the body was
// complete, an answer that is not well-formed http or whose body cannot be
// decoded, a failed write of bodyFile with the system's reason, too many
// redirects, a URL that is empty or not http) the result carries a message
// for the caller to raise; bodyFile then holds whatever arrived, or is left
// alone when no response came. A body that only the connection's end ends
// is whole only when the server closed it in order: a reset is a failure,
// even after the last byte. An "https" URL, or a redirect to one, is
// refused before anything is sent to it.
// A body of more than maxBodyBytes, before or after decoding, or one whose
// Content-Length or chunk size says so, is a transport failure too
// ("Response larger than 64 MB: <url>"): the connection is closed at once
// and bodyFile is removed, so that a server that never stops sending fills
// neither the memory nor the disk.
Result Get(const QString& url, const QString& bodyFile, int timeoutMs = kDefaultTimeoutMs,
           qint64 maxBodyBytes = kUnlimitedBody);

// Ends every fetch in flight at once, as when the window that waits for it
// closes: each Get returns "The fetch was cancelled: <url>" as soon as the
// handler that called this returns, and writes nothing more to its body
// file. Meant to be called from a handler that runs inside Get's wait; with
// no fetch running it does nothing.
void Cancel();

}  // namespace httpfetch
