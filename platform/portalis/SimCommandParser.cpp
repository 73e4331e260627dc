#include "SimCommandParser.h"

void SimCommandParser::restart()
{
    m_numbered = true;
    m_nextSequence = 0;
}

void SimCommandParser::versionTold()
{
    if (m_plainAfterVersion)
        m_numbered = false;
}

SimCommandParser::Result SimCommandParser::parse(uint16_t raw)
{
    Result result;
    if (isPlainExtended(raw)) {
        result.number = static_cast<uint16_t>(0x100 + (raw >> 8));
        return result;
    }
    result.number = raw & 0x1FF;
    const unsigned sequence = raw >> 12;
    if (raw & 0x0E00) {
        result.violation = NumberBits;
        result.found = raw;
    }
    if (!m_numbered) {
        if (sequence != 0) {
            result.sequence = static_cast<int>(sequence);
            result.violation = PlainExpected;
            result.found = raw;
        }
        return result;
    }
    result.sequence = static_cast<int>(sequence);
    if (sequence != m_nextSequence && result.violation == None) {
        result.violation = Sequence;
        result.expected = m_nextSequence;
        result.found = sequence;
    }
    m_nextSequence = (sequence + 1) & 15;
    return result;
}
