// The socket part against a text server on the loopback: requests, replies
// in pieces, late or never, the reply framing, and the part's record lines.
#include "SocketTextVar.h"
#include "TextServer.h"
#include "WorkerThreads.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

SocketTextVar PartFor(const TextServer& server)
{
    SocketTextVar part;
    // Only the port changes, so the cases below rely on the part's defaults: request T1 and
    // default text "SocketText".
    part.m_nPort = server.Port();
    return part;
}

// One step in a worker thread, as a marking thread makes it, while this
// thread serves.
QString Step(SocketTextVar& part, bool& ok, qint64* ms = nullptr)
{
    QString text;
    QElapsedTimer timer;
    // The time covers the whole step: connect, request and wait. The tests below bound it.
    timer.start();
    RunInWorker([&] { text = part.GetNext(QDateTime(), QDateTime(), nullptr, ok); });
    if (ms)
        *ms = timer.elapsed();
    return text;
}

void AllSwitchesOn(MsgPacket& packet, const QString& end = QStringLiteral("#"))
{
    // The chained assignment turns all three switches on; the end text defaults to "#".
    packet.m_bHeader = packet.m_bSeparator = packet.m_bEnd = true;
    packet.m_strEnd = end;
}

TEST(SocketText, RequestsAndRepliesOnOneConnection)
{
    struct Case {
        const char* what;
        std::function<void(MsgPacket&)> frame;
        TextServer::Answer answer;
        QByteArray request;
        bool ok;
        QString text;
    };
    const auto headerAndEnd = [](MsgPacket& p) {
        p.m_bHeader = p.m_bEnd = true;
        p.m_strEnd = "#";
        // A 300 ms reply time keeps the failing cases short.
        p.m_nReplyMs = 300;
    };
    // On failure GetCurText shows the default text "SocketText". In the three-segment case "BE",
    // "G123" and "45#tail" are joined across reads, and the text after "#" is dropped. Retries 50
    // gives eleven requests: one plus ten retries.
    const Case cases[] = {
        {"defaults: T1, any bytes are the text", nullptr, TextServer::Reply("hello world"), "T1",
         true, "hello world"},
        {"every switch on", [](MsgPacket& p) { AllSwitchesOn(p, "\r\n"); },
         TextServer::Reply("BEG;A-77;\r\n"), "BEG;T1;\r\n", true, "A-77"},
        {"a reply in three segments", headerAndEnd,
         TextServer::ReplyLater({{0, "BE"}, {60, "G123"}, {120, "45#tail"}}), "BEGT1#", true, "12345"},
        {"a zero byte ends the text", nullptr, TextServer::Reply(QByteArray("AB\0CD", 5)), "T1",
         true, "AB"},
        {"the end text before the header is no reply", headerAndEnd, TextServer::Reply("#BEG123"),
         "BEGT1#", false, "SocketText"},
        {"a reply of the wrong length",
         [](MsgPacket& p) { p.m_bCheckLength = true; p.m_nLength = 3; p.m_nReplyMs = 300; },
         TextServer::Reply("12345"), "T1", false, "SocketText"},
        {"length 0 checks nothing",
         [](MsgPacket& p) { p.m_bCheckLength = true; p.m_nLength = 0; },
         TextServer::Reply("12345"), "T1", true, "12345"},
        {"UTF-8 both ways", [](MsgPacket& p) { p.m_nEncoding = 1; p.m_strCommand = QString::fromUtf8("取"); },
         TextServer::Reply(QString::fromUtf8("中文").toUtf8()), QString::fromUtf8("取").toUtf8(), true,
         QString::fromUtf8("中文")},
        {"retries 2: three requests, each waiting its time-out",
         [](MsgPacket& p) { p.m_nRetries = 2; p.m_nReplyMs = 100; }, TextServer::Never(), "T1T1T1",
         false, "SocketText"},
        {"retries above 10 count as 10, a time-out of 0 as 1 ms",
         [](MsgPacket& p) { p.m_nRetries = 50; p.m_nReplyMs = 0; }, TextServer::Never(),
         QByteArray("T1").repeated(11), false, "SocketText"},
        {"a negative retry count makes no attempt", [](MsgPacket& p) { p.m_nRetries = -1; },
         TextServer::Reply("x"), "", false, "SocketText"},
        {"an encoding that does not exist sends nothing", [](MsgPacket& p) { p.m_nEncoding = 2; },
         TextServer::Reply("x"), "", false, "SocketText"},
    };
    for (const Case& c : cases) {
        TextServer server(c.answer);
        SocketTextVar part = PartFor(server);
        if (c.frame)
            c.frame(part.m_Packet);
        // ok starts opposite to the expected value, so a step that never sets ok fails the check.
        bool ok = !c.ok;
        const QString text = Step(part, ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        // A failed step returns an empty string, while GetCurText still shows the default text.
        EXPECT_EQ(text, c.ok ? c.text : QString()) << c.what;
        EXPECT_EQ(part.GetCurText(nullptr), c.text) << c.what;
        // The server may see the last bytes after the client has gone.
        (void)QTest::qWaitFor([&] { return server.Connections() == 1 && server.Received() == c.request; },
                              1000);
        // Even the cases that send nothing open exactly one connection with an empty request.
        EXPECT_EQ(server.Received(), c.request) << c.what;
        EXPECT_EQ(server.Connections(), 1) << c.what;
    }
}

TEST(SocketText, AReplyLongerThanAMebibyteIsGivenUp)
{
    TextServer server([](QTcpSocket& client, const QByteArray&) {
        // 1.5 MiB with no "#" in it, so only a size limit can end the wait before the 20 s
        // time-out.
        client.write(QByteArray(1536 * 1024, 'x'));
    });
    SocketTextVar part = PartFor(server);
    part.m_Packet.m_bEnd = true;
    part.m_Packet.m_strEnd = "#";
    part.m_Packet.m_nReplyMs = 20000;
    bool ok = true;
    qint64 ms = 0;
    Step(part, ok, &ms);
    EXPECT_FALSE(ok);
    EXPECT_LT(ms, 10000) << "it stops collecting, not at the time-out";
}

TEST(SocketText, WithoutAServerTheStepFailsSoonAndTheDefaultTextShows)
{
    SocketTextVar part;
    // Nothing listens on this port, so the connect is refused rather than timed out.
    part.m_nPort = ClosedPort();
    part.m_strCurText = "stale";
    bool ok = true;
    qint64 ms = 0;
    EXPECT_EQ(Step(part, ok, &ms), "");
    EXPECT_FALSE(ok);
    EXPECT_LT(ms, 2500);
    EXPECT_EQ(part.GetCurText(nullptr), "SocketText");
    // The failed step clears the stored text, and GetCurText falls back to the default.
    EXPECT_EQ(part.m_strCurText, "");
}

TEST(SocketText, ACopyShowsTheDefaultTextAStepCopyKeepsTheFetchedOne)
{
    TextServer server(TextServer::Reply("fetched"));
    SocketTextVar part = PartFor(server);
    bool ok = false;
    Step(part, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(part.GetCurText(nullptr), "fetched");
    // Clone drops the fetched text; CloneRunState keeps it.
    std::unique_ptr<TQTextVar> copy(part.Clone());
    EXPECT_EQ(copy->GetCurText(nullptr), "SocketText");
    std::unique_ptr<TQTextVar> stepCopy(part.CloneRunState());
    EXPECT_EQ(stepCopy->GetCurText(nullptr), "fetched");
}

TEST(SocketText, TheReplyFraming)
{
    struct Case {
        bool header;
        bool separator;
        bool end;
        QByteArray reply;
        bool complete;
        QString text;  // "before" when the reply leaves it
    };
    // "BEG;;#" is complete with an empty text. With the header on, "12345;#" lacks "BEG" and is
    // incomplete. With the header off but the separator on, it is complete yet leaves "before".
    // "xxBEGtail" skips the bytes before the header, and an empty reply is incomplete.
    const Case cases[] = {
        {true, false, true, "BEG12345#", true, "12345"},
        {true, true, true, "BEG;12345;#", true, "12345"},
        {true, true, true, "BEG;;#", true, ""},
        {true, true, true, "12345;#", false, "before"},
        {false, true, true, "12345;#", true, "before"},
        {true, false, true, "BEG#", false, "before"},
        {false, false, false, "anything", true, "anything"},
        {true, false, false, "xxBEGtail", true, "tail"},
        {false, false, false, "", false, "before"},
    };
    for (const Case& c : cases) {
        MsgPacket packet;
        packet.m_bHeader = c.header;
        packet.m_bSeparator = c.separator;
        packet.m_bEnd = c.end;
        packet.m_strEnd = "#";
        QString text = "before";
        EXPECT_EQ(packet.IsMsg(c.reply, text), c.complete) << c.reply.constData();
        EXPECT_EQ(text, c.text) << c.reply.constData();
    }
    MsgPacket empty;
    empty.m_bHeader = true;
    // An empty header matches at the start of the reply.
    empty.m_strHeader = "";
    QString text;
    EXPECT_TRUE(empty.IsMsg("from the start", text));
    EXPECT_EQ(text, "from the start");
}

std::unique_ptr<SocketTextVar> Read(QString lines)
{
    QTextStream in(&lines, QIODevice::ReadOnly);
    // dynamic_cast gives null if the record names another part type, which the ASSERT_TRUE calls
    // catch.
    return std::unique_ptr<SocketTextVar>(dynamic_cast<SocketTextVar*>(TQTextVar::Read(in)));
}

TEST(SocketText, TheRecordLines)
{
    SocketTextVar part;
    part.m_strHost = "::1";
    part.m_nPort = 70000;
    part.m_Packet.m_bEnd = true;
    part.m_Packet.m_nRetries = 4;
    part.m_Packet.m_nReplyMs = 900;
    part.m_Packet.m_strDefaultText = " spaced ";
    const QString lines = part.Saved();
    // The default end text CR LF is written escaped as backslash r backslash n, the default text
    // keeps its spaces, and port 70000 is written as given.
    EXPECT_EQ(lines, "SocketTextVar\n0\n::1\n70000\n1\n0\nBEG\n0\n;\nT1\n1\n\\r\\n\n0\n4\n0\n0\n900\n spaced \n");
    auto read = Read(lines);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m_Packet.m_strEnd, "\r\n");
    EXPECT_EQ(read->Saved(), lines);

    part.m_Packet.m_strEnd = "#";
    // The end text sits between the end switch 1 and the 0 that comes before the retry count 4.
    EXPECT_TRUE(part.Saved().contains("\n1\n#\n0\n4\n"));

    // Before version 1 the packet ended after the encoding.
    read = Read("SocketTextVar\n0\nhost\n5001\n0\n1\nHD\n0\n,\nCMD\n1\n\\r\\n\n1\n");
    ASSERT_TRUE(read);
    // The old layout lacks the later fields, so the read packet takes a 2000 ms reply time,
    // "SocketText" as default text and reports version 1.
    EXPECT_EQ(read->m_strHost, "host");
    EXPECT_EQ(read->m_Packet.m_strCommand, "CMD");
    EXPECT_EQ(read->m_Packet.m_nEncoding, 1);
    EXPECT_EQ(read->m_Packet.m_nVersion, 1);
    EXPECT_EQ(read->m_Packet.m_nReplyMs, 2000);
    EXPECT_EQ(read->m_Packet.m_strDefaultText, "SocketText");
}

} // namespace
