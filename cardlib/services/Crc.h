#pragma once

#include <cstddef>
#include <cstdint>

// Parameters of a CRC: polynomial, initial value, final XOR, reflections.
struct CrcParam {
    uint16_t poly;
    uint16_t init;
    uint16_t xorOut;
    bool refIn;
    bool refOut;
};

uint16_t crc16(const uint8_t* data, size_t length, const CrcParam& param);
// The CRC of the pack trailers: polynomial 0x1021, no reflection, no final XOR.
uint16_t crc16Ccitt(const uint8_t* data, size_t length, uint16_t init);
