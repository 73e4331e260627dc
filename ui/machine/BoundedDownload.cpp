#include "BoundedDownload.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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

// Watches one reply: takes its data as it comes and ends it at the first
// breach of the limits.
class ReplyWatch
{
public:
    ReplyWatch(QNetworkReply& reply, const BoundedDownload::Limits& limits, QByteArray& body)
        : m_reply(reply), m_limits(limits), m_body(body)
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
        if (!m_reply.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (m_result == BoundedDownload::Ok) {
            Take();
            m_result = Judge();
        }
        if (m_result != BoundedDownload::Ok)
            m_body.clear();
        return m_result;
    }

private:
    void End(BoundedDownload::Result result)
    {
        if (m_result == BoundedDownload::Ok)
            m_result = result;
        m_reply.abort();
    }

    void CheckAnnounced()
    {
        const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
            End(BoundedDownload::TooLarge);
    }

    void Take()
    {
        if (m_result != BoundedDownload::Ok)
            return;
        m_body += m_reply.read(m_limits.maxBytes + 1 - m_body.size());
        if (m_body.size() > m_limits.maxBytes)
            End(BoundedDownload::TooLarge);
    }

    BoundedDownload::Result Judge() const
    {
        const int status = HttpStatus(m_reply);
        if (status != 0 && !IsSuccess(status))
            return BoundedDownload::HttpError;
        const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != m_body.size())
            return BoundedDownload::Incomplete;
        if (m_reply.error() != QNetworkReply::NoError || !IsSuccess(status))
            return BoundedDownload::Failed;
        return BoundedDownload::Ok;
    }

    QNetworkReply& m_reply;
    const BoundedDownload::Limits m_limits;
    QByteArray& m_body;
    BoundedDownload::Result m_result = BoundedDownload::Ok;
};
}

BoundedDownload::Result BoundedDownload::Get(const QUrl& url, const Limits& limits, QByteArray& body)
{
    body.clear();
    if (!IsHttp(url))
        return NoAddress;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // A redirect could lead anywhere; the server answers the file itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    return ReplyWatch(*reply, limits, body).Run();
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
