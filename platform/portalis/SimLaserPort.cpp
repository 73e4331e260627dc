/*
 * Emulates the card's UART to the laser and a scripted laser behind it. write feeds bytes through
 * deliver, which logs them and assembles CRLF-ended lines that look up a scripted reply queued in
 * m_fromLaser; receive hands those queued bytes back. With the handshake on, a byte is taken only
 * on a rising strobe, and receive latches one byte per request until a p2 of 0 ends the request.
 * Without it, every write is delivered and each receive pops one byte directly. reset restores the
 * default script ("QS" answers "0\r\n") but leaves the handshake mode as set.
 */
#include "SimLaserPort.h"

SimLaserPort::SimLaserPort()
{
    reset();
}

void SimLaserPort::reset()
{
    m_stuck = false;
    m_strobe = false;
    m_acknowledged = false;
    m_requested = false;
    m_latched = 0;
    m_latchedValid = 0;
    m_line.clear();
    m_script.clear();
    m_script["QS"] = "0\r\n";
    m_fromLaser.clear();
    m_toLaser.clear();
}

void SimLaserPort::pushReplyBytes(const uint8_t* data, int length)
{
    for (int i = 0; data && i < length; ++i)
        m_fromLaser.push_back(data[i]);
}

void SimLaserPort::deliver(uint8_t byte)
{
    // The sent-byte log stops growing at 1 MiB, but lines are still parsed, so replies keep coming
    // after the cap.
    if (m_toLaser.size() < (1u << 20))
        m_toLaser.push_back(byte);
    m_line.push_back(static_cast<char>(byte));
    // A line is complete only when its last two characters are CR LF, e.g. "QS\r\n" gives command
    // "QS"; an unfinished line over 4096 characters is dropped.
    if (m_line.size() < 2 || m_line.compare(m_line.size() - 2, 2, "\r\n") != 0) {
        if (m_line.size() > 4096)
            m_line.clear();
        return;
    }
    const std::string command = m_line.substr(0, m_line.size() - 2);
    m_line.clear();
    // Commands not in the script get no reply.
    auto it = m_script.find(command);
    if (it != m_script.end())
        pushReplyBytes(reinterpret_cast<const uint8_t*>(it->second.data()),
                       static_cast<int>(it->second.size()));
}

void SimLaserPort::write(uint32_t p2)
{
    const uint8_t byte = static_cast<uint8_t>(p2 & 0xFF);
    if (!m_handshake) {
        if (!m_stuck)
            deliver(byte);
        return;
    }
    const bool strobe = (p2 & 0x100) != 0;
    // Only the 0 -> 1 edge of bit 8 delivers, so holding the strobe high over repeated writes
    // sends one byte; a stuck port neither delivers nor acknowledges.
    if (strobe && !m_strobe && !m_stuck) {
        deliver(byte);
        m_acknowledged = true;
    }
    if (!strobe)
        m_acknowledged = false;
    m_strobe = strobe;
}

uint32_t SimLaserPort::sendAcknowledge() const
{
    if (m_stuck)
        return m_handshake ? 0 : 1; // newer: never takes the strobe; older: never ready
    return m_acknowledged ? 1 : 0;
}

void SimLaserPort::receive(uint32_t p2, uint32_t& r1, uint32_t& r2)
{
    if (!m_handshake) {
        r1 = 0;
        r2 = 0;
        if (!m_fromLaser.empty()) {
            r1 = m_fromLaser.front();
            r2 = 1;
            m_fromLaser.pop_front();
        }
        return;
    }
    // A p2 of 0 closes the request: it returns the latched byte with status 0, and the next
    // non-zero p2 latches a fresh byte.
    if (p2 == 0) {
        m_requested = false;
        r1 = m_latched;
        r2 = 0;
        return;
    }
    // While a request stays open, repeated polls return the same latched byte and status, so one
    // byte is consumed per request rather than per poll.
    if (!m_requested) {
        m_requested = true;
        m_latched = 0;
        m_latchedValid = 2; // acknowledged, no byte
        if (!m_fromLaser.empty()) {
            m_latched = m_fromLaser.front();
            m_latchedValid = 3; // acknowledged, byte valid
            m_fromLaser.pop_front();
        }
    }
    r1 = m_latched;
    r2 = m_latchedValid;
}
