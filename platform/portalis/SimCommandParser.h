#pragma once

#include <cstdint>

// Splits a received 16-bit code into command number and sequence number and
// checks the numbering the card expects: numbered codes (sequence in bits
// 12-15, counting 0, 1, ... 15, 0 from the open) until the card has told its
// version on a card that takes plain codes; plain codes after that. Extended
// commands also arrive in their plain form (n << 8) | 0x55.
class SimCommandParser
{
public:
    enum Violation { None = 0, Sequence = 1, NumberBits = 2, PlainExpected = 3 };

    struct Result {
        uint16_t number = 0;
        int sequence = -1;
        Violation violation = None;
        uint32_t expected = 0, found = 0;
    };

    void restart();                 // at every open
    void setPlainAfterVersion(bool plain) { m_plainAfterVersion = plain; }
    void versionTold();             // the card answered its version query
    bool numbered() const { return m_numbered; }

    Result parse(uint16_t raw);
    // The command number parse() would give, without moving the numbering.
    uint16_t peekNumber(uint16_t raw) const;

    static bool isPlainExtended(uint16_t raw) { return (raw & 0xFF) == 0x55 && raw > 0xFF; }

private:
    bool m_numbered = true;
    bool m_plainAfterVersion = false;
    unsigned m_nextSequence = 0;
};
