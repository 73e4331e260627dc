#include "HSXLimits.h"
#include "HSXServer.h"
#include "LinkTestSupport.h"
#include "PeerNetwork.h"
#include "WorkerThreads.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
// The host sends a command and its reply is the next line it reads.
void ExpectRoundTrip(TcpPeer& host, int index)
{
    ASSERT_TRUE(host.Send(CommandLine(QStringLiteral("Ping"), index)));
    QByteArray line;
    ASSERT_TRUE(host.ReadLine(line));
    HSXCmd reply;
    ASSERT_TRUE(HSXCmd::FromString(QString::fromUtf8(line), reply)) << line.constData();
    EXPECT_EQ(reply.index, index);
}

// One server for each test, with a well-behaved host that must keep getting
// its replies whatever the other peers do, while the GUI thread never stalls
// and every thread a peer cost is gone once it has gone.
class HSXServerTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        InitServer();
        ASSERT_NE(HSXServer::Instance(), nullptr);
        slot = std::make_unique<ReplySlot>();
        ASSERT_TRUE(goodHost.Connect(HSXLimits::kTcpPort));
        ExpectRoundTrip(goodHost, 1);
        baselineThreads = SettledThreadCount();
        gaps = std::make_unique<GapWatch>();
    }

    void TearDown() override
    {
        // A fresh host's round trip: every connection made before it has
        // been taken on by then (the listener accepts in order).
        {
            TcpPeer probe;
            ASSERT_TRUE(probe.Connect(HSXLimits::kTcpPort));
            ExpectRoundTrip(probe, 424242);
        }
        ExpectRoundTrip(goodHost, 2);
        EXPECT_TRUE(WaitFor([&] {
            return HSXServer::Instance()->ClientCount() == 1 && ThreadCount() == baselineThreads;
        }, 10000)) << HSXServer::Instance()->ClientCount() << " hosts, " << ThreadCount() << " threads for "
                   << baselineThreads;
        EXPECT_LT(gaps->LongestGapMs(), kGuiGapLimitMs);
        gaps.reset();
        slot.reset();
        LinkFixture::TearDown();
    }

    // Reads replies until the one with that index; the indices read.
    QVector<int> RepliesUpTo(TcpPeer& host, int lastIndex)
    {
        QVector<int> indices;
        QByteArray line;
        while (host.ReadLine(line)) {
            HSXCmd reply;
            if (!HSXCmd::FromString(QString::fromUtf8(line), reply))
                break;
            indices.append(reply.index);
            if (reply.index == lastIndex)
                break;
        }
        return indices;
    }

    LogCapture log;
    std::unique_ptr<ReplySlot> slot;
    std::unique_ptr<GapWatch> gaps;
    TcpPeer goodHost;
    int baselineThreads = 0;
};

// A command line of about `size` bytes, built without the copies of HSXCmd.
QByteArray BigLine(int index, const QByteArray& param)
{
    QByteArray line;
    line.reserve(param.size() + 40);
    line.append("TQU5000;0;Flood;0;").append(QByteArray::number(index)).append(';').append(param).append(";\n");
    return line;
}

// 1, 2, ... last.
QVector<int> Indices(int last)
{
    QVector<int> indices;
    for (int i = 1; i <= last; ++i)
        indices.append(i);
    return indices;
}

QByteArray RandomBytesWithoutNul(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(1 + QRandomGenerator::global()->bounded(255));
    return bytes;
}
}

TEST_F(HSXServerTest, LinesBecomeCommandsInOrderWhateverTheSegments)
{
    const QByteArray a = CommandLine("A", 1);
    const QByteArray b = CommandLine("B", 2);
    QByteArray crlf = CommandLine("C", 3);
    crlf.insert(crlf.size() - 1, '\r');
    struct Case
    {
        const char* what;
        QVector<QByteArray> segments;
        QVector<int> answered;
    };
    QVector<QByteArray> byteByByte;
    for (char c : a)
        byteByByte.append(QByteArray(1, c));
    const Case cases[] = {
        {"two lines in one segment", {a + b}, {1, 2}},
        {"a line split at every byte", byteByByte, {1}},
        {"CR LF endings", {crlf}, {3}},
        {"a NUL cuts its chunk", {a + QByteArray(1, '\0') + b}, {1}},
        {"an unparsable line, then a good one", {"TQU5000;0;Bad;x;9;;\n" + b}, {2}},
        {"a line with the wrong magic word", {"NOPE;0;A;0;1;;\n"}, {}},
        {"a line beyond ASCII", {CommandLine(QString::fromUtf8("标记"), 4, QString::fromUtf8("第一行"))}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpPeer host;
        ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
        host.SetNoDelay();
        const int before = slot->Received();
        for (const QByteArray& segment : c.segments)
            ASSERT_TRUE(host.Send(segment));
        // The probe must not share a chunk with a NUL byte that drops it.
        ASSERT_TRUE(WaitFor([&] { return slot->Received() == before + c.answered.size(); }));
        ASSERT_TRUE(host.Send(CommandLine("Probe", 99)));
        EXPECT_EQ(RepliesUpTo(host, 99), c.answered + QVector<int>{99});
        // Answered or refused, no line stays counted.
        EXPECT_TRUE(WaitFor([] { return HSXServer::Instance()->BufferedBytes() == 0; }))
            << HSXServer::Instance()->BufferedBytes();
    }
}

TEST_F(HSXServerTest, HalfALineWaitsForItsRest)
{
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
    const QByteArray line = CommandLine("Half", 5);
    ASSERT_TRUE(host.Send(line.left(10)));
    ASSERT_TRUE(WaitFor([] { return HSXServer::Instance()->BufferedBytes() == 10; }));
    ASSERT_TRUE(host.Send(line.mid(10)));
    EXPECT_EQ(RepliesUpTo(host, 5), QVector<int>{5});
    EXPECT_EQ(slot->Received(), 2);
}

TEST_F(HSXServerTest, PeersThatLeaveAtOnceLeaveNothingBehind)
{
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "FIN");
        TcpPeer host;
        ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
        if (reset)
            host.Reset();
        else
            host.Close();
    }
    // A peer that resets in the middle of a line and of its replies.
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
    ASSERT_TRUE(host.Send(CommandLine("Gone", 1) + "TQU5000;0;Ha"));
    ASSERT_TRUE(WaitFor([&] { return slot->Received() == 2; }));
    host.Reset();
}

TEST_F(HSXServerTest, JunkWithoutLineEndsDoesNotStopTheNextLine)
{
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
    RunInWorker([&] { EXPECT_TRUE(host.Send(RandomBytesWithoutNul(1 << 20) + '\n' + CommandLine("AfterJunk", 7))); });
    EXPECT_EQ(RepliesUpTo(host, 7), QVector<int>{7});
}

TEST_F(HSXServerTest, AnUnfinishedLinePast16MiBClosesItsHost)
{
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
    const QByteArray flood(int(HSXLimits::kMaxLineBytes) + (1 << 20), 'x');
    // The send fails part way once the server has closed the host.
    RunInWorker([&] { host.Send(flood); });
    EXPECT_TRUE(host.WaitClosed());
    EXPECT_TRUE(log.WaitFor(QStringLiteral("passed 16 MiB")));
    EXPECT_TRUE(WaitFor([] { return HSXServer::Instance()->BufferedBytes() == 0; }));
}

TEST_F(HSXServerTest, ALargeReplyReachesASlowReaderWholeAndInOrder)
{
    const QString big(3 << 20, QLatin1Char('r'));
    slot->SetAnswer([big](HSXCmd& reply, int) {
        if (reply.name == QLatin1String("Big"))
            reply.params = QStringList{big};
        return true;
    });
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort, 64 << 10));
    ASSERT_TRUE(host.Send(CommandLine("Big", 1) + CommandLine("After", 2)));
    QByteArray first;
    QByteArray second;
    ASSERT_TRUE(host.ReadLine(first, 20000));
    ASSERT_TRUE(host.ReadLine(second));
    HSXCmd expected;
    expected.name = "Big";
    expected.index = 1;
    expected.params = QStringList{big};
    EXPECT_TRUE(first + '\n' == expected.ToString().toUtf8());
    EXPECT_TRUE(second.startsWith("TQU5000;0;After;0;2;"));
}

TEST_F(HSXServerTest, AHostThatTakesNoneOfItsRepliesIsClosedPastTheirLimit)
{
    const QString half(512 << 10, QLatin1Char('h'));
    slot->SetAnswer([half](HSXCmd& reply, int) {
        if (reply.name == QLatin1String("Deaf"))
            reply.params = QStringList{half};
        return true;
    });
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort, 4096));
    QByteArray lines;
    for (int i = 1; i <= 20; ++i)
        lines += CommandLine("Deaf", i);
    ASSERT_TRUE(host.Send(lines));
    EXPECT_TRUE(log.WaitFor(QStringLiteral("waiting replies passed 4 MiB")));
    EXPECT_TRUE(WaitFor([] { return HSXServer::Instance()->BufferedBytes() == 0; }));
}

TEST_F(HSXServerTest, AReplyToAHostThatHasGoneReachesNobodyEvenOnItsDescriptorNumber)
{
    int heldConnection = HSXServer::NoConnection;
    HSXCmd held;
    slot->SetAnswer([&](HSXCmd& reply, int connection) {
        if (reply.name != QLatin1String("Hold"))
            return true;
        held = reply;
        heldConnection = connection;
        return false;
    });
    int oldDescriptor = -1;
    {
        TcpPeer leaving;
        ASSERT_TRUE(leaving.Connect(HSXLimits::kTcpPort));
        ASSERT_TRUE(leaving.Send(CommandLine("Hold", 1)));
        ASSERT_TRUE(WaitFor([&] { return heldConnection != HSXServer::NoConnection; }));
        for (const ClientAddr& client : HSXServer::Instance()->Clients()) {
            if (client.serial == heldConnection)
                oldDescriptor = client.fd;
        }
    }
    ASSERT_TRUE(WaitFor([] { return HSXServer::Instance()->ClientCount() == 1; }));
    TcpPeer newcomer;
    ASSERT_TRUE(newcomer.Connect(HSXLimits::kTcpPort));
    ASSERT_TRUE(WaitFor([] { return HSXServer::Instance()->ClientCount() == 2; }));
    int newDescriptor = -1;
    int newConnection = HSXServer::NoConnection;
    for (const ClientAddr& client : HSXServer::Instance()->Clients()) {
        if (client.serial > newConnection) {
            newDescriptor = client.fd;
            newConnection = client.serial;
        }
    }
    EXPECT_EQ(newDescriptor, oldDescriptor);
    EXPECT_NE(newConnection, heldConnection);

    HSXServer::WriteTcpMsg(held, heldConnection);
    ASSERT_TRUE(newcomer.Send(CommandLine("Mine", 8)));
    EXPECT_EQ(RepliesUpTo(newcomer, 8), QVector<int>{8});
}

TEST_F(HSXServerTest, ManyCommandsFromAHostThatDoesNotReadAreAllAnsweredInOrder)
{
    const int count = 20000;
    slot->KeepCommands(false);
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
    // Built and sent by a worker: the GUI thread stays free for the server.
    RunInWorker([&] {
        QByteArray lines;
        for (int i = 1; i <= count; ++i)
            lines += CommandLine("Short", i);
        EXPECT_TRUE(host.Send(lines));
    });
    ASSERT_TRUE(WaitFor([&] { return slot->Received() == count + 1; }, 20000));
    int inOrder = 0;
    RunInWorker([&] {
        QByteArray line;
        while (inOrder < count && host.ReadLine(line)
               && line.startsWith("TQU5000;0;Short;0;" + QByteArray::number(inOrder + 1) + ";"))
            ++inOrder;
    });
    EXPECT_EQ(inOrder, count);
}

TEST_F(HSXServerTest, FloodingHostsWaitForASlowExecutorWithinTheTotalLimit)
{
    const int hosts = 8;
    const int linesPerHost = 24;
    const QByteArray param(1 << 20, 'p');
    slot->KeepCommands(false);
    slot->SetAnswer([](HSXCmd& reply, int) {
        // An executor that takes its time over every command (not so long
        // that a queue of them holds up the GUI thread's timers).
        QThread::usleep(3000);
        reply.params = QStringList{QStringLiteral("0")};
        return true;
    });
    std::atomic<qint64> most{0};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling.load()) {
            const qint64 now = HSXServer::Instance()->BufferedBytes();
            if (now > most.load())
                most.store(now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto peers = ConnectedPeers(hosts, HSXLimits::kTcpPort);
    SendFromWorkers(peers, [&](TcpPeer& peer) {
        for (int i = 1; i <= linesPerHost; ++i)
            EXPECT_TRUE(peer.Send(BigLine(i, param)));
    });
    for (auto& peer : peers)
        EXPECT_EQ(RepliesUpTo(*peer, linesPerHost), Indices(linesPerHost));
    sampling.store(false);
    sampler.join();
    EXPECT_LE(most.load(), HSXLimits::kMaxTotalBytes + hosts * qint64(HSXLimits::kReceiveSize));
}

TEST_F(HSXServerTest, WhenUnfinishedLinesFillTheTotalTheLongestGoes)
{
    const int hosts = 5;
    const QByteArray part(15 << 20, 'u');
    const auto peers = ConnectedPeers(hosts, HSXLimits::kTcpPort);
    // The closed one's send may fail.
    SendFromWorkers(peers, [&](TcpPeer& peer) { peer.Send("TQU5000;0;Long;0;1;" + part); });
    EXPECT_TRUE(log.WaitFor(QStringLiteral("was the longest")));
    ExpectRoundTrip(goodHost, 3);
    const auto closedPeers = [&] {
        int closed = 0;
        for (auto& peer : peers)
            closed += peer->LooksOpen() ? 0 : 1;
        return closed;
    };
    EXPECT_TRUE(WaitFor([&] { return closedPeers() == 1; }));
    EXPECT_EQ(closedPeers(), 1);
    EXPECT_LT(HSXServer::Instance()->BufferedBytes(), HSXLimits::kMaxTotalBytes);
}

TEST_F(HSXServerTest, AHostAfterTheLastPlaceTakesThePlaceOfTheOneIdleLongest)
{
    std::vector<std::unique_ptr<TcpPeer>> peers;
    // In small bursts from a worker: a burst past the listen backlog would
    // make a connect wait a second for its retry.
    RunInWorker([&] {
        for (int i = 1; i < HSXLimits::kMaxHosts; ++i) {
            peers.push_back(std::make_unique<TcpPeer>());
            EXPECT_TRUE(peers.back()->Connect(HSXLimits::kTcpPort));
            for (int wait = 0; i % 10 == 0 && HSXServer::Instance()->ClientCount() <= i && wait < 5000; ++wait)
                QThread::msleep(1);
        }
    });
    ASSERT_TRUE(WaitFor([] { return HSXServer::Instance()->ClientCount() == HSXLimits::kMaxHosts; }));
    // The well-behaved host has been heard since the first peer connected;
    // the peers, connected one after the other, have said nothing.
    ExpectRoundTrip(goodHost, 3);
    TcpPeer newcomer;
    ASSERT_TRUE(newcomer.Connect(HSXLimits::kTcpPort));
    ExpectRoundTrip(newcomer, 9);
    EXPECT_TRUE(peers.front()->WaitClosed());
    EXPECT_TRUE(log.WaitFor(QStringLiteral("was idle longest")));
    EXPECT_EQ(HSXServer::Instance()->ClientCount(), HSXLimits::kMaxHosts);
    for (size_t i = 1; i < peers.size(); ++i)
        EXPECT_TRUE(peers[i]->LooksOpen()) << i;
    ExpectRoundTrip(*peers.back(), 10);
}

namespace {
// Hosts on a network the test cuts off, so they vanish without closing. The
// server probes a silent host after a second, then every second, and gives
// up after two probes unanswered.
class HSXVanishedHostTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        const QString refused = network.Open();
        if (!refused.isEmpty())
            GTEST_SKIP() << "no network to cut hosts off: " << refused.toStdString();
        HSXServer::InitHSXServer(KeepAlive());
        slot = std::make_unique<ReplySlot>();
    }
    void TearDown() override
    {
        slot.reset();
        LinkFixture::TearDown();
    }

    static HSXLimits::KeepAlive KeepAlive()
    {
        HSXLimits::KeepAlive keepAlive;
        keepAlive.idleSeconds = 1;
        keepAlive.intervalSeconds = 1;
        keepAlive.probes = 2;
        return keepAlive;
    }

    PeerNetwork network;
    std::unique_ptr<ReplySlot> slot;
    LogCapture log;
};
}

TEST_F(HSXVanishedHostTest, HostsThatVanishLoseTheirPlacesAndKeepNoNewHostOut)
{
    for (int i = 0; i < HSXLimits::kMaxHosts; ++i)
        ASSERT_GE(network.Connect(HSXLimits::kTcpPort), 0) << i;
    ASSERT_TRUE(WaitFor([] { return HSXServer::Instance()->ClientCount() == HSXLimits::kMaxHosts; }));
    ASSERT_TRUE(network.Cut());

    // Every place is held by a host that has gone without a word.
    TcpPeer newcomer;
    ASSERT_TRUE(newcomer.Connect(HSXLimits::kTcpPort));
    ExpectRoundTrip(newcomer, 1);

    // The probes find the others; the guard leaves the probe timers some slack.
    EXPECT_TRUE(WaitFor([] { return HSXServer::Instance()->ClientCount() == 1; }, KeepAlive().BoundMs() + 3000))
        << HSXServer::Instance()->ClientCount() << " hosts";
    EXPECT_TRUE(log.Contains(QStringLiteral("answered no keep-alive probe"))
                || log.Contains(QStringLiteral("became unreachable")));
    ExpectRoundTrip(newcomer, 2);
}

namespace {
// With the executor stalled, what the server holds must stop growing at its
// limits: the hosts wait in TCP, and nothing is dropped.
class HSXServerLimitTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        InitServer();
        slot = std::make_unique<ReplySlot>();
        slot->KeepCommands(false);
    }
    void TearDown() override
    {
        slot.reset();
        LinkFixture::TearDown();
    }

    // The GUI thread, and with it the executor, does nothing while the hosts
    // send; returns the most the server held once that stopped growing.
    // The GUI thread, and with it the executor, does nothing while the hosts
    // send; returns the most the server held once neither it nor what the
    // hosts have sent has moved for a while.
    static qint64 HeldWhileStalled(const std::atomic<qint64>& sent)
    {
        qint64 most = 0;
        qint64 lastHeld = -1;
        qint64 lastSent = -1;
        QElapsedTimer stable;
        stable.start();
        QElapsedTimer limit;
        limit.start();
        while (stable.elapsed() < 500 && limit.elapsed() < 60000) {
            const qint64 held = HSXServer::Instance()->BufferedBytes();
            most = qMax(most, held);
            if (held != lastHeld || sent.load() != lastSent)
                stable.restart();
            lastHeld = held;
            lastSent = sent.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return most;
    }

    std::unique_ptr<ReplySlot> slot;
};
}

TEST_F(HSXServerLimitTest, AStalledExecutorStopsTheHostsAtTheLimitsAndLosesNothing)
{
    const QByteArray param(1 << 20, 'p');
    const struct
    {
        int hosts;
        int lines;
        qint64 limit;
    } cases[] = {
        {1, 24, HSXLimits::kMaxWaitingCommandBytes},
        {8, 24, HSXLimits::kMaxTotalBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hosts);
        auto peers = ConnectedPeers(c.hosts, HSXLimits::kTcpPort);
        std::vector<std::thread> senders;
        ASSERT_TRUE(WaitFor([&] { return HSXServer::Instance()->ClientCount() == c.hosts; }));
        std::atomic<qint64> sent{0};
        for (auto& peer : peers) {
            TcpPeer* host = peer.get();
            senders.emplace_back([host, &param, &c, &sent] {
                for (int i = 1; i <= c.lines; ++i) {
                    EXPECT_TRUE(host->Send(BigLine(i, param)));
                    sent += param.size();
                }
            });
        }
        const qint64 most = HeldWhileStalled(sent);
        // Reached, and not passed by more than a line in the making and one
        // receive per host.
        EXPECT_GE(most, c.limit);
        EXPECT_LE(most, c.limit + c.hosts * (param.size() + qint64(HSXLimits::kReceiveSize)));

        for (auto& peer : peers) {
            QVector<int> indices;
            QByteArray line;
            while (indices.size() < c.lines && peer->ReadLine(line, 20000)) {
                HSXCmd reply;
                ASSERT_TRUE(HSXCmd::FromString(QString::fromUtf8(line), reply));
                indices.append(reply.index);
            }
            EXPECT_EQ(indices, Indices(c.lines));
        }
        for (std::thread& sender : senders)
            sender.join();
        peers.clear();
        ASSERT_TRUE(WaitFor([] { return HSXServer::Instance()->ClientCount() == 0; }));
    }
}
