/*
 * Request checks the address, sends a GET or HEAD with redirects left unfollowed, and hands the
 * reply to a ReplyWatch. The watch runs a local event loop until the reply finishes or is aborted;
 * meanwhile the announced length, each arrival of data and two timers may end it, and the first
 * reason recorded is the result. Afterwards Judge weighs status, length and error. FileUrl builds
 * a server file address from its parts.
 */
#include "BoundedDownload.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace {
bool IsHttp(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

int HttpStatus(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsSuccess(int status)
{
    return status >= 200 && status < 300;
}

// Watches one reply: takes its data as it comes (into a byte array or a
// file) and ends it at the first breach of the limits.
class ReplyWatch
{
public:
    ReplyWatch(QNetworkReply& reply, const BoundedDownload::Limits& limits, QByteArray* body, QIODevice* file)
        : m_reply(reply), m_limits(limits), m_body(body), m_file(file)
    {
    }

    BoundedDownload::Result Run()
    {
        QEventLoop loop;
        QTimer total;
        QTimer idle;
        total.setSingleShot(true);
        idle.setSingleShot(true);
        QObject::connect(&m_reply, &QNetworkReply::metaDataChanged, &loop, [this] { CheckAnnounced(); });
        // Each arrival restarts the idle timer, so idleMs bounds the gap between two arrivals, not
        // the whole transfer.
        QObject::connect(&m_reply, &QNetworkReply::readyRead, &loop, [this, &idle] {
            if (m_limits.idleMs > 0)
                idle.start(m_limits.idleMs);
            Take();
        });
        QObject::connect(&m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&total, &QTimer::timeout, &loop, [this] { End(BoundedDownload::TimedOut); });
        QObject::connect(&idle, &QTimer::timeout, &loop, [this] { End(BoundedDownload::TimedOut); });
        total.start(m_limits.totalMs);
        if (m_limits.idleMs > 0)
            idle.start(m_limits.idleMs);
        // A reply that has already finished would never emit finished into the loop, so the loop
        // is skipped.
        if (!m_reply.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (m_result == BoundedDownload::Ok) {
            // Data that came after the last readyRead is taken here, before the received length is
            // compared.
            Take();
            m_result = Judge();
        }
        if (m_result != BoundedDownload::Ok && m_body)
            m_body->clear();
        return m_result;
    }

private:
    void End(BoundedDownload::Result result)
    {
        // Only the first reason is kept, so a timer or data arriving after the abort cannot
        // replace it. The abort ends the reply, and its finished signal quits the loop.
        if (m_result == BoundedDownload::Ok)
            m_result = result;
        m_reply.abort();
    }

    void CheckAnnounced()
    {
        const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
        // The reply is refused on the Content-Length header alone, before any of the body is read.
        if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
            End(BoundedDownload::TooLarge);
    }

    void Take()
    {
        while (m_result == BoundedDownload::Ok && m_reply.bytesAvailable() > 0) {
            // Reading at most one byte past the cap is enough to see the cap broken: with maxBytes
            // 10 and 8 received, at most 3 bytes are read, and 11 received means TooLarge. Bytes
            // past the cap are never stored.
            const QByteArray part = m_reply.read(qMin<qint64>(kPartBytes, m_limits.maxBytes + 1 - m_received));
            if (part.isEmpty())
                return;
            m_received += part.size();
            if (m_received > m_limits.maxBytes) {
                End(BoundedDownload::TooLarge);
            } else if (m_body) {
                *m_body += part;
            } else if (m_file && m_file->write(part) != part.size()) {
                End(BoundedDownload::Failed);
            }
        }
    }

    BoundedDownload::Result Judge() const
    {
        const int status = HttpStatus(m_reply);
        // The order of the verdicts matters: a 404 is HttpError even when its body is also short,
        // and with redirects unfollowed a 301 is HttpError too. A status of 0, meaning no HTTP
        // answer, passes this check and ends as Failed below.
        if (status != 0 && !IsSuccess(status))
            return BoundedDownload::HttpError;
        const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
        // A HEAD reply announces the length of a body it does not send.
        const bool head = m_reply.operation() == QNetworkAccessManager::HeadOperation;
        if (!head && length.isValid() && length.toLongLong() != m_received)
            return BoundedDownload::Incomplete;
        if (m_reply.error() != QNetworkReply::NoError || !IsSuccess(status))
            return BoundedDownload::Failed;
        return BoundedDownload::Ok;
    }

    static constexpr qint64 kPartBytes = 1024 * 1024;

    QNetworkReply& m_reply;
    const BoundedDownload::Limits m_limits;
    QByteArray* m_body;
    QIODevice* m_file;
    qint64 m_received = 0;
    BoundedDownload::Result m_result = BoundedDownload::Ok;
};

enum class Operation { Get, Head };

BoundedDownload::Result Request(Operation operation, const QUrl& url, const BoundedDownload::Limits& limits,
                                QByteArray* body, QIODevice* file, QNetworkAccessManager* manager)
{
    if (!IsHttp(url))
        return BoundedDownload::NoAddress;
    QNetworkAccessManager own;
    QNetworkAccessManager& through = manager ? *manager : own;
    QNetworkRequest request(url);
    // A redirect could lead anywhere; the server answers the file itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // reply was declared after own, so it is destroyed first when Request returns.
    std::unique_ptr<QNetworkReply> reply(operation == Operation::Head ? through.head(request) : through.get(request));
    return ReplyWatch(*reply, limits, body, file).Run();
}
}

BoundedDownload::Result BoundedDownload::Get(const QUrl& url, const Limits& limits, QByteArray& body,
                                             QNetworkAccessManager* manager)
{
    body.clear();
    return Request(Operation::Get, url, limits, &body, nullptr, manager);
}

BoundedDownload::Result BoundedDownload::GetToFile(const QUrl& url, const Limits& limits, QIODevice& file,
                                                   QNetworkAccessManager* manager)
{
    return Request(Operation::Get, url, limits, nullptr, &file, manager);
}

BoundedDownload::Result BoundedDownload::Head(const QUrl& url, const Limits& limits, QNetworkAccessManager* manager)
{
    return Request(Operation::Head, url, limits, nullptr, nullptr, manager);
}

QUrl BoundedDownload::FileUrl(const QString& base, const QString& folder, const QString& name)
{
    QUrl url(base.trimmed(), QUrl::StrictMode);
    if (!IsHttp(url))
        return QUrl();
    QString path = url.path(QUrl::FullyDecoded);
    if (path.endsWith(QLatin1Char('/')) && folder.startsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + folder + name, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}
