#include "platform/httpfetch.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace httpfetch {
namespace {

const char kNoSecure[] = "HTTP Secure Socket is not supported";

// What the client may hold of a body that the file has not taken yet.
constexpr qint64 kReadAhead = 1024 * 1024;

bool IsRedirect(int status)
{
    return (status >= 300 && status <= 303) || status == 307 || status == 308;
}

struct Exchange {
    int status = 0;
    QByteArray location;
    QString error;
};

QString TransportMessage(QNetworkReply::NetworkError err, const QString& fallback, const QUrl& url)
{
    const QString where = url.toDisplayString();
    switch (err) {
    case QNetworkReply::HostNotFoundError:
        return "Host not found: " + where;
    case QNetworkReply::ConnectionRefusedError:
        return "Connection refused: " + where;
    case QNetworkReply::RemoteHostClosedError:
        return "Connection closed before the whole response arrived: " + where;
    default:
        return fallback + ": " + where;
    }
}

QString TooLargeMessage(qint64 maxBodyBytes, const QUrl& url)
{
    return QString("Response larger than %1 MB: %2")
        .arg(QString::number(maxBodyBytes / (1024.0 * 1024.0)), url.toDisplayString());
}

// One request and its response; the body goes to bodyFile as it arrives.
Exchange RequestOnce(QNetworkAccessManager& nam, const QUrl& url, const QString& bodyFile, int timeoutMs,
                     qint64 maxBodyBytes)
{
    Exchange ex;
    QNetworkRequest request(url);
    // Redirects are followed by hand, so each response's body replaces the
    // file and a redirect away from plain http can be refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nam.get(request);
    // Qt reads ahead of the handler below without bound unless told: a
    // server that sends without end would fill the memory before the limit
    // is seen.
    reply->setReadBufferSize(kReadAhead);

    QFile body(bodyFile);
    qint64 received = 0;
    QString localError;
    bool timedOut = false;
    bool tooLarge = false;

    auto refuseAsTooLarge = [&] {
        tooLarge = true;
        localError = TooLargeMessage(maxBodyBytes, url);
        reply->abort();
    };
    auto announcedTooLarge = [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (localError.isEmpty() && length.isValid() && length.toLongLong() > maxBodyBytes) refuseAsTooLarge();
    };
    // The file is created when a response is there to fill it, so a failed
    // connection leaves the previous body alone.
    auto take = [&] {
        if (!localError.isEmpty()) return;
        if (reply->bytesAvailable() > maxBodyBytes - received) {
            refuseAsTooLarge();
            return;
        }
        if (!body.isOpen() && !body.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            localError = "Cannot write " + bodyFile + ": " + body.errorString();
            reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (body.write(chunk) != chunk.size()) {
            localError = "Cannot write " + bodyFile + ": " + body.errorString();
            reply->abort();
            return;
        }
        received += chunk.size();
    };

    QTimer idle;
    idle.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&idle, &QTimer::timeout, reply, [&] { timedOut = true; reply->abort(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, [&] {
        idle.start();
        announcedTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { idle.start(); take(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start(timeoutMs);
    if (!reply->isFinished()) loop.exec();
    if (!reply->isFinished()) {
        // The loop was ended from outside, as when the application quits.
        localError = "The fetch was cancelled: " + url.toDisplayString();
        reply->abort();
    }
    idle.stop();

    ex.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ex.location = reply->rawHeader("Location");
    const QNetworkReply::NetworkError err = reply->error();
    if (ex.status > 0) take();
    body.close();
    // What arrived of a body that was refused is no part of any file.
    if (tooLarge) QFile::remove(bodyFile);

    // Qt flags error statuses (404, 500) as errors too; those are answers.
    // Only a failure below http, or no status at all, is a transport error.
    const bool transport = err != QNetworkReply::NoError &&
        (ex.status == 0 || err < QNetworkReply::ProxyConnectionRefusedError ||
         err == QNetworkReply::ProtocolFailure);
    if (!localError.isEmpty()) {
        ex.error = localError;
    } else if (timedOut) {
        ex.error = QString("Timed out after %1 seconds without an answer: %2")
                       .arg(QString::number(timeoutMs / 1000.0), url.toDisplayString());
    } else if (transport) {
        ex.error = TransportMessage(err, reply->errorString(), url);
    } else if (reply->hasRawHeader("Content-Length") && !reply->hasRawHeader("Content-Encoding") &&
               reply->rawHeader("Content-Length").trimmed().toLongLong() != received) {
        // A body cut short must never pass for the whole file.
        ex.error = TransportMessage(QNetworkReply::RemoteHostClosedError, {}, url);
    }
    reply->deleteLater();
    return ex;
}

}  // namespace

Result Get(const QString& url, const QString& bodyFile, int timeoutMs, qint64 maxBodyBytes)
{
    if (url.isEmpty()) return {0, "Empty URL"};
    if (url.startsWith("https", Qt::CaseInsensitive)) return {0, kNoSecure};
    QUrl current(url);
    if (!current.isValid() || current.scheme() != "http" || current.host().isEmpty())
        return {0, "Not an http URL: " + url};

    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    for (int hops = 0;; ++hops) {
        const Exchange ex = RequestOnce(nam, current, bodyFile, timeoutMs, maxBodyBytes);
        if (!ex.error.isEmpty()) return {ex.status, ex.error};
        if (!IsRedirect(ex.status) || ex.location.isEmpty()) return {ex.status, {}};
        if (hops == kMaxRedirects) return {ex.status, "Too many redirects: " + url};
        const QUrl next = current.resolved(QUrl::fromEncoded(ex.location));
        if (next.scheme() == "https") return {ex.status, kNoSecure};
        if (next.scheme() != "http" || next.host().isEmpty())
            return {ex.status, "Redirected to an unsupported location: " + next.toDisplayString()};
        current = next;
    }
}

}  // namespace httpfetch
