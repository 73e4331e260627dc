#pragma once

#include <QString>
#include <cstdint>
#include <mutex>

struct _modbus;
typedef struct _modbus modbus_t;

class RtuLink;

// The one serial device both Modbus lasers hang on. One transaction holds it
// at a time, so the frames of the two links never interleave. A tty keeps one
// set of line settings for all its descriptors, so the bus remembers which
// link used it last; a link whose speed may have been changed restores it
// before it sends. A failed transaction may leave a late reply in the input
// queue: the next user flushes it, so no reply is taken for a later request.
class LaserSerialBus
{
public:
    static LaserSerialBus& Instance();

private:
    friend class RtuLink;
    std::mutex m_mutex;
    const RtuLink* m_lastUser = nullptr;
    bool m_bDirty = false;
};

// Line settings of one link.
struct RtuLineSettings
{
    int baud = 115200;
    int slave = 1;
    int responseTimeoutMs = 2000;
    int byteTimeoutMs = 2000;
};

// One Modbus RTU context on the shared bus. Every use of the context goes
// through a Holding, which owns the bus for its lifetime.
class RtuLink
{
public:
    RtuLink(const RtuLineSettings& settings, LaserSerialBus& bus = LaserSerialBus::Instance());
    ~RtuLink();

    RtuLink(const RtuLink&) = delete;
    RtuLink& operator=(const RtuLink&) = delete;

    const RtuLineSettings& Settings() const { return m_settings; }

    // Creates the context on the device and opens it; false with the
    // library's error text when there is no device or it cannot be opened.
    bool Open(const QString& device, QString& error);
    void Close();
    bool IsOpen();

    // Owns the bus while it lives; the calls answer like the library's (-1 on
    // failure, with LastError() the error number) and fail at once when the
    // link is closed.
    class Holding
    {
    public:
        explicit Holding(RtuLink& link);
        ~Holding();

        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

        bool IsOpen() const { return m_link.m_ctx != nullptr; }
        int ReadInputBits(int address, int count, uint8_t* bits);
        int ReadRegisters(int address, int count, uint16_t* registers);
        int ReadInputRegisters(int address, int count, uint16_t* registers);
        int WriteBit(int address, int value);
        int WriteRegister(int address, int value);
        int WriteRegisters(int address, int count, const uint16_t* registers);
        int LastError() const { return m_lastError; }
        bool TimedOut() const { return m_lastError == ETIMEDOUT_VALUE; }
        // Closes and frees the context inside this holding.
        void Close();

    private:
        template <typename Call>
        int Run(Call call);

        static const int ETIMEDOUT_VALUE;
        RtuLink& m_link;
        std::unique_lock<std::mutex> m_lock;
        int m_lastError = 0;
    };

private:
    void RestoreLineSpeed();
    void CloseHeld();

    RtuLineSettings m_settings;
    LaserSerialBus& m_bus;
    modbus_t* m_ctx = nullptr;
};

// A register value from a double: 0 when negative or not finite, else the
// low 16 bits of the value truncated and clamped to 32 bits.
uint16_t RegisterFromDouble(double value);
