/*
 * Drives the status link over UDP and the discovery port from loopback peers, checking each answer
 * against the shared run data and the pending alarm text. Each test gets a fresh server from the
 * fixture's SetUp, with the alarm text cleared first. TearDown puts the shared RunDataGather back
 * to idle with no alarm before the links are shut down, so no case leaks into the next. Answers
 * are read one datagram per line and parsed back into HSXCmd. A probe line with index 999 shows
 * that earlier lines got no answer, relying on answers to one sender coming back in order.
 */
#include "HSXLimits.h"
#include "HSXServer.h"
#include "HostLinks.h"
#include "ISocket.h"
#include "LinkTestSupport.h"
#include "RunDataGather.h"
#include "msgBox.h"

#include <QFile>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
class HSXUdpTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // The alarm text is cleared before InitServer, so a text left by an earlier test cannot
        // show up in the first status answer.
        msgBox::SetAlarmMsg(QString());
        InitServer();
    }
    void TearDown() override
    {
        msgBox::SetAlarmMsg(QString());
        // RunDataGather is a singleton shared by every test, so the status and alarm that the
        // cases set are put back here.
        RunDataGather::Instance()->SetRunStatus(RunStatus_Idle);
        RunDataGather::Instance()->SetLaserAlarm(false);
        LinkFixture::TearDown();
    }

    // The answer the peer reads next, parsed.
    static HSXCmd Answer(UdpPeer& peer)
    {
        QByteArray datagram;
        HSXCmd cmd;
        EXPECT_TRUE(peer.Receive(datagram));
        // The raw datagram is printed when parsing fails, to show what actually came back.
        EXPECT_TRUE(HSXCmd::FromString(QString::fromUtf8(datagram), cmd)) << datagram.constData();
        return cmd;
    }

    // A line no test expects an answer to is proved unanswered by the next
    // answer of the same sender being the probe's.
    static void ExpectOnlyProbeAnswered(UdpPeer& peer)
    {
        // No test line uses index 999, so an answer with that index can only be the probe's.
        peer.SendTo(HSXLimits::kUdpPort, "TQU5000;1;Probe;0;999;;\n");
        EXPECT_EQ(Answer(peer).index, 999);
    }
};

QByteArray Status(int index)
{
    // Builds an InquireStatus line with tag 5, e.g. Status(2) gives
    // "TQU5000;1;InquireStatus;5;2;x,y;\n".
    return "TQU5000;1;InquireStatus;5;" + QByteArray::number(index) + ";x,y;\n";
}

// Redirects the error output into a file while it lives.
class ErrorOutputCapture
{
public:
    ErrorOutputCapture()
    {
        // The temporary file is created here; its handle becomes descriptor 2 below.
        m_file.open();
        ::fflush(stderr);
        // stderr is flushed first so text buffered before the swap does not land in the file, and
        // the saved copy of descriptor 2 lets the destructor restore the real error output.
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~ErrorOutputCapture()
    {
        ::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    QString Text() const
    {
        // A fresh QFile opened by name reads whatever has reached the file so far, so Text can be
        // called repeatedly while the capture is still active.
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(file.readAll());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};
}

TEST_F(HSXUdpTest, StatusRequestsAreAnsweredFromTheRunData)
{
    const struct
    {
        RunStatus status;
        bool alarm;
        bool success;
        QString name;
        // The expected params are the alarm flag, a status code (Idle 0, Marking 1, LaserAlarm 2),
        // the document name, the run time, and a last field that is 0 on success and 1 otherwise.
        // The last case shows that a name which only contains InquireStatus is still answered as a
        // status request, with its own name echoed back.
        QStringList expected;
    } cases[] = {
        {RunStatus_Idle, false, true, "InquireStatus", {"0", "0", "Doc A", "1234", "0"}},
        {RunStatus_Marking, false, false, "InquireStatus", {"0", "1", "Doc A", "1234", "1"}},
        {RunStatus_LaserAlarm, true, true, "InquireStatus", {"1", "2", "Doc A", "1234", "0"}},
        {RunStatus_Marking, false, true, "MyInquireStatusNow", {"0", "1", "Doc A", "1234", "0"}},
    };
    RunDataGather::Instance()->SetCurDocName("Doc A");
    RunDataGather::Instance()->SetRunTime(1234);
    UdpPeer host;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        RunDataGather::Instance()->SetRunStatus(c.status);
        RunDataGather::Instance()->SetLaserAlarm(c.alarm);
        RunDataGather::Instance()->SetRunResult(c.success);
        // Indexes count up from 1 so each answer can be matched to its own request.
        host.SendTo(HSXLimits::kUdpPort, "TQU5000;1;" + c.name.toUtf8() + ";5;" + QByteArray::number(++index) + ";x,y;\n");
        const HSXCmd answer = Answer(host);
        EXPECT_EQ(answer.type, 1);
        EXPECT_EQ(answer.name, c.name);
        EXPECT_EQ(answer.tag, 5);
        EXPECT_EQ(answer.index, index);
        EXPECT_EQ(answer.params, c.expected);
    }
}

TEST_F(HSXUdpTest, APendingAlarmTextIsSentOnceAndCleared)
{
    msgBox::SetAlarmMsg(QString::fromUtf8("激光器报警"));
    UdpPeer host;
    host.SendTo(HSXLimits::kUdpPort, Status(1));
    const HSXCmd first = Answer(host);
    // The pending alarm text adds a sixth parameter after the usual five.
    ASSERT_EQ(first.params.size(), 6);
    EXPECT_EQ(first.params[5], QString::fromUtf8("激光器报警"));
    // Sending the text clears it, so the next answer has only five parameters.
    EXPECT_TRUE(msgBox::GetAlarmMsg().isEmpty());
    host.SendTo(HSXLimits::kUdpPort, Status(2));
    EXPECT_EQ(Answer(host).params.size(), 5);
}

TEST_F(HSXUdpTest, OtherCommandsComeBackAsParsedAndStartNothing)
{
    QSignalSpy commands(HSXServer::Instance(), &HSXServer::SendSignals);
    UdpPeer host;
    // The line has type 0, padded params and a CRLF ending. It comes back trimmed and ending in a
    // plain newline, and the spy shows it was never emitted as a command.
    host.SendTo(HSXLimits::kUdpPort, "TQU5000;0;RunManualStart;3;8; 0 , 1 ;\r\n");
    QByteArray datagram;
    ASSERT_TRUE(host.Receive(datagram));
    EXPECT_EQ(datagram, "TQU5000;0;RunManualStart;3;8;0 , 1;\n");
    EXPECT_EQ(commands.count(), 0);
}

TEST_F(HSXUdpTest, LinesAreCutAcrossDatagramsBySender)
{
    // Peers bound to different loopback addresses count as different senders, each with its own
    // unfinished text.
    UdpPeer one(QStringLiteral("127.0.0.2"));
    UdpPeer two(QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(one.isValid() && two.isValid());

    // Two lines in one datagram: two answers, in order.
    one.SendTo(HSXLimits::kUdpPort, "TQU5000;1;A;0;1;;\nTQU5000;1;B;0;2;;\n");
    EXPECT_EQ(Answer(one).index, 1);
    EXPECT_EQ(Answer(one).index, 2);

    // Lines split over datagrams, the parts of two senders interleaved.
    one.SendTo(HSXLimits::kUdpPort, "TQU5000;1;C;0;");
    two.SendTo(HSXLimits::kUdpPort, "TQU5000;1;D;0;");
    one.SendTo(HSXLimits::kUdpPort, "3;;\n");
    two.SendTo(HSXLimits::kUdpPort, "4;;\n");
    const HSXCmd c = Answer(one);
    EXPECT_EQ(c.name, "C");
    EXPECT_EQ(c.index, 3);
    const HSXCmd d = Answer(two);
    EXPECT_EQ(d.name, "D");
    EXPECT_EQ(d.index, 4);

    // Without its last ";" a line is not answered over UDP; nor is junk.
    one.SendTo(HSXLimits::kUdpPort, "TQU5000;1;E;0;5;\nnot a command\nTQU5000;9;F;0;6;;\n");
    // Had any of the three lines been answered, that answer would arrive before the probe's.
    ExpectOnlyProbeAnswered(one);
}

TEST_F(HSXUdpTest, UnfinishedTextsAreKeptForAtMost256Senders)
{
    // 300 senders is more than the pending-sender limit, so some unfinished texts must be
    // forgotten.
    const int senders = 300;
    std::vector<std::unique_ptr<UdpPeer>> peers;
    UdpPeer checker(QStringLiteral("127.0.0.4"));
    for (int i = 0; i < senders; ++i) {
        peers.push_back(std::make_unique<UdpPeer>(QStringLiteral("127.1.%1.%2").arg(i / 200).arg(1 + i % 200)));
        ASSERT_TRUE(peers.back()->isValid());
        // Each text stops after "p" without its closing ";\n", so it stays pending until the
        // second loop.
        peers.back()->SendTo(HSXLimits::kUdpPort, "TQU5000;1;Part;0;" + QByteArray::number(i) + ";p");
        // Paced by a round trip, so no datagram is lost to a full buffer.
        if (i % 50 == 49)
            ExpectOnlyProbeAnswered(checker);
    }
    for (int i = 0; i < senders; ++i) {
        peers[size_t(i)]->SendTo(HSXLimits::kUdpPort, ";\n");
        if (i % 50 == 49)
            ExpectOnlyProbeAnswered(checker);
    }
    // The earliest senders are the ones forgotten: with 300 senders and a limit of 256, the first
    // 44 get no answer.
    const int forgotten = senders - HSXLimits::kMaxPendingSenders;
    for (int i = 0; i < senders; ++i) {
        SCOPED_TRACE(i);
        // Waiting drains the peer's queue, so each peer is checked once for exactly one answer or
        // none.
        EXPECT_EQ(peers[size_t(i)]->Waiting(), i < forgotten ? 0 : 1);
    }
}

TEST_F(HSXUdpTest, AnUnfinishedTextPast16KiBIsDropped)
{
    UdpPeer host;
    // 20 KiB of payload goes past the 16 KiB limit. It is sent in kDatagramSize slices so that
    // each piece fits in one datagram.
    QByteArray text = "TQU5000;1;Long;0;5;" + QByteArray(20 << 10, 'p');
    for (int at = 0; at < text.size(); at += HSXLimits::kDatagramSize)
        host.SendTo(HSXLimits::kUdpPort, text.mid(at, HSXLimits::kDatagramSize));
    host.SendTo(HSXLimits::kUdpPort, ";\n");
    // The closing ";\n" would complete the text if it had been kept, so getting no answer before
    // the probe's shows it was dropped.
    ExpectOnlyProbeAnswered(host);
}

TEST_F(HSXUdpTest, DiscoveryAnswersTheExactQuestionOnly)
{
    const QByteArray expected = "TQServerIP:" + GetIPAddr().toLatin1();
    UdpPeer asker(QStringLiteral("127.0.0.5"));
    UdpPeer witness(QStringLiteral("127.0.0.6"));
    // A lowercase question and one with a trailing newline must both go unanswered.
    asker.SendTo(HSXLimits::kDiscoveryPort, "hsx query tqu5000 server");
    asker.SendTo(HSXLimits::kDiscoveryPort, "HSX Query TQU5000 Server\n");
    witness.SendTo(HSXLimits::kDiscoveryPort, "HSX Query TQU5000 Server");
    QByteArray answer;
    ASSERT_TRUE(witness.Receive(answer));
    EXPECT_EQ(answer, expected);
    // Every earlier question has been handled by now: one answer, not two.
    ASSERT_TRUE(asker.Receive(answer));
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(asker.Waiting(), 0);
}

// Hosts that poll the status port as fast as they can must not hold the
// program's end up: it returns while they go on (and has returned at all by
// the time a guard stops them, a second on).
TEST_F(HSXUdpTest, TheLinksEndWhileHostsFloodTheStatusPort)
{
    const int kSenders = 4;
    const qint64 kBoundMs = 1000;
    std::atomic<bool> flooding{true};
    std::atomic<qint64> sent{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.emplace_back([&flooding, &sent, i] {
            UdpPeer peer(QStringLiteral("127.0.0.%1").arg(20 + i));
            while (flooding.load()) {
                peer.SendTo(HSXLimits::kUdpPort, "TQU5000;1;Flood;0;1;;\n");
                ++sent;
            }
        });
    }
    // Shutdown starts only once the senders are clearly running, with 100000 datagrams sent and up
    // to 20 s allowed to get there.
    ASSERT_TRUE(WaitFor([&] { return sent.load() > 100000; }, 20000));

    std::promise<void> ended;
    // The guard stops the flood only if Shutdown has not returned within kBoundMs. If Shutdown
    // waits for the flood to end, floodStillOn reads false.
    std::thread guard([&flooding, done = ended.get_future(), kBoundMs] {
        if (done.wait_for(std::chrono::milliseconds(kBoundMs)) == std::future_status::timeout)
            flooding.store(false);
    });
    QElapsedTimer clock;
    clock.start();
    HostLinks::Shutdown();
    const qint64 tookMs = clock.elapsed();
    // This is read before ended is set, so it shows whether the guard had already fired.
    const bool floodStillOn = flooding.load();
    ended.set_value();
    guard.join();
    // In the passing case the guard left the senders running, so they are stopped here.
    flooding.store(false);
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_TRUE(floodStillOn) << "the links ended only once the flood stopped, after " << tookMs << " ms";
}

using HSXDiscoveryTest = LinkFixture;

TEST_F(HSXDiscoveryTest, DiscoveryThatCannotBindSaysSoAndTheOtherLinksWork)
{
    // Holding the discovery port on a plain socket makes the server's own bind on it fail.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(HSXLimits::kDiscoveryPort);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    {
        ErrorOutputCapture errors;
        // The server reports its bind failure on the error output, so that output is captured to a
        // file for the check.
        InitServer();
        EXPECT_TRUE(WaitFor([&] { return errors.Text().contains(QLatin1String("bind failed")); }))
            << errors.Text().toStdString();
    }
    // ReplySlot answers the Ping over TCP, and the status poll over UDP shows that link still
    // works while discovery is down.
    ReplySlot slot;
    TcpPeer host;
    ASSERT_TRUE(host.Connect(HSXLimits::kTcpPort));
    ASSERT_TRUE(host.Send(CommandLine("Ping", 1)));
    QByteArray line;
    EXPECT_TRUE(host.ReadLine(line));
    UdpPeer poller;
    poller.SendTo(HSXLimits::kUdpPort, Status(1));
    EXPECT_TRUE(poller.Receive(line));
    ::close(holder);
}
