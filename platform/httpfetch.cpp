#include "platform/httpfetch.h"

#include "platform/fileio.h"

#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// libcurl reads the exchange: the status line, the header, the framing of
// the body (length, chunks or the connection's end) and the redirects'
// targets. Around it stay only what the program asks of a fetch: its wait,
// its inactivity limit, its size limit and its body file.
namespace httpfetch {
namespace {

const char kNoSecure[] = "HTTP Secure Socket is not supported";

bool IsRedirect(int status)
{
    return (status >= 300 && status <= 303) || status == 307 || status == 308;
}

// Why an answer could not be taken whole.
enum class Fault { None,
                   Malformed,
                   Undecodable,
                   TooLarge,
                   Unwritable,
                   CutShort };

// The body of one answer into its file, unpacked when it came in gzip or
// deflate. libcurl would unpack it too, but it takes a compressed body that
// stops short of its end for a whole one; zlib here says so.
class BodyFile {
public:
    BodyFile(const QString& name, qint64 maxBytes) : name_(QFile::encodeName(name)), max_(maxBytes) {}
    ~BodyFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (inflating_) inflateEnd(&z_);
    }
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    // The answer's header is whole: from now on its body comes. Created
    // only now, so that an exchange that brought no answer leaves the
    // previous body alone.
    bool Open(bool inflate)
    {
        if (inflate) {
            // zlib tells the gzip and the zlib wrapping apart by itself.
            inflating_ = inflateInit2(&z_, MAX_WBITS + 32) == Z_OK;
            if (!inflating_) return Fail(Fault::Undecodable);
        }
        // Ours to empty and fill, so only a regular file (or none yet) is:
        // a FIFO of that name would hold the fetch until some program read
        // it, and a device would take the body as its own data.
        struct stat st;
        if (::stat(name_.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return FailNotRegular(st.st_mode);
        fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ < 0) return FailWrite(errno);
        if (::fstat(fd_, &st) != 0) return FailWrite(errno);
        if (!S_ISREG(st.st_mode)) return FailNotRegular(st.st_mode);
        if (::ftruncate(fd_, 0) != 0) return FailWrite(errno);
        return true;
    }
    bool IsOpen() const { return fd_ >= 0; }

    // Body bytes as the framing delivers them, still packed.
    bool Take(const char* data, size_t size)
    {
        if ((received_ += static_cast<qint64>(size)) > max_) return Fail(Fault::TooLarge);
        if (!inflating_) return Write(data, size);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = static_cast<uInt>(size);
        char out[16 * 1024];
        for (;;) {
            if (streamEnded_) {
                if (z_.avail_in == 0) return true;
                // Data after the end of a gzip member is the next member.
                inflateReset(&z_);
                streamEnded_ = false;
            }
            z_.next_out = reinterpret_cast<Bytef*>(out);
            z_.avail_out = sizeof out;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Fail(Fault::Undecodable);
            streamEnded_ = rc == Z_STREAM_END;
            if (!Write(out, sizeof out - z_.avail_out)) return false;
            // A full buffer may leave output inside zlib: only a buffer with
            // room to spare says that all of this input is out.
            if (!streamEnded_ && (rc == Z_BUF_ERROR || (z_.avail_in == 0 && z_.avail_out != 0))) return true;
        }
    }

    // The framing says the body is whole: a compressed one must end there
    // too.
    bool Finish()
    {
        if (inflating_ && received_ > 0 && !streamEnded_) return Fail(Fault::Undecodable);
        return true;
    }

    // What arrived of a body refused as too large is no part of any file,
    // so that a server that never stops sending fills no disk.
    void Close()
    {
        const int fd = std::exchange(fd_, -1);
        if (fd >= 0 && ::close(fd) != 0 && fault == Fault::None) FailWrite(errno);
        if (fault == Fault::TooLarge) ::unlink(name_.constData());
    }

    bool Fail(Fault f)
    {
        if (fault == Fault::None) fault = f;
        return false;
    }

    Fault fault = Fault::None;
    QString writeError;  // the system's reason, for Unwritable

private:
    bool FailWrite(int reason)
    {
        writeError = QString::fromLocal8Bit(FileErrorText(reason));
        return Fail(Fault::Unwritable);
    }
    bool FailNotRegular(mode_t mode)
    {
        return FailWrite(S_ISDIR(mode) ? EISDIR : kNotRegularFile);
    }
    // Written unbuffered, so that a failed write is seen at once, with the
    // system's reason.
    bool Write(const char* data, size_t size)
    {
        if ((decoded_ += static_cast<qint64>(size)) > max_) return Fail(Fault::TooLarge);
        if (const int reason = WriteAll(fd_, std::string_view(data, size))) return FailWrite(reason);
        return true;
    }

    QByteArray name_;
    qint64 max_;
    int fd_ = -1;
    qint64 received_ = 0;
    qint64 decoded_ = 0;
    z_stream z_{};
    bool inflating_ = false;
    bool streamEnded_ = false;
};

// Every value of a header field, all its lines as one comma-separated
// list, in lower case.
QList<QByteArray> FieldValues(CURL* easy, const char* name)
{
    QList<QByteArray> values;
    curl_header* h = nullptr;
    for (size_t i = 0; curl_easy_header(easy, name, i, CURLH_HEADER, -1, &h) == CURLHE_OK; ++i) {
        for (const QByteArray& v : QByteArray(h->value).split(',')) values.append(v.trimmed().toLower());
        if (i + 1 >= h->amount) break;
    }
    values.removeAll(QByteArray());
    return values;
}

// libcurl's state for the whole process, made once before the first fetch.
void InitCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

class Exchange;
// Every exchange waiting in its loop, innermost last: Cancel ends them all.
std::vector<Exchange*> inFlight;

// One request and its answer, on a connection of its own, driven by the
// window's event loop: libcurl says which sockets and when to wake it, a
// notifier or a timer of the loop does so.
class Exchange {
public:
    Exchange(const QUrl& url, const QString& bodyFile, int timeoutMs, qint64 maxBodyBytes)
        : url_(url), bodyFile_(bodyFile), timeoutMs_(timeoutMs), maxBodyBytes_(maxBodyBytes),
          body_(bodyFile, maxBodyBytes)
    {
        inFlight.push_back(this);
    }
    ~Exchange()
    {
        std::erase(inFlight, this);
        if (added_) curl_multi_remove_handle(multi_, easy_);
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
        curl_slist_free_all(fields_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void Run()
    {
        InitCurlOnce();
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (!easy_ || !multi_) return Stop("Cannot start the fetch: " + Where());
        Configure();

        // The inactivity limit: restarted by the lookup, the connection and
        // every piece of the answer. libcurl's own low-speed limit is an
        // average, which a trickle can pass or fail either way.
        idle_.setSingleShot(true);
        QObject::connect(&idle_, &QTimer::timeout, [this] { Stop(TimedOut()); });
        wake_.setSingleShot(true);
        QObject::connect(&wake_, &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
        idle_.start(timeoutMs_);
        // libcurl asks for its first wake-up at once, through OnTimer.
        added_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
        if (!added_) Stop("Cannot start the fetch: " + Where());
        if (!over_) loop_.exec();
        // Not over yet: the loop was ended from outside, as when the
        // application quits.
        Stop("The fetch was cancelled: " + Where());
        if (error_.isEmpty()) {
            char* next = nullptr;
            if (IsRedirect(status_) && curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next)
                location_ = next;
        }
        if (std::exchange(added_, false)) curl_multi_remove_handle(multi_, easy_);
        body_.Close();
        if (error_.isEmpty() && body_.fault != Fault::None) error_ = Message(body_.fault);
    }

    // Ends the exchange, with error or, when it is empty, as a whole
    // answer; not a byte is read after it.
    void Stop(const QString& error)
    {
        if (std::exchange(over_, true)) return;
        error_ = error;
        idle_.stop();
        wake_.stop();
        for (auto& [fd, watch] : watches_) {
            if (watch.read) watch.read->setEnabled(false);
            if (watch.write) watch.write->setEnabled(false);
        }
        loop_.quit();
    }

    QString Where() const { return url_.toDisplayString(); }
    int status() const { return status_; }
    // The next place of a redirect, resolved against this one; empty when
    // the answer names none.
    const QByteArray& location() const { return location_; }
    const QString& error() const { return error_; }

private:
    struct SocketWatch {
        std::unique_ptr<QSocketNotifier> read, write;
    };

    void Configure()
    {
        // The user part of a URL is no credential of ours to send in the
        // clear; the fragment is the client's own.
        const QByteArray target = url_.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
        curl_easy_setopt(easy_, CURLOPT_URL, target.constData());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http");
        // No proxy, not even one that the environment names.
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Mozilla/5.0");
        // Only the codings that BodyFile unpacks are offered.
        fields_ = curl_slist_append(fields_, "Accept-Encoding: gzip, deflate");
        fields_ = curl_slist_append(fields_, "Connection: close");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, fields_);
        // A length past the limit fails before the body.
        if (maxBodyBytes_ != kUnlimitedBody)
            curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes_));
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, curlError_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Exchange::OnHeaderLine);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Exchange::OnBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Exchange::OnSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Exchange::OnTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }

    // A socket or the timer is due: libcurl does what it can without
    // waiting, calling back the functions below.
    void Act(curl_socket_t fd, int events)
    {
        if (over_) return;
        int running = 0;
        curl_multi_socket_action(multi_, fd, events, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
            if (msg->msg == CURLMSG_DONE) Stop(Outcome(msg->data.result));
    }

    static int OnSocket(CURL*, curl_socket_t fd, int what, void* self, void*)
    {
        static_cast<Exchange*>(self)->WatchSocket(fd, what);
        return 0;
    }
    void WatchSocket(curl_socket_t fd, int what)
    {
        if (what == CURL_POLL_REMOVE) {
            auto it = watches_.find(fd);
            if (it == watches_.end()) return;
            // A notifier may be the one whose signal runs now: it is put
            // aside, not deleted, until the exchange ends.
            for (auto* n : {&it->second.read, &it->second.write})
                if (*n) {
                    (*n)->setEnabled(false);
                    retired_.push_back(std::move(*n));
                }
            watches_.erase(it);
            return;
        }
        auto& watch = watches_[fd];
        if (!watch.read) {
            // A new socket: the host was found.
            idle_.start();
            watch.read = MakeNotifier(fd, QSocketNotifier::Read, CURL_CSELECT_IN);
            watch.write = MakeNotifier(fd, QSocketNotifier::Write, CURL_CSELECT_OUT);
        }
        watch.read->setEnabled(!over_ && (what & CURL_POLL_IN));
        watch.write->setEnabled(!over_ && (what & CURL_POLL_OUT));
    }
    std::unique_ptr<QSocketNotifier> MakeNotifier(curl_socket_t fd, QSocketNotifier::Type type, int event)
    {
        auto notifier = std::make_unique<QSocketNotifier>(fd, type);
        notifier->setEnabled(false);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd, event] {
            // The socket moved: connected, or something arrived.
            if (!over_) idle_.start();
            Act(fd, event);
        });
        return notifier;
    }

    static int OnTimer(CURLM*, long ms, void* self)
    {
        auto* ex = static_cast<Exchange*>(self);
        if (ms < 0) ex->wake_.stop();
        else if (!ex->over_) ex->wake_.start(static_cast<int>(std::min<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* self)
    {
        const size_t n = size * count;
        return static_cast<Exchange*>(self)->HeaderLine(std::string_view(data, n)) ? n : 0;
    }
    // Only the blank line that ends a header matters here: by then libcurl
    // holds the header's fields.
    bool HeaderLine(std::string_view line)
    {
        if (line != "\r\n" && line != "\n") return true;
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        // We asked for no other protocol, so a switch is no http answer;
        // other interim answers come before the answer itself.
        if (code == 101) return body_.Fail(Fault::Malformed);
        // A blank line after the final header ends the trailer.
        if (code < 200 || status_ != 0) return true;
        return TakeHeader();
    }

    // The final answer's header is whole. What libcurl lets pass but a body
    // cannot be read whole after: two lengths that differ, and codings that
    // were never offered.
    bool TakeHeader()
    {
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        status_ = static_cast<int>(code);
        const QList<QByteArray> lengths = FieldValues(easy_, "Content-Length");
        if (lengths.count(lengths.value(0)) != lengths.size()) return body_.Fail(Fault::Malformed);
        const QList<QByteArray> transfer = FieldValues(easy_, "Transfer-Encoding");
        if (!transfer.isEmpty() && transfer != QList<QByteArray>{"chunked"}) return body_.Fail(Fault::Undecodable);
        const QList<QByteArray> content = FieldValues(easy_, "Content-Encoding");
        const QByteArray coding = content.size() > 1 ? "" : content.value(0, "identity");
        const bool inflate = coding == "gzip" || coding == "x-gzip" || coding == "deflate";
        if (!inflate && coding != "identity") return body_.Fail(Fault::Undecodable);
        return body_.Open(inflate);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        const size_t n = size * count;
        auto* ex = static_cast<Exchange*>(self);
        // Should libcurl ever end a header without its blank line, the body
        // still finds its file.
        if (!ex->body_.IsOpen() && !ex->TakeHeader()) return 0;
        return ex->body_.Take(data, n) ? n : 0;
    }

    QString Outcome(CURLcode code)
    {
        if (code == CURLE_OK) {
            if (!body_.IsOpen() && body_.fault == Fault::None) TakeHeader();
            body_.Finish();
            return body_.fault == Fault::None ? QString() : Message(body_.fault);
        }
        if (body_.fault != Fault::None) return Message(body_.fault);
        long osError = 0;
        curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osError);
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "Host not found: " + Where();
        case CURLE_COULDNT_CONNECT:
            if (osError == ECONNREFUSED) return "Connection refused: " + Where();
            break;
        case CURLE_OPERATION_TIMEDOUT:
            return TimedOut();
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return Message(Fault::CutShort);
        case CURLE_RECV_ERROR:
            // A reset or another fault of the connection, which the system
            // names; without one, libcurl could not read the chunks.
            return Message(osError != 0 ? Fault::CutShort : Fault::Malformed);
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // no status line: the answer is no http
        case CURLE_OUT_OF_MEMORY:  // how libcurl refuses a header past its bound
            return Message(Fault::Malformed);
        case CURLE_BAD_CONTENT_ENCODING:
            return Message(Fault::Undecodable);
        case CURLE_FILESIZE_EXCEEDED:
            body_.Fail(Fault::TooLarge);
            return Message(Fault::TooLarge);
        default:
            break;
        }
        return QString::fromUtf8(curlError_[0] ? curlError_ : curl_easy_strerror(code)) + ": " + Where();
    }

    QString TimedOut() const
    {
        return QString("Timed out after %1 seconds without an answer: %2")
            .arg(QString::number(timeoutMs_ / 1000.0), Where());
    }

    QString Message(Fault fault) const
    {
        switch (fault) {
        case Fault::None:
            return {};
        case Fault::Malformed:
            return "Malformed response from the server: " + Where();
        case Fault::Undecodable:
            return "Response could not be decoded: " + Where();
        case Fault::TooLarge:
            return QString("Response larger than %1 MB: %2")
                .arg(QString::number(maxBodyBytes_ / (1024.0 * 1024.0)), Where());
        case Fault::Unwritable:
            return "Cannot write " + bodyFile_ + ": " + body_.writeError;
        case Fault::CutShort:
            return "Connection closed before the whole response arrived: " + Where();
        }
        return {};
    }

    QUrl url_;
    QString bodyFile_;
    int timeoutMs_;
    qint64 maxBodyBytes_;
    BodyFile body_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* fields_ = nullptr;
    char curlError_[CURL_ERROR_SIZE] = {};
    int status_ = 0;  // of the final answer, once its header arrived
    QByteArray location_;
    QString error_;
    bool over_ = false;
    bool added_ = false;  // easy_ is in multi_
    QEventLoop loop_;
    QTimer idle_;
    QTimer wake_;  // libcurl's own timeouts
    std::map<curl_socket_t, SocketWatch> watches_;
    std::vector<std::unique_ptr<QSocketNotifier>> retired_;
};

}  // namespace

Result Get(const QString& url, const QString& bodyFile, int timeoutMs, qint64 maxBodyBytes)
{
    if (url.isEmpty()) return {0, "Empty URL"};
    if (url.startsWith("https", Qt::CaseInsensitive)) return {0, kNoSecure};
    QUrl current(url);
    if (!current.isValid() || current.scheme() != "http" || current.host().isEmpty())
        return {0, "Not an http URL: " + url};

    for (int hops = 0;; ++hops) {
        Exchange ex(current, bodyFile, timeoutMs, maxBodyBytes);
        ex.Run();
        if (!ex.error().isEmpty()) return {ex.status(), ex.error()};
        if (ex.location().isEmpty()) return {ex.status(), {}};
        if (hops == kMaxRedirects) return {ex.status(), "Too many redirects: " + url};
        const QUrl next = QUrl::fromEncoded(ex.location());
        if (next.scheme() == "https") return {ex.status(), kNoSecure};
        if (next.scheme() != "http" || next.host().isEmpty())
            return {ex.status(), "Redirected to an unsupported location: " + next.toDisplayString()};
        current = next;
    }
}

void Cancel()
{
    for (Exchange* ex : inFlight) ex->Stop("The fetch was cancelled: " + ex->Where());
}

}  // namespace httpfetch
