#include "platform/httpfetch.h"

#include "platform/fileio.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace httpfetch {
namespace {

const char kNoSecure[] = "HTTP Secure Socket is not supported";

// What the socket may hold of an answer that the reader has not taken yet.
constexpr qint64 kReadAhead = 1024 * 1024;
// One header (status line and fields), one chunk line or one trailer: a
// server that sends more is not sending http.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kToTheEnd = std::numeric_limits<qint64>::max();

// The lines of an answer. A value may hold any byte but the controls; a
// chunk size is hex digits, then any extensions, which mean nothing to us.
const QRegularExpression kStatusLine(R"(^HTTP/1\.\d (\d\d\d)( [^\x00-\x08\x0a-\x1f\x7f]*)?$)");
const QRegularExpression kField(R"(^([-!#$%&'*+.^_`|~0-9A-Za-z]+):[ \t]*([^\x00-\x08\x0a-\x1f\x7f]*?)[ \t]*$)");
const QRegularExpression kChunkSize(R"(^([0-9A-Fa-f]+)[ \t]*(;[^\x00-\x08\x0a-\x1f\x7f]*)?$)");
const QRegularExpression kLength(R"(^\d{1,18}$)");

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

// Reads one answer as its bytes come: the status line and header fields,
// passing over interim (1xx) answers, then the body as its framing says
// (chunked, Content-Length or the connection's end), decoded into the body
// file. The first fault ends it.
class Reader {
public:
    Reader(const QString& bodyFile, qint64 maxBodyBytes) : name_(QFile::encodeName(bodyFile)), max_(maxBodyBytes) {}
    ~Reader()
    {
        if (fd_ >= 0) ::close(fd_);
        if (inflating_) inflateEnd(&z_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Takes what arrived; false once the answer is whole or broken.
    bool Feed(const QByteArray& data)
    {
        const char* p = data.constData();
        const char* end = p + data.size();
        while (p < end && state_ != State::Done) {
            if (state_ == State::ChunkData || state_ == State::Body) {
                const qsizetype take = static_cast<qsizetype>(std::min<qint64>(end - p, left_));
                TakeBody(p, take);
                p += take;
                if (state_ == State::Done || left_ == kToTheEnd || (left_ -= take) > 0) continue;
                if (state_ == State::ChunkData) Expect(State::ChunkEnd);
                else Finish();
                continue;
            }
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* upto = newline ? newline + 1 : end;
            if (line_.size() + (upto - p) > kMaxHeaderBytes - lineBytes_) {
                Fail(Fault::Malformed);
                return false;
            }
            line_.append(p, upto - p);
            p = upto;
            if (newline) TakeLine();
        }
        return state_ != State::Done;
    }

    // The connection ended: only a body that runs to the end is whole then.
    void End()
    {
        if (state_ == State::Body && left_ == kToTheEnd) Finish();
        else if (state_ != State::Done) Fail(Fault::CutShort);
    }

    // Closes the body file. What arrived of a body refused as too large is
    // no part of any file, so that a server that never stops sending fills
    // no disk.
    void CloseFile()
    {
        const int fd = std::exchange(fd_, -1);
        if (fd >= 0 && ::close(fd) != 0 && fault == Fault::None) FailWrite();
        if (fault == Fault::TooLarge) ::unlink(name_.constData());
    }

    Fault fault = Fault::None;
    int status = 0;  // of the final answer, once its header arrived
    QByteArray location;
    QString writeError;  // the system's reason

private:
    enum class State { StatusLine,
                       Fields,
                       ChunkSize,
                       ChunkData,
                       ChunkEnd,
                       Trailer,
                       Body,
                       Done };

    void Fail(Fault f)
    {
        fault = f;
        state_ = State::Done;
    }
    void FailWrite()
    {
        writeError = QString::fromLocal8Bit(std::strerror(errno));
        Fail(Fault::Unwritable);
    }
    // The body file is ours to empty and fill, so only a regular file (or
    // none yet) is: a FIFO of that name would hold the fetch until some
    // program read it, and a device would take the body as its own data.
    bool OpenBody()
    {
        struct stat st;
        if (::stat(name_.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return FailNotRegular();
        fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            FailWrite();
            return false;
        }
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return FailNotRegular();
        if (::ftruncate(fd_, 0) != 0) {
            FailWrite();
            return false;
        }
        return true;
    }
    bool FailNotRegular()
    {
        writeError = QString::fromLocal8Bit(FileErrorText(kNotRegularFile));
        Fail(Fault::Unwritable);
        return false;
    }
    void Expect(State state)
    {
        state_ = state;
        lineBytes_ = 0;
    }

    void TakeLine()
    {
        lineBytes_ += line_.size();
        const bool crlf = line_.endsWith("\r\n");
        // Header lines may end in LF alone, as some servers' do; chunk lines
        // are read strictly, as a size misread is a body misread.
        const QString text = QString::fromLatin1(line_.chopped(crlf ? 2 : 1));
        line_.clear();
        if (state_ == State::StatusLine) {
            const QRegularExpressionMatch m = kStatusLine.match(text);
            code_ = m.hasMatch() ? m.captured(1).toInt() : 0;
            fields_.clear();
            if (code_ < 100) Fail(Fault::Malformed);
            else state_ = State::Fields;
        } else if (text.isEmpty() && state_ == State::Fields) {
            EndOfHeader();
        } else if (text.isEmpty() && state_ == State::Trailer) {
            Finish();
        } else if (state_ == State::Fields || state_ == State::Trailer) {
            const QRegularExpressionMatch m = kField.match(text);
            if (!m.hasMatch()) Fail(Fault::Malformed);
            else fields_.append({m.captured(1).toLower().toLatin1(), m.captured(2).toLatin1()});
        } else if (!crlf) {
            Fail(Fault::Malformed);
        } else if (state_ == State::ChunkEnd) {
            if (!text.isEmpty()) Fail(Fault::Malformed);
            else Expect(State::ChunkSize);
        } else {
            TakeChunkSize(text);
        }
    }

    // A field's values, all its lines as one comma-separated list.
    QList<QByteArray> Values(const QByteArray& name) const
    {
        QList<QByteArray> values;
        for (const auto& [n, value] : fields_)
            if (n == name)
                for (const QByteArray& v : value.split(',')) values.append(v.trimmed().toLower());
        values.removeAll(QByteArray());
        return values;
    }

    void EndOfHeader()
    {
        if (code_ < 200) {
            // We asked for no other protocol, so a switch is no http answer.
            if (code_ == 101) Fail(Fault::Malformed);
            else Expect(State::StatusLine);
            return;
        }
        status = code_;
        for (const auto& [name, value] : fields_)
            if (name == "location" && location.isEmpty()) location = value;
        // No codings were offered but these; chunked alone needs no offer.
        const QList<QByteArray> transfer = Values("transfer-encoding");
        const QList<QByteArray> content = Values("content-encoding");
        const QList<QByteArray> lengths = Values("content-length");
        if ((!transfer.isEmpty() && transfer != QList<QByteArray>{"chunked"}) || content.size() > 1)
            return Fail(Fault::Undecodable);
        left_ = kToTheEnd;
        if (status == 204 || status == 304) {
            left_ = 0;
        } else if (transfer.isEmpty() && !lengths.isEmpty()) {
            if (!kLength.match(QString::fromLatin1(lengths.first())).hasMatch() ||
                lengths.count(lengths.first()) != lengths.size())
                return Fail(Fault::Malformed);
            left_ = lengths.first().toLongLong();
            if (left_ > max_) return Fail(Fault::TooLarge);
        }
        const QByteArray coding = content.value(0, "identity");
        if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") {
            // zlib tells the gzip and the zlib wrapping apart by itself.
            inflating_ = inflateInit2(&z_, MAX_WBITS + 32) == Z_OK;
            if (!inflating_) return Fail(Fault::Undecodable);
        } else if (coding != "identity") {
            return Fail(Fault::Undecodable);
        }
        // Created only now: an exchange that brought no answer leaves the
        // previous body alone.
        if (!OpenBody()) return;
        if (!transfer.isEmpty()) Expect(State::ChunkSize);
        else if (left_ == 0) Finish();
        else state_ = State::Body;
    }

    void TakeChunkSize(const QString& text)
    {
        const QRegularExpressionMatch m = kChunkSize.match(text);
        bool ok = false;
        // More than 63 bits is no size: it fails here rather than wrap round.
        const qint64 size = m.hasMatch() ? m.captured(1).toLongLong(&ok, 16) : 0;
        if (!ok) {
            Fail(Fault::Malformed);
        } else if (size > max_ - received_) {
            Fail(Fault::TooLarge);
        } else if (size == 0) {
            Expect(State::Trailer);
        } else {
            left_ = size;
            state_ = State::ChunkData;
        }
    }

    // Body bytes as they came over the wire.
    void TakeBody(const char* data, qsizetype size)
    {
        if ((received_ += size) > max_) return Fail(Fault::TooLarge);
        if (!inflating_) return Write(data, size);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = static_cast<uInt>(size);
        char out[16 * 1024];
        do {
            // Data after the end of a gzip member is the next member.
            if (std::exchange(streamEnded_, false)) inflateReset(&z_);
            z_.next_out = reinterpret_cast<Bytef*>(out);
            z_.avail_out = sizeof out;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Fail(Fault::Undecodable);
            streamEnded_ = rc == Z_STREAM_END;
            Write(out, static_cast<qsizetype>(sizeof out - z_.avail_out));
        } while (state_ != State::Done && (z_.avail_in > 0 || z_.avail_out == 0));
    }

    // Decoded body bytes, written unbuffered so that a failed write is seen
    // at once, with the system's reason.
    void Write(const char* data, qsizetype size)
    {
        if ((decoded_ += size) > max_) return Fail(Fault::TooLarge);
        if (const int reason = WriteAll(fd_, std::string_view(data, static_cast<size_t>(size)))) {
            errno = reason;
            FailWrite();
        }
    }

    void Finish()
    {
        // A compressed body must end where its framing ends.
        if (inflating_ && received_ > 0 && !streamEnded_) return Fail(Fault::Undecodable);
        state_ = State::Done;
        CloseFile();
    }

    QByteArray name_;
    qint64 max_;
    int fd_ = -1;
    State state_ = State::StatusLine;
    QByteArray line_;
    qsizetype lineBytes_ = 0;  // of the current header, chunk line or trailer
    int code_ = 0;
    QList<std::pair<QByteArray, QByteArray>> fields_;
    qint64 left_ = 0;  // of the current chunk, or of the body
    qint64 received_ = 0;
    qint64 decoded_ = 0;
    z_stream z_{};
    bool inflating_ = false;
    bool streamEnded_ = false;
};

class Exchange;
// Every exchange waiting in its loop, innermost last: Cancel ends them all.
std::vector<Exchange*> inFlight;

// One request and its answer, on a connection of its own.
class Exchange {
public:
    Exchange(const QUrl& url, const QString& bodyFile, int timeoutMs, qint64 maxBodyBytes)
        : url_(url), bodyFile_(bodyFile), timeoutMs_(timeoutMs), maxBodyBytes_(maxBodyBytes),
          reader_(bodyFile, maxBodyBytes)
    {
        inFlight.push_back(this);
    }
    ~Exchange() { std::erase(inFlight, this); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void Run()
    {
        // The inactivity limit: restarted by the lookup, the connection and
        // every piece of the answer.
        idle_.setSingleShot(true);
        QObject::connect(&idle_, &QTimer::timeout, &socket_, [this] {
            Stop(QString("Timed out after %1 seconds without an answer: %2")
                     .arg(QString::number(timeoutMs_ / 1000.0), Where()));
        });
        QObject::connect(&socket_, &QTcpSocket::hostFound, &idle_, qOverload<>(&QTimer::start));
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] {
            idle_.start();
            socket_.write(Request());
        });
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
            if (over_) return;
            idle_.start();
            if (!reader_.Feed(socket_.readAll())) Stop(Outcome());
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] {
            if (over_) return;
            if (reader_.Feed(socket_.readAll())) reader_.End();
            Stop(Outcome());
        });
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError err) {
            // The server's close is seen as the connection's end above.
            if (err == QAbstractSocket::RemoteHostClosedError) return;
            if (err == QAbstractSocket::HostNotFoundError) Stop("Host not found: " + Where());
            else if (err == QAbstractSocket::ConnectionRefusedError) Stop("Connection refused: " + Where());
            else Stop(socket_.errorString() + ": " + Where());
        });

        socket_.setProxy(QNetworkProxy::NoProxy);
        socket_.setReadBufferSize(kReadAhead);
        idle_.start(timeoutMs_);
        socket_.connectToHost(url_.host(QUrl::FullyEncoded), static_cast<quint16>(url_.port(80)));
        if (!over_) loop_.exec();
        // Not over yet: the loop was ended from outside, as when the
        // application quits.
        Stop("The fetch was cancelled: " + Where());
        reader_.CloseFile();
    }

    // Ends the exchange, with error or, when it is empty, as a whole
    // answer; not a byte is read after it.
    void Stop(const QString& error)
    {
        if (std::exchange(over_, true)) return;
        error_ = error;
        idle_.stop();
        socket_.abort();
        loop_.quit();
    }

    QString Where() const { return url_.toDisplayString(); }
    int status() const { return reader_.status; }
    const QByteArray& location() const { return reader_.location; }
    const QString& error() const { return error_; }

private:
    QByteArray Request() const
    {
        QByteArray target = url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/')) target.prepend('/');
        const QByteArray host = url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8();
        // Only the codings that the reader decodes are offered.
        return "GET " + target + " HTTP/1.1\r\nHost: " + host +
            "\r\nUser-Agent: Mozilla/5.0\r\nAccept-Encoding: gzip, deflate\r\nConnection: close\r\n\r\n";
    }

    QString Outcome() const
    {
        switch (reader_.fault) {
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
            return "Cannot write " + bodyFile_ + ": " + reader_.writeError;
        case Fault::CutShort:
            return "Connection closed before the whole response arrived: " + Where();
        }
        return {};
    }

    QUrl url_;
    QString bodyFile_;
    int timeoutMs_;
    qint64 maxBodyBytes_;
    Reader reader_;
    QString error_;
    bool over_ = false;
    QEventLoop loop_;
    QTimer idle_;
    // Last, so that it goes first and no signal of it reaches the rest.
    QTcpSocket socket_;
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
        if (!IsRedirect(ex.status()) || ex.location().isEmpty()) return {ex.status(), {}};
        if (hops == kMaxRedirects) return {ex.status(), "Too many redirects: " + url};
        const QUrl next = current.resolved(QUrl::fromEncoded(ex.location()));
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
