/*
 * Runs a Modbus RTU slave on the master end of a pseudo-terminal. The constructor opens the pty
 * pair and starts a thread running Serve, which polls the master, cuts complete frames from a
 * buffer with RequestLength, checks their CRC, records each as a Request and builds the reply with
 * Answer. Answer works from the fault list and the per-slave register maps. The test-facing
 * setters, getters and waits share m_mutex with that thread, and m_arrived wakes WaitForRequests
 * and WaitForFrame after each recorded request. The destructor raises the stop flag and joins the
 * thread before closing both descriptors.
 */
#include "FakeRtuSlave.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Steady clock, so the spacing between requests' atMs values is not disturbed by changes to the
// wall clock.
qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Big-endian 16-bit read, as Modbus sends addresses, counts and values: bytes 0x01 0x2C give 300.
// The caller must ensure that at + 1 is inside data.
int Word(const QByteArray& data, int at)
{
    return (uint8_t(data[at]) << 8) | uint8_t(data[at + 1]);
}

void AppendWord(QByteArray& data, int value)
{
    data.append(char((value >> 8) & 0xFF));
    data.append(char(value & 0xFF));
}

// Appends the CRC low byte first, the order Modbus RTU uses. The frame is taken by value, so the
// caller's array is left unchanged.
QByteArray WithCrc(QByteArray frame)
{
    const uint16_t crc = FakeRtuSlave::Crc(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

// Any speed not listed yields 0, so a Request with baud 0 means an unlisted rate or unreadable
// line settings.
int SpeedToBaud(speed_t speed)
{
    switch (speed) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}
}

FakeRtuSlave::FakeRtuSlave()
{
    char name[256] = {};
    // On failure both descriptors stay -1, the device name stays empty and no thread starts, so
    // the destructor has nothing to join.
    if (openpty(&m_master, &m_slaveFd, name, nullptr, nullptr) != 0)
        return;
    m_deviceName = QString::fromLocal8Bit(name);
    // The slave end stays open so the master never reads a hang-up between
    // the links' openings; raw, so nothing is echoed before a link opens it.
    termios tios{};
    tcgetattr(m_slaveFd, &tios);
    cfmakeraw(&tios);
    tcsetattr(m_slaveFd, TCSANOW, &tios);
    // operator[] creates empty maps for slaves 1 and 127, so Answer replies to those two. It stays
    // silent for any other slave unless a setter has created that slave's map.
    m_maps[1];
    m_maps[127];
    // Started last, after the maps exist, because Serve reads m_maps.
    m_thread = std::thread([this] { Serve(); });
}

FakeRtuSlave::~FakeRtuSlave()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock that Serve checks at the top of each loop, which happens at least
        // every 10 ms poll unless the thread is sleeping on a Delay fault.
        m_bStop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    // Closed only after the join, so the thread never reads from a closed descriptor.
    if (m_slaveFd >= 0)
        close(m_slaveFd);
    if (m_master >= 0)
        close(m_master);
}

uint16_t FakeRtuSlave::Crc(const QByteArray& data)
{
    // Modbus CRC-16: start at 0xFFFF and shift each byte through the reflected polynomial 0xA001,
    // low bit first.
    uint16_t crc = 0xFFFF;
    for (char c : data) {
        crc ^= uint8_t(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

QByteArray FakeRtuSlave::Frame(const char* hexWithoutCrc)
{
    // Spaces are stripped before decoding: "01 03 00 00 00 01" gives 6 bytes, plus 2 CRC bytes
    // makes 8.
    return WithCrc(QByteArray::fromHex(QByteArray(hexWithoutCrc).replace(' ', "")));
}

void FakeRtuSlave::SetHolding(int slave, int address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] creates the slave's map if it is absent, so setting a value for a new slave also
    // makes the fake answer that slave.
    m_maps[slave].holding[address] = value;
}

void FakeRtuSlave::SetInputRegister(int slave, int address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maps[slave].inputRegisters[address] = value;
}

void FakeRtuSlave::SetInput(int slave, int address, bool value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maps[slave].inputs[address] = value;
}

uint16_t FakeRtuSlave::Holding(int slave, int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // find rather than operator[], so a read never creates a map; an unknown slave or address
    // reads as 0 or false.
    const auto map = m_maps.find(slave);
    if (map == m_maps.end())
        return 0;
    const auto it = map->second.holding.find(address);
    return it == map->second.holding.end() ? 0 : it->second;
}

bool FakeRtuSlave::Coil(int slave, int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto map = m_maps.find(slave);
    if (map == m_maps.end())
        return false;
    const auto it = map->second.coils.find(address);
    return it != map->second.coils.end() && it->second;
}

void FakeRtuSlave::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSilent = silent;
}

void FakeRtuSlave::SilenceAfter(int answered)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // -1 means no limit. Answer counts the value down while it is positive and falls silent at 0,
    // so SilenceAfter(0) silences at once.
    m_answersLeft = answered;
}

void FakeRtuSlave::AddFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.append(fault);
}

void FakeRtuSlave::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also ends the silence and the answer budget, not only the fault list.
    m_bSilent = false;
    m_answersLeft = -1;
    m_faults.clear();
}

// Called by Answer with m_mutex already held; faults are searched in the order they were added.
const FakeRtuSlave::Fault* FakeRtuSlave::FindFault(FaultKind kind, const Request& request) const
{
    const auto matches = [](int wanted, int value) { return wanted == -1 || wanted == value; };
    for (const Fault& fault : m_faults) {
        if (fault.kind == kind && matches(fault.slave, request.slave) && matches(fault.function, request.function)
            && matches(fault.address, request.address))
            return &fault;
    }
    return nullptr;
}

QList<FakeRtuSlave::Request> FakeRtuSlave::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeRtuSlave::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool FakeRtuSlave::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts the requests recorded since the last ClearRequests; Serve notifies after each append,
    // including requests that get no answer.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

bool FakeRtuSlave::WaitForFrame(const QByteArray& bytes, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const Request& request : m_requests)
            if (request.bytes == bytes)
                return true;
        return false;
    });
}

int FakeRtuSlave::LineSpeed() const
{
    termios tios{};
    // Returns 0 when the attributes cannot be read.
    if (tcgetattr(m_master, &tios) != 0)
        return 0;
    return SpeedToBaud(cfgetospeed(&tios));
}

// Functions 2 to 6 are 8 bytes: slave, function, two words and the CRC. Function 16 carries a byte
// count at offset 6, so writing two registers (count 4) gives 9 + 4 = 13.
int FakeRtuSlave::RequestLength(const QByteArray& buffer)
{
    if (buffer.size() < 2)
        return 0;
    switch (uint8_t(buffer[1])) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return buffer.size() >= 8 ? 8 : 0;
    case 16:
        if (buffer.size() < 7)
            return 0;
        return buffer.size() >= 9 + uint8_t(buffer[6]) ? 9 + uint8_t(buffer[6]) : 0;
    default:
        return -1;
    }
}

void FakeRtuSlave::Serve()
{
    QByteArray buffer;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStop)
                return;
        }
        pollfd fds{m_master, POLLIN, 0};
        // The 10 ms timeout bounds how long a stop request goes unnoticed while the line is idle.
        if (poll(&fds, 1, 10) <= 0 || !(fds.revents & POLLIN)) {
            continue;
        }
        char chunk[512];
        const ssize_t got = read(m_master, chunk, sizeof chunk);
        if (got <= 0)
            continue;
        buffer.append(chunk, int(got));
        // Handles several frames that arrived in one read, and leaves a partial frame in the
        // buffer for the next read.
        for (;;) {
            const int length = RequestLength(buffer);
            if (length == 0)
                break;
            if (length < 0) {
                // With an unknown function code no length can be worked out, so the whole buffer
                // is dropped to start over with the next bytes.
                buffer.clear();
                break;
            }
            const QByteArray frame = buffer.left(length);
            const QByteArray body = frame.left(length - 2);
            const uint16_t crc = uint16_t(uint8_t(frame[length - 2]) | (uint8_t(frame[length - 1]) << 8));
            // A frame with a bad CRC is dropped with the rest of the buffer and is never recorded.
            if (Crc(body) != crc) {
                buffer.clear();
                break;
            }
            buffer.remove(0, length);
            Request request;
            request.bytes = frame;
            request.atMs = NowMs();
            request.baud = LineSpeed();
            request.slave = uint8_t(frame[0]);
            request.function = uint8_t(frame[1]);
            request.address = Word(frame, 2);
            int delayMs = 0;
            bool silent = false;
            QByteArray answer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.append(request);
                // Runs under the lock because it reads and changes the maps, faults and answer
                // counter that the test threads also touch.
                answer = Answer(request, frame, delayMs, silent);
            }
            m_arrived.notify_all();
            if (silent)
                continue;
            // The sleep happens outside the lock, so the test can still call setters and waits;
            // later frames queue in the pty until the reply is written.
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            const ssize_t written = write(m_master, answer.constData(), size_t(answer.size()));
            (void)written;
        }
    }
}

QByteArray FakeRtuSlave::Answer(const Request& request, const QByteArray& frame, int& delayMs, bool& silent)
{
    auto mapIt = m_maps.find(request.slave);
    // A silenced request has already been recorded above, and it does not use up the answer
    // budget.
    if (m_bSilent || mapIt == m_maps.end() || m_answersLeft == 0 || FindFault(FaultKind::Silence, request)) {
        silent = true;
        return QByteArray();
    }
    if (m_answersLeft > 0)
        --m_answersLeft;
    if (const Fault* delay = FindFault(FaultKind::Delay, request))
        delayMs = delay->value;
    QByteArray reply;
    reply.append(char(request.slave));
    const Fault* exceptionFault = FindFault(FaultKind::Exception, request);
    const int exception = exceptionFault ? exceptionFault->value : 0;
    Map& map = mapIt->second;
    // Bytes 4 to 5 hold the quantity; this value is used only for functions 2, 3, 4 and 16.
    const int count = Word(frame, 4);
    if (exception) {
        // Exception reply: the function with its high bit set, then the fault's code. A fault
        // whose value is 0 leaves the reply normal.
        reply.append(char(request.function | 0x80));
        reply.append(char(exception));
    } else {
        reply.append(char(request.function));
        switch (request.function) {
        case 2: {
            // Bits are packed low bit first: a count of 10 needs 2 bytes, and input 9 sets bit 1
            // of the second byte. Unset inputs read as off.
            QByteArray bits((count + 7) / 8, '\0');
            for (int i = 0; i < count; ++i)
                if (map.inputs[request.address + i])
                    bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
            reply.append(char(bits.size()));
            reply.append(bits);
            break;
        }
        case 3:
        case 4: {
            // Function 3 reads holding registers and 4 reads input registers; unset registers read
            // as 0.
            std::map<int, uint16_t>& registers = request.function == 3 ? map.holding : map.inputRegisters;
            reply.append(char(count * 2));
            for (int i = 0; i < count; ++i)
                AppendWord(reply, registers[request.address + i]);
            break;
        }
        case 5:
            // Only 0xFF00 turns the coil on; any other value turns it off. The reply echoes the
            // address and value.
            map.coils[request.address] = Word(frame, 4) == 0xFF00;
            reply.append(frame.mid(2, 4));
            break;
        case 6:
            map.holding[request.address] = uint16_t(Word(frame, 4));
            reply.append(frame.mid(2, 4));
            break;
        case 16:
            for (int i = 0; i < count; ++i)
                map.holding[request.address + i] = uint16_t(Word(frame, 7 + 2 * i));
            reply.append(frame.mid(2, 4));
            break;
        }
    }
    reply = WithCrc(reply);
    // Alters the high CRC byte of an otherwise correct reply, so the receiver's CRC check fails.
    if (FindFault(FaultKind::BadCrc, request))
        reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x5A);
    return reply;
}
