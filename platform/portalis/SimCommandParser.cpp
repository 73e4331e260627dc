/*
 * Codes are numbered from each restart(); versionTold() switches to plain codes only after
 * setPlainAfterVersion(true). parse() takes the number from peekNumber(), then checks the code's
 * reserved bits and sequence.
 */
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

uint16_t SimCommandParser::peekNumber(uint16_t raw) const
{
    if (!m_numbered && isPlainExtended(raw))
        return static_cast<uint16_t>(0x100 + (raw >> 8));
    return raw & 0x1FF;
}

SimCommandParser::Result SimCommandParser::parse(uint16_t raw)
{
    Result result;
    result.number = peekNumber(raw);
    // Only a card that takes plain codes sees the plain extended form; on a
    // numbered card 0x1055 is command 85 with sequence number 1.
    if (!m_numbered && isPlainExtended(raw))
        return result;
    const unsigned sequence = raw >> 12;
    // Bits 9-11 are checked on both card kinds. For example 0x2E05 has them set, so NumberBits
    // wins and the sequence check below is skipped for that code.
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
    // The expected number follows what actually arrived, so one stray code gives one violation,
    // not a run. Expected 3 and found 5 makes 6 the next expected.
    m_nextSequence = (sequence + 1) & 15;
    return result;
}
