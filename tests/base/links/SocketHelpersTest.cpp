/*
 * Tests the socket helpers on real loopback TCP connections: line reading with its read-ahead kept
 * per descriptor, reads and sends on non-blocking, full and reset sockets, and the check of IPv4
 * text. Each test builds a LoopbackPair, writes from the client end with Writen and reads the
 * accepted server end with the helper under test.
 */
#include "ISocket.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Both ends of one TCP connection on loopback; `server` is the accepted end
// the helpers read.
class LoopbackPair
{
public:
    // The address has port zero, so bind takes a free port, and getsockname writes it back into
    // address for the client's connect; the listener is closed after its one accept.
    LoopbackPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
    }
    ~LoopbackPair()
    {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            CloseSocket(server);
    }
    // ASSERT_TRUE in a void function returns only from Send, yet a failed write still fails the
    // test.
    void Send(const QByteArray& bytes) const { ASSERT_TRUE(Writen(client, bytes.constData(), size_t(bytes.size()))); }
    // The peer goes away with a reset.
    void ResetClient()
    {
        // A linger of zero seconds makes close send a reset instead of a FIN.
        linger immediate{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
        ::close(client);
        client = -1;
    }

    int client = -1;
    int server = -1;
};

// The result goes into result only when asked; the returned bytes stop at the first zero byte of
// the buffer.
QByteArray ReadLineOf(int fd, size_t maxlen = kLineBufferSize, ssize_t* result = nullptr)
{
    char buffer[4096];
    const ssize_t count = readline(fd, buffer, maxlen);
    if (result)
        *result = count;
    return QByteArray(buffer);
}
}

TEST(SocketHelpersTest, LinesComeOneByOneAndAWaitingReaderWaits)
{
    LoopbackPair pair;
    pair.Send("ab\ncd\n");
    ssize_t result = 0;
    // Each call returns one line with its line feed, 3 bytes for "ab\n", though both lines arrived
    // in a single send.
    EXPECT_EQ(ReadLineOf(pair.server, kLineBufferSize, &result), "ab\n");
    EXPECT_EQ(result, 3);
    EXPECT_EQ(ReadLineOf(pair.server, kLineBufferSize, &result), "cd\n");
    EXPECT_EQ(result, 3);

    // A blocking socket waits for more: with a receive time-out the wait
    // shows as "would block", not as an end of stream.
    timeval wait{0, 50000};
    ::setsockopt(pair.server, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // With nothing left, the call returns -1 after the 50 ms wait and the text is empty.
    EXPECT_EQ(ReadLineOf(pair.server, kLineBufferSize, &result), "");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST(SocketHelpersTest, EachConnectionKeepsItsOwnReadAhead)
{
    LoopbackPair first;
    LoopbackPair second;
    first.Send("a1\na2\n");
    second.Send("b1\nb2\n");
    // Reading the two pairs in turn shows that one descriptor's read-ahead never hands out the
    // other's bytes.
    EXPECT_EQ(ReadLineOf(first.server), "a1\n");
    EXPECT_EQ(ReadLineOf(second.server), "b1\n");
    EXPECT_EQ(ReadLineOf(first.server), "a2\n");
    EXPECT_EQ(ReadLineOf(second.server), "b2\n");
}

TEST(SocketHelpersTest, ClosingForgetsTheReadAheadOfTheDescriptorNumber)
{
    int number = -1;
    {
        LoopbackPair old;
        old.Send("old\nstale\n");
        EXPECT_EQ(ReadLineOf(old.server), "old\n");
        char* waiting = nullptr;
        // readlinebuf exposes the 6 bytes of "stale\n" that were read ahead but not yet returned.
        ASSERT_EQ(readlinebuf(old.server, &waiting), 6);
        EXPECT_EQ(QByteArray(waiting, 6), "stale\n");
        // Kept so the next pair can be checked for reusing the number once old is destroyed.
        number = old.server;
    }
    LoopbackPair next;
    // The accepted end usually gets the freed number; the point of the test.
    if (next.server != number)
        GTEST_SKIP() << "the descriptor number was not reused";
    next.Send("new\n");
    // Only "new\n" comes back, not the stale line left over from the closed descriptor.
    EXPECT_EQ(ReadLineOf(next.server), "new\n");
}

TEST(SocketHelpersTest, ALongLineComesInPiecesOfTheBufferSize)
{
    LoopbackPair pair;
    const QByteArray line = QByteArray(2999, 'x') + '\n';
    pair.Send(line);
    ssize_t result = 0;
    const QByteArray first = ReadLineOf(pair.server, 2048, &result);
    // With maxlen 2048 a piece holds 2047 bytes, leaving room for the terminator; the rest is 3000
    // - 2047 = 953 bytes, the line feed included.
    EXPECT_EQ(result, 2047);
    EXPECT_EQ(first.size(), 2047);
    const QByteArray rest = ReadLineOf(pair.server, 2048, &result);
    EXPECT_EQ(result, 953);
    EXPECT_EQ(first + rest, line);
}

TEST(SocketHelpersTest, HalfALineOnANonBlockingSocketIsAnErrorThatKeepsTheHalf)
{
    LoopbackPair pair;
    ASSERT_TRUE(SetNonBlocking(pair.server));
    pair.Send("hal");
    ASSERT_TRUE(WaitReadable(pair.server, 2000));
    char buffer[kLineBufferSize];
    size_t stored = 0;
    // The partial line gives -1 on a non-blocking socket, while stored reports the 3 bytes kept
    // and the buffer holds them; once "f\n" arrives, the next call returns only "f\n".
    EXPECT_EQ(ReadlineStored(pair.server, buffer, sizeof buffer, &stored), -1);
    EXPECT_EQ(stored, 3u);
    EXPECT_STREQ(buffer, "hal");
    pair.Send("f\n");
    ASSERT_TRUE(WaitReadable(pair.server, 2000));
    EXPECT_EQ(ReadLineOf(pair.server), "f\n");
}

TEST(SocketHelpersTest, ReadsOnAResetSocketFail)
{
    LoopbackPair pair;
    pair.Send("12");
    pair.ResetClient();
    char buffer[16];
    ASSERT_TRUE(WaitReadable(pair.server, 2000));
    // After a reset with data unread, the test expects readn to give -1, Readn 0, and a
    // zero-length readn 0.
    EXPECT_EQ(readn(pair.server, buffer, 8), -1);
    EXPECT_EQ(Readn(pair.server, buffer, 8), 0);
    EXPECT_EQ(readn(pair.server, buffer, 0), 0);
}

TEST(SocketHelpersTest, ReadAllTakesWhatIsThereWithoutWaiting)
{
    LoopbackPair pair;
    // An empty socket gives an empty result at once instead of blocking.
    EXPECT_TRUE(ReadAll(pair.server).isEmpty());
    const QByteArray sent(5000, 'r');
    pair.Send(sent);
    QByteArray got;
    // The 5000 bytes may arrive in several pieces, so reading repeats while more keeps becoming
    // readable.
    while (got.size() < sent.size() && WaitReadable(pair.server, 2000))
        got += ReadAll(pair.server);
    EXPECT_EQ(got, sent);
    pair.Send(QByteArray(3000, 's'));
    ASSERT_TRUE(WaitReadable(pair.server, 2000));
    // A limit leaves the rest for the next call.
    QByteArray limited = ReadAll(pair.server, 1000);
    // Of the 3000 bytes waiting, only 1000 are taken.
    EXPECT_EQ(limited.size(), 1000);
}

TEST(SocketHelpersTest, SendAllWaitsForRoomAndGivesUpOnAPeerThatTakesNothing)
{
    LoopbackPair pair;
    ASSERT_TRUE(SetNonBlocking(pair.server));
    // More than both socket buffers hold.
    const QByteArray frame(12 << 20, 'f');

    // Nobody reads: the send stops short once no byte has gone for the wait.
    int error = -1;
    // A frame of 12 << 20 bytes with a 50 ms wait: with no reader, fewer bytes leave than asked,
    // and error stays 0 because a stall is no socket error.
    const qint64 stuck = SendAll(pair.server, frame.constData(), frame.size(), 50, &error);
    EXPECT_LT(stuck, frame.size());
    EXPECT_EQ(error, 0);

    // The peer reads: everything leaves, nothing is lost or doubled.
    QByteArray received;
    std::thread reader([&] {
        char chunk[65536];
        // The reader expects the stuck bytes still queued from the first call, followed by the
        // whole frame.
        while (received.size() < stuck + frame.size()) {
            const ssize_t n = ::recv(pair.client, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            received.append(chunk, int(n));
        }
    });
    // With a reader and a 2000 ms wait, the whole frame leaves.
    EXPECT_EQ(SendAll(pair.server, frame.constData(), frame.size(), 2000, &error), frame.size());
    reader.join();
    // The first stuck bytes of the frame and then the full frame, in order, with nothing lost or
    // repeated.
    EXPECT_EQ(received, frame.left(int(stuck)) + frame);
}

TEST(SocketHelpersTest, SendDataToAPeerThatHasGoneIsBrokenNotASignal)
{
    LoopbackPair pair;
    pair.ResetClient();
    // SendData sets broken once a send fails; the test reaching its check shows the failure came
    // back as the flag and did not end the process.
    bool broken = false;
    // The first send may still be taken before the reset is seen.
    for (int i = 0; i < 10 && !broken; ++i)
        SendData(pair.server, QStringLiteral("line\n"), broken);
    EXPECT_TRUE(broken);
}

TEST(SocketHelpersTest, OnlyDottedIPv4AddressesAreValid)
{
    // Leading zeros pass up to three digits in a part ("005") but not four ("0005"); whitespace at
    // either end, a missing part, a part over 255, letters and an empty text all fail.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"192.168.5.200", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"192.168.005.200", true},
        {"192.168.5", false},
        {"192.168.5.256", false},
        {"192.168.5.200 ", false},
        {" 192.168.5.200", false},
        {"192.168.5.200\n", false},
        {"192.168.0005.1", false},
        {"a.b.c.d", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Names the text of a failing case in the report.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidIPAddress(QString::fromLatin1(c.text)), c.valid);
    }
}
