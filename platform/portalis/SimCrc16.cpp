#include "SimCrc16.h"

#include <array>

namespace {

// Every pack of check type 2 carries sixteen of these; a table keeps the card
// well ahead of the host.
std::array<uint16_t, 256> makeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        table[byte] = crc;
    }
    return table;
}

} // namespace

uint16_t simCrc16(const uint8_t* data, size_t length, uint16_t initial)
{
    static const std::array<uint16_t, 256> table = makeTable();
    uint16_t crc = initial;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}
