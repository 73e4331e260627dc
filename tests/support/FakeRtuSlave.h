#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

// A Modbus RTU slave of our own on the master side of a pty pair: the code
// under test opens DeviceName() as its serial device. It parses requests
// itself (functions 2, 3, 4, 5, 6 and 16 with their CRC) and answers slaves 1
// and 127 from separate maps. Every request is recorded with its bytes, the
// time it arrived and the line speed the pty had then. Faults are injected
// per slave and register address.
class FakeRtuSlave
{
public:
    struct Request
    {
        QByteArray bytes;
        qint64 atMs = 0;  // steady clock
        int baud = 0;
        int slave = 0;
        int function = 0;
        int address = 0;
    };

    struct Map
    {
        std::map<int, bool> coils;
        std::map<int, bool> inputs;
        std::map<int, uint16_t> holding;
        std::map<int, uint16_t> inputRegisters;
    };

    FakeRtuSlave();
    ~FakeRtuSlave();

    FakeRtuSlave(const FakeRtuSlave&) = delete;
    FakeRtuSlave& operator=(const FakeRtuSlave&) = delete;

    QString DeviceName() const { return m_deviceName; }

    // The register maps, read and changed under the slave's lock.
    void SetHolding(int slave, int address, uint16_t value);
    void SetInputRegister(int slave, int address, uint16_t value);
    void SetInput(int slave, int address, bool value);
    uint16_t Holding(int slave, int address) const;
    bool Coil(int slave, int address) const;

    // Faults, each for the requests of one slave, function and start
    // address; -1 matches any. The first matching fault of a kind applies.
    enum class FaultKind { Silence, Exception, BadCrc, Delay };
    struct Fault
    {
        FaultKind kind;
        int slave = -1;
        int function = -1;
        int address = -1;
        int value = 0;  // exception code, or delay in ms
    };
    void AddFault(const Fault& fault);
    void ClearFaults();
    // No answer to anything.
    void SetSilent(bool silent);
    // Answers the next n requests, then falls silent.
    void SilenceAfter(int answered);

    QList<Request> Requests() const;
    void ClearRequests();
    // Waits until `count` requests have arrived (counting all since the last
    // clear); false at the time-out.
    bool WaitForRequests(int count, int timeoutMs) const;
    // Waits until a request matching `bytes` exactly arrives.
    bool WaitForFrame(const QByteArray& bytes, int timeoutMs) const;

    static uint16_t Crc(const QByteArray& data);
    // A frame with its CRC appended, from hex text ("01 02 00 00 00 01").
    static QByteArray Frame(const char* hexWithoutCrc);

private:
    void Serve();
    // Length of the request at the start of the buffer; 0 when incomplete, -1 when unknown.
    static int RequestLength(const QByteArray& buffer);
    QByteArray Answer(const Request& request, const QByteArray& frame, int& delayMs, bool& silent);
    const Fault* FindFault(FaultKind kind, const Request& request) const;
    int LineSpeed() const;

    int m_master = -1;
    int m_slaveFd = -1;
    QString m_deviceName;
    std::thread m_thread;
    bool m_bStop = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::map<int, Map> m_maps;
    QList<Request> m_requests;
    bool m_bSilent = false;
    int m_answersLeft = -1;
    QList<Fault> m_faults;
};
