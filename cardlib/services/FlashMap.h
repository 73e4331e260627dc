#pragma once

#include "include/TQMarkCardLib.h"

#include <cstdint>
#include <vector>

// Card flash geometry and address map. Addresses are NAND page numbers on
// cards with NAND flash and NOR byte addresses on NOR-only cards.
constexpr int kFlashPage = 2048;
constexpr uint32_t kNandPagesPerBlock = 64;
constexpr uint32_t kNandBlocks = 2048;
constexpr uint32_t kNandPages = kNandPagesPerBlock * kNandBlocks;
constexpr uint32_t kNorBytes = 0x1000000;
constexpr uint32_t kNorSector = 0x10000;
constexpr uint32_t PAEG_BBT = 0x100000; // NOR on both kinds

extern uint32_t PAEG_HEAD;
extern uint32_t PAEG_INIT_CMD;
extern uint32_t PAEG_CALI_LASER;
extern uint32_t PAEG_CALI_RED;
extern uint32_t PAEG_INIT_BUF_BASE;
extern uint32_t PAEG_INIT_BUF_STEP;
extern uint32_t PAEG_USER;

// Chooses the map for the card's kind (setting bJustM25p64).
void InitFlashAddr();
bool FlashIsNor();

#pragma pack(push, 1)
// A card command as stored in flash (the initialisation-command page).
struct tagOffCMD {
    uint32_t mark1;
    uint16_t mark2;
    uint16_t code;
    uint32_t p1;
    uint32_t p2;

    static tagOffCMD Make(uint16_t code, uint32_t p1, uint32_t p2)
    {
        return tagOffCMD{0xA5A5A5A5u, 0xA5A5, code, p1, p2};
    }
};
#pragma pack(pop)
static_assert(sizeof(tagOffCMD) == 16, "a stored command is 16 bytes");

// At most this many records fit before the page's tail marker.
constexpr int kMaxOffCmdsPerPage = 127;

// One page (NAND through the bad-block write, NOR at the byte address).
void WritePage2MFlash(uint32_t address, const uint8_t* page);
// Up to one page of data, padded with zeros; more than a page is error 2.
void FlashWrite(uint32_t address, const uint8_t* data, int length);
void FlashRead(uint32_t address, uint8_t* data, int length);
