#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <netinet/in.h>
#include <sys/types.h>

// Small helpers on operating-system socket descriptors, shared by the host and
// camera links. They keep no state shared between connections: the only state
// is the read-ahead of the line reader, one per descriptor, used by one thread
// at a time. Sends never raise SIGPIPE; a peer that has gone is a failed send.

// Size of a connection's line read-ahead.
constexpr int kLineBufferSize = 2048;
// The most ReadAll returns in one call; the rest stays for the next call, so a
// peer that floods cannot hold a reader in the call forever.
constexpr int kReadAllLimit = 1 << 20;

// Reads up to and including the next line feed, storing at most maxlen - 1
// bytes and always terminating the buffer with a NUL byte. Returns the bytes
// stored, 0 at end of stream with nothing stored, -1 on an error (including
// "would block" on a non-blocking socket); after an error the buffer still
// holds, terminated, what had arrived of the line. Bytes received beyond the
// line stay in the descriptor's read-ahead for its next call.
ssize_t readline(int fd, void* buffer, size_t maxlen);
ssize_t Readline(int fd, void* buffer, size_t maxlen);
// As readline, and *stored tells how many bytes went into the buffer whatever
// the result (a camera's half line is only known by its length).
ssize_t ReadlineStored(int fd, void* buffer, size_t maxlen, size_t* stored);
// The bytes still waiting in the descriptor's read-ahead; *out points at the
// first of them when there are any. The pointer is valid until the next read
// on that descriptor.
ssize_t readlinebuf(int fd, char** out);
// Takes the descriptor's read-ahead and empties it.
QByteArray TakeReadAhead(int fd);

// Reads exactly n bytes: fewer only at end of stream, -1 on error.
ssize_t readn(int fd, void* buffer, size_t n);
// As readn, but an error gives 0.
ssize_t Readn(int fd, void* buffer, size_t n);
// Sends all n bytes: n, or -1 when a send failed or sent nothing; 0 for n == 0.
ssize_t writen(int fd, const void* buffer, size_t n);
bool Writen(int fd, const void* buffer, size_t n);

// Sends all n bytes on a (possibly non-blocking) socket, waiting for room when
// the socket is full; gives up when no byte could be sent for waitMs. Returns
// the bytes sent (n when complete); *error is the failure that stopped it, 0
// when it completed or ran out of time.
qint64 SendAll(int fd, const char* data, qint64 n, int waitMs, int* error = nullptr);

// Every byte the socket has ready now, at most maxBytes; never waits.
QByteArray ReadAll(int fd, int maxBytes = kReadAllLimit);

// Sends the text as UTF-8, whole (a full non-blocking socket is waited for,
// at most 100 ms without progress). broken is set when the peer has gone
// (broken pipe or reset). Returns the bytes sent or -1.
ssize_t SendData(int fd, const QString& text, bool& broken);

// Closes the descriptor and forgets its read-ahead.
int CloseSocket(int fd);
// Nothing to prepare on this platform.
void InitSocketEnv();

// Waits until the descriptor is readable (or writable), at most timeoutMs; an
// interrupted wait counts as not ready.
bool WaitReadable(int fd, int timeoutMs);
bool WaitWritable(int fd, int timeoutMs);
bool SetNonBlocking(int fd);
// An IPv4 socket of the given type bound to any local address on the port,
// with address reuse when asked. -1 on failure, errno telling why.
int BindLocalSocket(int type, quint16 port, bool reuseAddress);
// A TCP socket listening on any local address on the port, with address
// reuse (a restart soon after a connection closed must still bind). -1 on
// failure, errno telling why.
int OpenListener(quint16 port, int backlog);
// Waits at most timeoutMs for a connection and accepts it, non-blocking.
// -1 when none came (or the system is out of descriptors, after a pause
// rather than a spin on the waiting connection).
int AcceptConnection(int listenFd, int timeoutMs, sockaddr_in& peer);
// The peer's dotted address of an IPv4 socket address.
QString DottedAddress(quint32 networkOrderAddress);

// The controller's own IPv4 address: the first non-loopback IPv4 address of
// the machine, "127.0.0.1" when there is none.
QString GetIPAddr();
// Hardware address -> IPv4 address of every network card.
QMap<QString, QString> ListNetworkCard();
// True when the whole text is a dotted IPv4 address (four numbers 0 to 255,
// each of at most three digits).
bool isValidIPAddress(const QString& text);
