// The bounded download on a loopback server: what it takes and what it refuses.

#include "MachineFixture.h"

#include "BoundedDownload.h"
#include "LoopbackHttpServer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>

namespace {
using Reply = LoopbackHttpServer::Reply;
// Shared limits for most cases. The cases show what the first two fields do. The first caps the
// body: 100 bytes is taken and 101 is refused, and the file size is checked against `maxBytes`.
// The second caps the whole wait: "Silent" with 400 ends in TimedOut.
const BoundedDownload::Limits kSmall{100, 10000, 0};

// Builds one reply for the loopback server. `announced` defaults to `Reply::BodyLength`.
// `Reply::NoLength` announces nothing, and any other number is sent as the length: 80 for a
// 50-byte body in "ShorterThanAnnounced". `stallAfter` is 10 in "StalledHalfWay", where the data
// stops after that many bytes.
Reply Make(int status, QByteArray body, qint64 announced = Reply::BodyLength, bool silent = false,
           int stallAfter = -1)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.announcedLength = announced;
    reply.silent = silent;
    reply.stallAfterBytes = stallAfter;
    return reply;
}

// One case: its name becomes the test name, and `result` is expected both from `Get` into memory
// and from `GetToFile` into a device.
struct DownloadCase {
    const char* name;
    Reply reply;
    BoundedDownload::Limits limits;
    BoundedDownload::Result result;
};

// Each case gets its own server through the fixture, so the paths served by one case never leak
// into the next.
class BoundedDownloadTest : public ::testing::TestWithParam<DownloadCase>
{
protected:
    LoopbackHttpServer server;
};

TEST_P(BoundedDownloadTest, TakesOnlyWholeBodiesWithinTheLimits)
{
    ASSERT_TRUE(server.IsListening());
    const DownloadCase& run = GetParam();
    server.Serve("/f", run.reply);
    // The body starts non-empty, so a refusal that left old bytes in place would fail the
    // emptiness check below.
    QByteArray body = "stale";
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(BoundedDownload::Get(QUrl(server.BaseUrl() + "/f"), run.limits, body), run.result);
    if (run.result == BoundedDownload::Ok) {
        EXPECT_EQ(body, run.reply.body);
    } else {
        // On any result but Ok the body must be empty: no partial data and no stale bytes.
        EXPECT_TRUE(body.isEmpty());
    }
    // The timed cases wait 400 and 300, and every other case must end well before kSmall's 10000
    // total. So this bound shows that a case which fails early never waits out a limit it did not
    // hit. The clock covers only the in-memory `Get`.
    EXPECT_LT(clock.elapsed(), 4000) << "no limit waits longer than it says";

    // The same into a file, streamed.
    QBuffer file;
    // The streamed variant writes into an in-memory `QBuffer` opened for reading and writing.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_EQ(BoundedDownload::GetToFile(QUrl(server.BaseUrl() + "/f"), run.limits, file), run.result);
    if (run.result == BoundedDownload::Ok) {
        EXPECT_EQ(file.data(), run.reply.body);
    }
    // This holds for every result, including refusals. In "SentTooLarge" the server sends 5000
    // bytes, yet at most 100 may reach the device.
    EXPECT_LE(file.size(), run.limits.maxBytes);
}

// "AnnouncedTooLarge" is refused on its announced 101 bytes. "SentTooLarge" announces nothing, so
// only the byte count while reading can stop it. A 302 is an HttpError, so redirects are not
// followed.
INSTANTIATE_TEST_SUITE_P(
    Replies, BoundedDownloadTest,
    ::testing::Values(
        DownloadCase{"Whole", Make(200, QByteArray(100, 'a')), kSmall, BoundedDownload::Ok},
        DownloadCase{"WithoutLength", Make(200, "abc", Reply::NoLength), kSmall, BoundedDownload::Ok},
        DownloadCase{"Empty", Make(200, ""), kSmall, BoundedDownload::Ok},
        DownloadCase{"NotFound", Make(404, "missing"), kSmall, BoundedDownload::HttpError},
        DownloadCase{"ServerError", Make(500, "oops"), kSmall, BoundedDownload::HttpError},
        DownloadCase{"Redirect", Make(302, ""), kSmall, BoundedDownload::HttpError},
        DownloadCase{"AnnouncedTooLarge", Make(200, QByteArray(101, 'a')), kSmall, BoundedDownload::TooLarge},
        DownloadCase{"SentTooLarge", Make(200, QByteArray(5000, 'a'), Reply::NoLength), kSmall,
                     BoundedDownload::TooLarge},
        DownloadCase{"ShorterThanAnnounced", Make(200, QByteArray(50, 'a'), 80), kSmall,
                     BoundedDownload::Incomplete},
        DownloadCase{"Silent", Make(200, "x", Reply::BodyLength, true), {100, 400, 0}, BoundedDownload::TimedOut},
        // Data stops half-way: the wait for more ends long before the total.
        DownloadCase{"StalledHalfWay", Make(200, QByteArray(80, 'a'), Reply::BodyLength, false, 10), {100, 30000, 300},
                     BoundedDownload::TimedOut}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

// Nothing is served here, so every fetch that reaches the server gets an HttpError. The server's
// request log then shows the decoded path exactly as it arrived.
TEST(BoundedDownloadAddressTest, NamesArePercentEncodedAndNothingIsSentWithoutAServer)
{
    LoopbackHttpServer server;
    const QString folder = QString::fromUtf8("/resource/嵌入式资料/update/");
    QByteArray body;
    // Blanks, '#', '?', '%' and non-ASCII characters must all be percent-encoded by `FileUrl`.
    // Otherwise '#' or '?' would cut the path, and '%' would be read as an escape.
    for (const QString& name : {QString("a b#c?.rktqbin"), QString("100%.tqbin"), QString::fromUtf8("固件.rktqbin")}) {
        const QUrl url = BoundedDownload::FileUrl(server.BaseUrl(), folder, name);
        EXPECT_EQ(BoundedDownload::Get(url, kSmall, body), BoundedDownload::HttpError);
        ASSERT_FALSE(server.Requests().isEmpty());
        EXPECT_EQ(server.Requests().last(), folder + name) << url.toString().toStdString();
    }
    // A base ending in '/' and a folder starting with '/' give a single slash, as in "/x/f".
    EXPECT_EQ(BoundedDownload::FileUrl(server.BaseUrl() + "/", "/x/", "f").path(), "/x/f");
    // An empty base, a non-http scheme, an unparsable text and a `file:` URL all give NoAddress,
    // and none of them is sent.
    for (const char* base : {"", "ftp://127.0.0.1/", "not an address", "file:///etc"})
        EXPECT_EQ(BoundedDownload::Get(BoundedDownload::FileUrl(base, folder, "f"), kSmall, body),
                  BoundedDownload::NoAddress)
            << base;
    // Exactly three requests, one from each name in the first loop. The `FileUrl` check above only
    // builds a URL, and the NoAddress cases never connect.
    EXPECT_EQ(server.Requests().size(), 3);
}

TEST(BoundedDownloadAddressTest, ARefusedConnectionFails)
{
    // Listens on a free port and closes it again, so a connection to that port is refused. That is
    // Failed, as opposed to HttpError for a server that answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    QByteArray body;
    EXPECT_EQ(BoundedDownload::Get(QUrl(QString("http://127.0.0.1:%1/f").arg(port)), kSmall, body),
              BoundedDownload::Failed);
}

// `Head` judges by the status and the announced length alone. The method log proves that no GET
// was sent for any of the three paths.
TEST(BoundedDownloadHeadTest, AHeadRequestChecksStatusAndAnnouncedLength)
{
    LoopbackHttpServer server;
    server.Serve("/ok", Make(200, QByteArray(100, 'a')));
    server.Serve("/large", Make(200, QByteArray(101, 'a')));
    server.Serve("/gone", Make(404, "missing"));
    EXPECT_EQ(BoundedDownload::Head(QUrl(server.BaseUrl() + "/ok"), kSmall), BoundedDownload::Ok);
    EXPECT_EQ(BoundedDownload::Head(QUrl(server.BaseUrl() + "/large"), kSmall), BoundedDownload::TooLarge);
    EXPECT_EQ(BoundedDownload::Head(QUrl(server.BaseUrl() + "/gone"), kSmall), BoundedDownload::HttpError);
    EXPECT_EQ(server.Methods(), (QStringList{"HEAD", "HEAD", "HEAD"}));
}

// A device opened read-only takes no bytes, so the download into it reports Failed even though the
// server answers 200.
TEST(BoundedDownloadFileTest, AFileThatTakesNothingFails)
{
    LoopbackHttpServer server;
    server.Serve("/f", Make(200, "abc"));
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_EQ(BoundedDownload::GetToFile(QUrl(server.BaseUrl() + "/f"), kSmall, readOnly), BoundedDownload::Failed);
}
}
