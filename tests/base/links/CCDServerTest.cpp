#include "CCDServer.h"
#include "LinkTestSupport.h"
#include "SocketPorts.h"

#include <QElapsedTimer>
#include <sys/socket.h>
#include <thread>

namespace {
class CCDServerTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        CCDServer::InitCCDServer();
        server = CCDServer::Instance();
        ASSERT_NE(server, nullptr);
    }

    // Connects a camera and waits until the server holds it.
    void Connect(TcpPeer& camera, int receiveBuffer = 0)
    {
        ASSERT_TRUE(camera.Connect(CCDServer::kPort, receiveBuffer));
        const quint16 own = LocalPortOf(camera.fd());
        ASSERT_TRUE(WaitFor([&] { return server->HasClient() && PeerPortOf(server->GetClientFD()) == own; }));
    }

    // Reads lines until a whole one has come.
    QByteArray WholeLine()
    {
        QByteArray line;
        WaitFor([&] {
            line += server->ReadLine();
            return line.endsWith('\n');
        });
        return line;
    }

    CCDServer* server = nullptr;
};
}

TEST_F(CCDServerTest, TheNewestCameraWinsAndAClosedOneIsDroppedSoon)
{
    TcpPeer first;
    Connect(first);
    TcpPeer second;
    Connect(second);
    EXPECT_TRUE(first.WaitClosed());

    QElapsedTimer sinceClose;
    second.Close();
    sinceClose.start();
    ASSERT_TRUE(WaitFor([&] { return !server->HasClient(); }, 3000));
    // About 100 ms; a loaded machine may take longer.
    EXPECT_LT(sinceClose.elapsed(), 1000);
}

TEST_F(CCDServerTest, ReadsReturnWhatHasArrivedAndTheReadAheadComesFirst)
{
    EXPECT_TRUE(server->ReadLine().isEmpty());
    EXPECT_TRUE(server->ReadAll().isEmpty());
    TcpPeer camera;
    Connect(camera);
    EXPECT_TRUE(server->ReadLine().isEmpty());

    ASSERT_TRUE(camera.Send("TQCMDS;h"));
    QByteArray half;
    ASSERT_TRUE(WaitFor([&] { half += server->ReadLine(); return half == "TQCMDS;h"; }));
    ASSERT_TRUE(camera.Send("alf;TQCMDE\r\nstale rest"));
    EXPECT_EQ(WholeLine(), "alf;TQCMDE\r\n");
    // "stale rest" sat in the line reader's read-ahead: it is the oldest input.
    ASSERT_TRUE(camera.Send(" and more"));
    QByteArray all;
    ASSERT_TRUE(WaitFor([&] { all += server->ReadAll(); return all.size() >= 19; }));
    EXPECT_EQ(all, "stale rest and more");
    EXPECT_TRUE(server->ReadAll().isEmpty());
}

TEST_F(CCDServerTest, AFrameSentByteByByteComesWhole)
{
    TcpPeer camera;
    Connect(camera);
    camera.SetNoDelay();
    const QByteArray frame = "TQCMDS;OK;1;2.5;3.5;0.1;TQCMDE\n";
    for (char c : frame)
        ASSERT_TRUE(camera.Send(QByteArray(1, c)));
    EXPECT_EQ(WholeLine(), frame);
}

TEST_F(CCDServerTest, WritesAreWholeFramesOrNothing)
{
    char frame[20] = "frame of 20 bytes!!";
    EXPECT_EQ(server->WriteData(frame, 20), 0);
    {
        TcpPeer camera;
        Connect(camera);
        EXPECT_EQ(server->WriteData(frame, 20), 20);
        EXPECT_EQ(camera.ReadToEnd(200), QByteArray(frame, 20));
    }

    // A camera that never reads: whole frames while there is room, then 0,
    // and it is dropped, so no part frame is followed by another.
    TcpPeer deaf;
    Connect(deaf);
    QByteArray big(256 << 10, 'f');
    int written = 0;
    int frames = 0;
    for (; frames < 1000; ++frames) {
        big[0] = char('A' + frames % 26);
        written = server->WriteData(big.data(), big.size());
        if (written == 0)
            break;
        EXPECT_EQ(written, big.size());
    }
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(server->HasClient());
    const QByteArray received = deaf.ReadToEnd(10000);
    EXPECT_GE(received.size(), frames * big.size());
    EXPECT_LT(received.size(), (frames + 1) * big.size());
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(received[i * big.size()], char('A' + i % 26)) << i;
}

TEST_F(CCDServerTest, HostileCamerasLeaveTheNextOneUnharmed)
{
    {
        TcpPeer brief;
        Connect(brief);
    }
    ASSERT_TRUE(WaitFor([&] { return !server->HasClient(); }));
    {
        // Half a frame, and bytes left in the line reader's read-ahead when
        // the camera goes: none of it may reach a later camera that gets
        // the same descriptor number.
        TcpPeer half;
        Connect(half);
        ASSERT_TRUE(half.Send("TQCMDS;half a fra"));
        ASSERT_TRUE(WaitFor([&] { return !server->ReadLine().isEmpty(); }));
        ASSERT_TRUE(half.Send("me\nleft behind"));
        EXPECT_EQ(WholeLine(), "me\n");
    }
    ASSERT_TRUE(WaitFor([&] { return !server->HasClient(); }));
    TcpPeer flood;
    Connect(flood);
    // Sends until the server drops it for the next camera.
    std::thread sender([&] { flood.Send(QByteArray(1 << 20, 'j')); });
    QByteArray first;
    EXPECT_TRUE(WaitFor([&] { return !(first = server->ReadLine()).isEmpty(); }));
    EXPECT_EQ(first, QByteArray(first.size(), 'j'));

    TcpPeer good;
    Connect(good);
    sender.join();
    ASSERT_TRUE(good.Send("TQCMDS;OK;TQCMDE\n"));
    EXPECT_EQ(WholeLine(), "TQCMDS;OK;TQCMDE\n");
    char answer[] = "TQCMDS;OK;TQCMDE\r\n";
    EXPECT_EQ(server->WriteData(answer, 18), 18);
    QByteArray line;
    EXPECT_TRUE(good.ReadLine(line));
    EXPECT_EQ(line, "TQCMDS;OK;TQCMDE\r");
}
