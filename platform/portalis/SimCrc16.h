#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16, polynomial 0x1021, most significant bit first, no reflection and no
// final XOR: the trailer checksum of check-type-2 packs.
uint16_t simCrc16(const uint8_t* data, size_t length, uint16_t initial);
