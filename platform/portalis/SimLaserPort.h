#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// The card's UART to the laser and a scripted laser behind it. The newer cards
// take a byte on the rising edge of the strobe bit and acknowledge it until
// the strobe falls again; older cards take every byte written. The laser
// answers each complete line ("...\r\n") from its script.
class SimLaserPort
{
public:
    SimLaserPort();

    void reset();
    void setHandshake(bool newer) { m_handshake = newer; }
    void setStuck(bool stuck) { m_stuck = stuck; }
    void setReply(const std::string& line, const std::string& reply) { m_script[line] = reply; }
    void pushReplyBytes(const uint8_t* data, int length);

    // Immediate commands 114 (write), 115 (send acknowledge), 116 (receive).
    void write(uint32_t p2);
    uint32_t sendAcknowledge() const;
    void receive(uint32_t p2, uint32_t& r1, uint32_t& r2);

    const std::vector<uint8_t>& received() const { return m_toLaser; }
    void clearRecords() { m_toLaser.clear(); }

private:
    void deliver(uint8_t byte);

    bool m_handshake = true;
    bool m_stuck = false;
    bool m_strobe = false;
    bool m_acknowledged = false;
    bool m_requested = false;
    uint32_t m_latched = 0;
    uint32_t m_latchedValid = 0;
    std::string m_line;
    std::map<std::string, std::string> m_script;
    std::deque<uint8_t> m_fromLaser;
    std::vector<uint8_t> m_toLaser;
};
