#include "Crc.h"

namespace {

uint8_t Reflect8(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= static_cast<uint8_t>(1u << (7 - i));
    return r;
}

uint16_t Reflect16(uint16_t v)
{
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i)
        if (v & (1u << i))
            r |= static_cast<uint16_t>(1u << (15 - i));
    return r;
}

} // namespace

uint16_t crc16(const uint8_t* data, size_t length, const CrcParam& param)
{
    uint16_t crc = param.init;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = param.refIn ? Reflect8(data[i]) : data[i];
        crc ^= static_cast<uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ param.poly)
                                 : static_cast<uint16_t>(crc << 1);
    }
    if (param.refOut)
        crc = Reflect16(crc);
    return static_cast<uint16_t>(crc ^ param.xorOut);
}

uint16_t crc16Ccitt(const uint8_t* data, size_t length, uint16_t init)
{
    return crc16(data, length, CrcParam{0x1021, init, 0, false, false});
}
