/*
 * Tests the command client against the in-process server that InitServer starts, or against a raw
 * listening socket that stands in for a controller. Each test builds a client and attaches
 * ClientSignals so its signals are queued onto the test thread. It then connects to loopback and
 * uses WaitFor to wait for replies, close signals or thread counts. A thread count taken with
 * SettledThreadCount before the client exists is the mark that every thread the link started has
 * ended.
 */
#include "HSXCommClient.h"
#include "HSXLimits.h"
#include "HSXServer.h"
#include "HSXServerManager.h"
#include "LinkTestSupport.h"
#include "WorkerThreads.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A client whose index counter starts where the test says.
class IndexedClient : public HSXCommClient
{
public:
    // The constructor writes the inherited counter directly, so a test can start the indices just
    // below the point where they restart.
    explicit IndexedClient(int lastIndex) { m_nCmdIndex = lastIndex; }
};

// A client's signals as this (GUI) thread receives them, whichever of the
// client's threads emitted them.
class ClientSignals : public QObject
{
public:
    explicit ClientSignals(HSXCommClient& client)
    {
        // Each connection is queued to this object, so the vectors and counter only change on the
        // test thread and the test can read them without locks.
        connect(&client, &HSXCommClient::RecvSocketCmd, this, [this](const HSXCmd& cmd) { replies.append(cmd); },
                Qt::QueuedConnection);
        // QOverload picks one of the two ConnectClosed overloads. closed counts the no-argument
        // one and closedFds keeps the descriptor from the other, so a test can check that each
        // fired exactly once.
        connect(&client, QOverload<>::of(&HSXCommClient::ConnectClosed), this, [this] { ++closed; },
                Qt::QueuedConnection);
        connect(&client, QOverload<int>::of(&HSXCommClient::ConnectClosed), this,
                [this](int fd) { closedFds.append(fd); }, Qt::QueuedConnection);
    }
    QVector<HSXCmd> replies;
    int closed = 0;
    QVector<int> closedFds;
};

// A controller stand-in listening on the HSX port; -1 when it cannot.
int ListenAsController()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(HSXLimits::kTcpPort);
    // The backlog is 1 because only one client connects at a time. Binding fails, for example,
    // while the in-process server holds the port.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// Blocking; false when the connection failed on the way.
bool SendAll(int fd, const QByteArray& bytes)
{
    for (qint64 sent = 0; sent < bytes.size();) {
        // send may write fewer bytes than asked, hence the loop. MSG_NOSIGNAL makes a closed peer
        // give an error instead of a SIGPIPE that would end the test process, and 0 bytes also
        // counts as failure.
        const ssize_t now = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (now <= 0)
            return false;
        sent += now;
    }
    return true;
}

class HSXClientTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // This is taken after the fixture's own setup and before any client or server exists, so
        // it counts only the threads that outlive every link.
        baselineThreads = SettledThreadCount();
    }

    // Until this process runs the number of threads expected.
    static ::testing::AssertionResult ThreadsAre(int expected)
    {
        // The count is polled until it matches, because threads end a little after the objects
        // that own them. A failure reports the count actually seen.
        if (WaitFor([expected] { return ThreadCount() == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ThreadCount() << " threads, " << expected << " expected";
    }

    static HSXCmd Command(const QString& name, int type = 0)
    {
        HSXCmd cmd;
        cmd.type = type;
        cmd.name = name;
        return cmd;
    }

    int baselineThreads = 0;
};
}

TEST_F(HSXClientTest, CommandsGetRisingIndicesAndTheirRepliesArrive)
{
    InitServer();
    ReplySlot slot;
    // This is measured after InitServer, so the check after the block shows that the client's own
    // threads ended when the client was destroyed.
    const int serverThreads = SettledThreadCount();
    {
        IndexedClient client(99999999);
        ClientSignals signals_(client);
        ASSERT_TRUE(client.Connected(QStringLiteral("127.0.0.1")));
        for (int i = 0; i < 3; ++i) {
            HSXCmd cmd = Command(QStringLiteral("Step"));
            client.AddSendCMD(cmd);
        }
        ASSERT_TRUE(WaitFor([&] { return signals_.replies.size() == 3; }));
        QVector<int> indices;
        for (const HSXCmd& reply : signals_.replies)
            indices.append(reply.index);
        // The counter starts at 99999999. The first two commands get 100000000 and 100000001, and
        // the third restarts at 1.
        EXPECT_EQ(indices, (QVector<int>{100000000, 100000001, 1}));
        EXPECT_EQ(signals_.replies.first().params, QStringList{"Step"});

        HSXCmd first = Command(QStringLiteral("Fresh"));
        HSXCommClient fresh;
        // An unconnected client with its default counter hands out 1 as its first index.
        fresh.GenCMDIndex(first);
        EXPECT_EQ(first.index, 1);
    }
    EXPECT_TRUE(ThreadsAre(serverThreads));
}

TEST_F(HSXClientTest, AStatusRequestGoesByUdpAndIsAnswered)
{
    InitServer();
    HSXCommClient client;
    ClientSignals signals_(client);
    ASSERT_TRUE(client.Connected(QStringLiteral("127.0.0.1")));
    // Type 1 marks the status request. Its answer keeps type 1 and the client's first index, and
    // it carries five parameters.
    HSXCmd status = Command(QStringLiteral("InquireStatus"), 1);
    client.AddSendCMD(status);
    ASSERT_TRUE(WaitFor([&] { return signals_.replies.size() == 1; }));
    const HSXCmd answer = signals_.replies.first();
    EXPECT_EQ(answer.type, 1);
    EXPECT_EQ(answer.index, 1);
    EXPECT_EQ(answer.params.size(), 5);
}

TEST_F(HSXClientTest, AClosedServerEndsTheLinkOnce)
{
    InitServer();
    const int serverThreads = SettledThreadCount();
    HSXCommClient client;
    ClientSignals signals_(client);
    ASSERT_TRUE(client.Connected(QStringLiteral("127.0.0.1")));
    // The descriptor is read before the link closes, because the close signal is expected to
    // report this same number.
    const int fd = client.SocketFD();
    ASSERT_TRUE(WaitFor([] { return HSXServer::Instance()->ClientCount() == 1; }));
    CloseServer();
    ASSERT_TRUE(WaitFor([&] { return signals_.closedFds.size() == 1; }));
    EXPECT_EQ(signals_.closed, 1);
    EXPECT_EQ(signals_.closedFds, QVector<int>{fd});
    // The client's threads and the server's accept and host threads are gone;
    // the UDP channel and the discovery responder serve on.
    EXPECT_TRUE(ThreadsAre(serverThreads - 1));
    // The client's threads are joined: whatever they emitted has been posted.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(signals_.closed, 1);
    EXPECT_EQ(signals_.closedFds.size(), 1);
}

TEST_F(HSXClientTest, AResetEndsTheLinkOnceAndItsThreads)
{
    // A controller stand-in that resets every connection it accepts.
    const int listener = ListenAsController();
    ASSERT_GE(listener, 0);
    {
        HSXCommClient client;
        ClientSignals signals_(client);
        ASSERT_TRUE(client.Connected(QStringLiteral("127.0.0.1")));
        const int accepted = ::accept(listener, nullptr, nullptr);
        // A linger of zero seconds makes close send a reset instead of an orderly shutdown.
        linger immediate{1, 0};
        ::setsockopt(accepted, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
        ::close(accepted);
        ASSERT_TRUE(WaitFor([&] { return signals_.closedFds.size() == 1; }));
        EXPECT_EQ(signals_.closed, 1);
        // No server runs in this test, so reaching the baseline means all the client's threads
        // ended while the client object is still alive.
        EXPECT_TRUE(ThreadsAre(baselineThreads));
    }
    ::close(listener);
}

TEST_F(HSXClientTest, TheManagerKnowsOnlyConnectedControllers)
{
    HSXServerManager* manager = HSXServerManager::Instance();
    manager->QueryServer();
    EXPECT_TRUE(manager->GetServers().isEmpty());
    EXPECT_FALSE(manager->HasServer(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(manager->HasServer(QStringLiteral("not an address")));
    QSet<QString> found{QStringLiteral("10.0.0.1")};
    // The set starts with an entry, so finding it empty after the query shows the entry was not
    // kept when no controller answered.
    QueryTQU5000Card(found, nullptr, 2000);
    EXPECT_TRUE(found.isEmpty());
}

// A controller that sends a reply line without end: the client lets it go
// once it passes the limit, says so, and takes the next line as usual.
TEST_F(HSXClientTest, AReplyLinePastItsLimitIsDroppedAndTheLinkGoesOn)
{
    const int listener = ListenAsController();
    ASSERT_GE(listener, 0);
    LogCapture log;
    HSXCommClient client;
    ClientSignals signals_(client);
    ASSERT_TRUE(client.Connected(QStringLiteral("127.0.0.1")));
    const int controller = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(controller, 0);

    // A sampler thread reads the held byte count every 100 µs and keeps the highest value. It is
    // the only writer, so the separate load and store cannot lose a value.
    std::atomic<qint64> most{0};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling.load()) {
            most.store(std::max(most.load(), client.ReplyBytesHeld()));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    RunInWorker([&] {
        const QByteArray junk(1 << 20, 'j');
        // The junk has no line end and runs 8 MiB past kMaxLineBytes, in 1 MiB sends from a worker
        // so this thread stays free to wait.
        for (qint64 sent = 0; sent < HSXLimits::kMaxLineBytes + (8 << 20); sent += junk.size())
            ASSERT_TRUE(SendAll(controller, junk));
        // The newline ends the junk. The well-formed reply after it, with index 7, must arrive as
        // usual.
        EXPECT_TRUE(SendAll(controller, "\nTQU5000;0;After;0;7;0,done;\n"));
    });
    EXPECT_TRUE(WaitFor([&] { return signals_.replies.size() == 1; }, 20000));
    sampling.store(false);
    sampler.join();
    ASSERT_EQ(signals_.replies.size(), 1);
    EXPECT_EQ(signals_.replies.first().name, QStringLiteral("After"));
    EXPECT_EQ(signals_.replies.first().index, 7);
    // The peak never passed the limit, and nothing stays held once the junk is dropped. The close
    // count of zero shows the link was kept.
    EXPECT_LE(most.load(), HSXLimits::kMaxLineBytes);
    EXPECT_EQ(client.ReplyBytesHeld(), 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("passed 16 MiB without a line end")));
    EXPECT_EQ(signals_.closed, 0);
    ::close(controller);
    ::close(listener);
}
