/*
 * Wraps libmodbus RTU contexts so two links can share one serial device: every open, close and
 * transaction takes the bus mutex, and a Holding keeps it for a run of calls. The bus records the
 * last link to use the line and whether a failed call may have left stray bytes. A Holding
 * restores its link's line speed when another link used the tty last, and Run flushes the input
 * before the first call after a failure.
 */
#include "LaserSerialBus.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <modbus.h>
#include <termios.h>

// Defined here so the header needs no errno include.
const int RtuLink::Holding::ETIMEDOUT_VALUE = ETIMEDOUT;

namespace {
speed_t SpeedOf(int baud)
{
    // Only these six rates map to a termios speed; any other gives B0.
    switch (baud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}
}

LaserSerialBus& LaserSerialBus::Instance()
{
    // A function-local static, built on first call; C++11 makes that initialisation thread-safe.
    static LaserSerialBus bus;
    return bus;
}

RtuLink::RtuLink(const RtuLineSettings& settings, LaserSerialBus& bus)
    : m_settings(settings)
    , m_bus(bus)
{
}

RtuLink::~RtuLink()
{
    Close();
}

bool RtuLink::Open(const QString& device, QString& error)
{
    std::lock_guard<std::mutex> lock(m_bus.m_mutex);
    // An open link returns true at once, whatever device is named.
    if (m_ctx)
        return true;
    if (device.isEmpty()) {
        error = QString::fromLocal8Bit(modbus_strerror(ENODEV));
        return false;
    }
    // No parity, 8 data bits and 1 stop bit, at this link's baud rate.
    modbus_t* ctx = modbus_new_rtu(device.toLocal8Bit().constData(), m_settings.baud, 'N', 8, 1);
    if (!ctx) {
        error = QString::fromLocal8Bit(modbus_strerror(errno));
        return false;
    }
    // Milliseconds split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    const auto seconds = [](int ms) { return uint32_t(ms / 1000); };
    const auto micros = [](int ms) { return uint32_t(ms % 1000) * 1000u; };
    modbus_set_response_timeout(ctx, seconds(m_settings.responseTimeoutMs), micros(m_settings.responseTimeoutMs));
    modbus_set_byte_timeout(ctx, seconds(m_settings.byteTimeoutMs), micros(m_settings.byteTimeoutMs));
    modbus_set_slave(ctx, m_settings.slave);
    if (modbus_connect(ctx) == -1) {
        error = QString::fromLocal8Bit(modbus_strerror(errno));
        modbus_free(ctx);
        return false;
    }
    m_ctx = ctx;
    // Opening set the line to this link's speed, and what waits in the input
    // queue belongs to no request of ours.
    modbus_flush(m_ctx);
    // Opening configured the line at this link's speed, and the flush cleared stale input, so this
    // link is last user and the bus clean.
    m_bus.m_lastUser = this;
    m_bus.m_bDirty = false;
    return true;
}

void RtuLink::Close()
{
    std::lock_guard<std::mutex> lock(m_bus.m_mutex);
    CloseHeld();
}

void RtuLink::CloseHeld()
{
    if (!m_ctx)
        return;
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
    // Closing puts back the line settings found at opening, which may not be
    // the other link's.
    m_bus.m_lastUser = this;
}

bool RtuLink::IsOpen()
{
    std::lock_guard<std::mutex> lock(m_bus.m_mutex);
    return m_ctx != nullptr;
}

void RtuLink::RestoreLineSpeed()
{
    // Runs only under the bus lock with an open context, as the Holding constructor checks m_ctx
    // first.
    const int fd = modbus_get_socket(m_ctx);
    termios tios{};
    if (fd < 0 || tcgetattr(fd, &tios) != 0)
        return;
    const speed_t speed = SpeedOf(m_settings.baud);
    // Nothing is changed when both speeds already match.
    if (cfgetospeed(&tios) == speed && cfgetispeed(&tios) == speed)
        return;
    cfsetispeed(&tios, speed);
    cfsetospeed(&tios, speed);
    tcsetattr(fd, TCSANOW, &tios);
}

RtuLink::Holding::Holding(RtuLink& link)
    : m_link(link)
    , m_lock(link.m_bus.m_mutex)
{
    // A closed link still holds the lock but touches no settings; its calls then fail in Run with
    // ENOTCONN.
    if (!m_link.m_ctx)
        return;
    LaserSerialBus& bus = m_link.m_bus;
    if (bus.m_lastUser != &m_link) {
        m_link.RestoreLineSpeed();
        bus.m_lastUser = &m_link;
    }
}

RtuLink::Holding::~Holding() = default;

void RtuLink::Holding::Close()
{
    m_link.CloseHeld();
}

template <typename Call>
int RtuLink::Holding::Run(Call call)
{
    modbus_t* ctx = m_link.m_ctx;
    if (!ctx) {
        m_lastError = ENOTCONN;
        return -1;
    }
    LaserSerialBus& bus = m_link.m_bus;
    // The dirty flag is bus-wide, so whichever link transacts next does the flush.
    if (bus.m_bDirty) {
        modbus_flush(ctx);
        bus.m_bDirty = false;
    }
    const int result = call(ctx);
    if (result == -1) {
        // errno is read straight after the failing call, before anything else can change it.
        m_lastError = errno;
        bus.m_bDirty = true;
    } else {
        m_lastError = 0;
    }
    return result;
}

int RtuLink::Holding::ReadInputBits(int address, int count, uint8_t* bits)
{
    return Run([&](modbus_t* ctx) { return modbus_read_input_bits(ctx, address, count, bits); });
}

int RtuLink::Holding::ReadRegisters(int address, int count, uint16_t* registers)
{
    return Run([&](modbus_t* ctx) { return modbus_read_registers(ctx, address, count, registers); });
}

int RtuLink::Holding::ReadInputRegisters(int address, int count, uint16_t* registers)
{
    return Run([&](modbus_t* ctx) { return modbus_read_input_registers(ctx, address, count, registers); });
}

int RtuLink::Holding::WriteBit(int address, int value)
{
    return Run([&](modbus_t* ctx) { return modbus_write_bit(ctx, address, value); });
}

int RtuLink::Holding::WriteRegister(int address, int value)
{
    // The cast keeps the low 16 bits, so 70000 is sent as 4464.
    return Run([&](modbus_t* ctx) { return modbus_write_register(ctx, address, uint16_t(value)); });
}

int RtuLink::Holding::WriteRegisters(int address, int count, const uint16_t* registers)
{
    return Run([&](modbus_t* ctx) { return modbus_write_registers(ctx, address, count, registers); });
}

uint16_t RegisterFromDouble(double value)
{
    if (!std::isfinite(value) || value < 0)
        return 0;
    // Example: 70000.9 truncates to 70000 and masks to 4464; 5e9 clamps to 4294967295 and masks to
    // 65535.
    const double clamped = std::min(value, 4294967295.0);
    return uint16_t(uint32_t(clamped) & 0xFFFFu);
}
