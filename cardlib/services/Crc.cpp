/*
 * Computes 16-bit CRCs. crc16 works bit by bit for any CrcParam, and crc16Ccitt uses a 256-entry
 * table that crc16 itself fills on the first call.
 */
#include "Crc.h"

namespace {

// The bits of v in reverse order.
template <typename T>
T Reflect(T v)
{
    constexpr int kBits = 8 * sizeof(T);
    T r = 0;
    for (int i = 0; i < kBits; ++i)
        if (v & (1u << i))
            r |= static_cast<T>(1u << (kBits - 1 - i));
    return r;
}

} // namespace

uint16_t crc16(const uint8_t* data, size_t length, const CrcParam& param)
{
    uint16_t crc = param.init;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = param.refIn ? Reflect(data[i]) : data[i];
        // MSB first: the byte enters the top half, and on each of eight shifts the polynomial is
        // fed in whenever a bit is carried out.
        crc ^= static_cast<uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ param.poly)
                                 : static_cast<uint16_t>(crc << 1);
    }
    if (param.refOut)
        crc = Reflect(crc);
    return static_cast<uint16_t>(crc ^ param.xorOut);
}

namespace {

// The pack trailers are computed for every 124 bytes sent: table-driven.
struct CcittTable {
    uint16_t entry[256];

    CcittTable()
    {
        for (int i = 0; i < 256; ++i) {
            const uint8_t byte = static_cast<uint8_t>(i);
            // Each entry is the CRC of one byte from init 0, which is the standard table for a
            // non-reflected CRC with no final XOR.
            entry[i] = crc16(&byte, 1, CrcParam{0x1021, 0, 0, false, false});
        }
    }
};

} // namespace

uint16_t crc16Ccitt(const uint8_t* data, size_t length, uint16_t init)
{
    static const CcittTable table;
    uint16_t crc = init;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ table.entry[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}
