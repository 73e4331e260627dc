#pragma once

#include <QtGlobal>

// What the HSX links hold for their peers at most, so that no host, however
// hostile, makes the controller run out of memory. The longest legitimate
// line, a full high-precision calibration table, is about 3 MB.
namespace HSXLimits {
constexpr quint16 kTcpPort = 10461;
constexpr quint16 kUdpPort = 10462;
constexpr quint16 kDiscoveryPort = 10451;

// TCP, per host. When all places are taken, a new host takes the place of
// the one that has been idle longest.
constexpr int kMaxHosts = 64;
constexpr int kReceiveSize = 1000000;
constexpr qint64 kMaxLineBytes = 16 << 20;
constexpr int kMaxWaitingCommands = 1000;
constexpr qint64 kMaxWaitingCommandBytes = 16 << 20;
constexpr qint64 kMaxReplyBytes = 4 << 20;
constexpr int kReplyStallMs = 10000;
// TCP, all hosts together: unfinished lines, waiting commands and waiting replies.
constexpr qint64 kMaxTotalBytes = qint64(64) << 20;

// A host whose machine lost power or its network says nothing, and its
// place would stay taken for good. The server's network stack probes every
// accepted connection that has been silent for the idle time, then every
// interval; when that many probes in a row go unanswered (or sent data stays
// unacknowledged as long) the host is dropped. A host that is merely quiet
// answers the probes in its own network stack and keeps its place.
struct KeepAlive
{
    int idleSeconds = 10;
    int intervalSeconds = 3;
    int probes = 3;

    // The longest a vanished host keeps its place.
    int BoundMs() const { return (idleSeconds + intervalSeconds * probes) * 1000; }
};

// UDP status channel.
constexpr int kDatagramSize = 1024;
// Read in one go before the receiver looks at its stop flag again, so a
// host that floods the port cannot hold up the program's end.
constexpr int kDatagramsPerWake = 256;
constexpr int kMaxPendingSenders = 256;
constexpr int kMaxPendingTextBytes = 16 << 10;
constexpr int kMaxWaitingRequests = 4096;

// Every link thread looks at its stop flag at least this often.
constexpr int kWaitSliceMs = 100;
}
