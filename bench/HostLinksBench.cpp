// The host links under a plant's load: 50 hosts polling the UDP status port
// and 50 hosts sending command lines over TCP through the server to a reply
// slot on the GUI thread, each at 100 Hz, together for 10 s. Every request
// must be answered; the round trips (p50, p99, max, in ms) are the counters,
// the target is a p99 of 5 ms or less for each kind. A second benchmark times
// one 3 MB line (a full calibration table) from its first byte on the wire to
// the executor: received, parsed and queued, target below 300 ms.
//
// It binds the product's ports (10461, 10462, 10451): ctest runs it alone,
// in network namespaces of its own; by hand, run it where no program holds
// them, or through tests/support/own_namespaces.sh.

#include "BenchMain.h"
#include "HSXCmd.h"
#include "HSXServer.h"
#include "HostLinks.h"
#include "ProgramDir.h"
#include "TempProgramDir.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kPeersPerKind = 50;
constexpr int kRateHz = 100;
constexpr int kSeconds = 10;
constexpr int kRequests = kRateHz * kSeconds;
constexpr int kAnswerWaitMs = 1000;

// Answers every command at once, on the GUI thread, as the executor would.
class EchoExecutor : public QObject
{
public:
    EchoExecutor()
    {
        connect(HSXServer::Instance(), &HSXServer::SendSignals, this, [this](const HSXCmd& cmd, int connection) {
            lastReceived = Clock::now();
            ++received;
            HSXCmd reply = cmd;
            reply.params = QStringList{QStringLiteral("0"), QStringLiteral("OK")};
            HSXServer::WriteTcpMsg(reply, connection);
        });
    }
    std::atomic<int> received{0};
    Clock::time_point lastReceived;
};

sockaddr_in Loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Waits for the answer that ends with a line feed; false on time-out.
bool AwaitLine(int fd, QByteArray& pending, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[4096];
    while (!pending.contains('\n')) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd entry{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&entry, 1, left) <= 0)
            return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        pending.append(chunk, int(n));
    }
    pending.remove(0, pending.indexOf('\n') + 1);
    return true;
}

// One host: a request every 10 ms, each waited for; the round trips in µs,
// -1 for a request never answered.
std::vector<double> RunPeer(bool udp, int number)
{
    std::vector<double> trips;
    trips.reserve(kRequests);
    const int fd = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    const sockaddr_in server = Loopback(udp ? 10462 : 10461);
    if (!udp) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
            ::close(fd);
            return std::vector<double>(kRequests, -1);
        }
    }
    QByteArray pending;
    // Spread the hosts over the period, as independent machines would be.
    const Clock::time_point start = Clock::now() + std::chrono::microseconds(number * 10000 / kPeersPerKind);
    for (int i = 0; i < kRequests; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 1000 / kRateHz));
        HSXCmd cmd;
        cmd.type = udp ? 1 : 0;
        cmd.name = udp ? QStringLiteral("InquireStatus") : QStringLiteral("SetCurDoc");
        cmd.index = i;
        cmd.params = QStringList{QStringLiteral("Doc%1").arg(number)};
        const QByteArray line = cmd.ToString().toUtf8();
        const Clock::time_point sent = Clock::now();
        if (udp)
            ::sendto(fd, line.constData(), size_t(line.size()), 0, reinterpret_cast<const sockaddr*>(&server),
                     sizeof server);
        else
            ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
        bool answered = false;
        if (udp) {
            pollfd entry{fd, POLLIN, 0};
            char datagram[2048];
            answered = ::poll(&entry, 1, kAnswerWaitMs) > 0 && ::recv(fd, datagram, sizeof datagram, 0) > 0;
        } else {
            answered = AwaitLine(fd, pending, kAnswerWaitMs);
        }
        trips.push_back(answered ? std::chrono::duration<double, std::micro>(Clock::now() - sent).count() : -1);
    }
    ::close(fd);
    return trips;
}

// Runs the event loop of this (GUI) thread until done() holds.
void ServeUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    loop.exec();
}

void Report(benchmark::State& state, const char* kind, std::vector<double> trips)
{
    const auto unanswered = std::count(trips.begin(), trips.end(), -1.0);
    trips.erase(std::remove(trips.begin(), trips.end(), -1.0), trips.end());
    std::sort(trips.begin(), trips.end());
    const auto at = [&](double q) { return trips.empty() ? 0.0 : trips[size_t(q * double(trips.size() - 1))] / 1000.0; };
    const std::string prefix(kind);
    state.counters[prefix + "_p50_ms"] = at(0.50);
    state.counters[prefix + "_p99_ms"] = at(0.99);
    state.counters[prefix + "_max_ms"] = trips.empty() ? 0.0 : trips.back() / 1000.0;
    state.counters[prefix + "_unanswered"] = double(unanswered);
    state.counters[prefix + "_answered"] = double(trips.size());
}

struct Links
{
    TempProgramDir dir;
    Links()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("orbisk.links.debug=false"));
        ProgramDir::setPath(dir.path());
        InitServer();
    }
    ~Links()
    {
        HostLinks::Shutdown();
        ProgramDir::setPath(QString());
    }
};

void BM_HostLinksUnderLoad(benchmark::State& state)
{
    Links links;
    EchoExecutor executor;
    for (auto _ : state) {
        std::vector<std::vector<double>> results(2 * kPeersPerKind);
        std::atomic<int> finished{0};
        std::vector<std::thread> peers;
        for (int i = 0; i < 2 * kPeersPerKind; ++i) {
            peers.emplace_back([i, &results, &finished] {
                results[size_t(i)] = RunPeer(i < kPeersPerKind, i % kPeersPerKind);
                ++finished;
            });
        }
        ServeUntil([&] { return finished.load() == 2 * kPeersPerKind; });
        for (std::thread& peer : peers)
            peer.join();
        std::vector<double> udp;
        std::vector<double> tcp;
        for (int i = 0; i < 2 * kPeersPerKind; ++i) {
            std::vector<double>& into = i < kPeersPerKind ? udp : tcp;
            into.insert(into.end(), results[size_t(i)].begin(), results[size_t(i)].end());
        }
        Report(state, "udp", udp);
        Report(state, "tcp", tcp);
    }
}
BENCHMARK(BM_HostLinksUnderLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_OneCalibrationTableLine(benchmark::State& state)
{
    Links links;
    EchoExecutor executor;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in server = Loopback(10461);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        state.SkipWithError("cannot connect to port 10461");
        return;
    }
    // About 3 MB: a table of points "x y" joined by ",".
    QStringList points;
    for (int i = 0, size = 0; size < 3000000; ++i) {
        points.append(QStringLiteral("%1 %2").arg(i * 0.001, 0, 'f', 3).arg(-i * 0.002, 0, 'f', 3));
        size += points.last().size() + 1;
    }
    HSXCmd cmd;
    cmd.name = QStringLiteral("SetHighPrecisionCali");
    cmd.params = points;
    const QByteArray line = cmd.ToString().toUtf8();
    for (auto _ : state) {
        const int before = executor.received.load();
        const Clock::time_point start = Clock::now();
        std::thread sender([&] { ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL); });
        ServeUntil([&] { return executor.received.load() > before; });
        state.SetIterationTime(std::chrono::duration<double>(executor.lastReceived - start).count());
        sender.join();
        QByteArray reply;
        AwaitLine(fd, reply, kAnswerWaitMs);
    }
    state.counters["line_bytes"] = double(line.size());
    ::close(fd);
}
BENCHMARK(BM_OneCalibrationTableLine)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();
}

int main(int argc, char** argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
