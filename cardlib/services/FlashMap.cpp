/*
 * Keeps the flash address map for the open card and moves single pages through the bad-block
 * layer. InitFlashAddr picks NAND page numbers or NOR byte addresses from bJustM25p64; until it
 * runs, the PAEG_ values hold their start values. FlashWrite and FlashRead always move a whole
 * page.
 */
#include "FlashMap.h"

#include "services/CBrokenBlock.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <cstring>

// The start values equal the NAND map of InitFlashAddr, except PAEG_MCS2, which starts at the NOR
// value.
uint32_t PAEG_HEAD = 0x1C000;
uint32_t PAEG_INIT_CMD = 115200;
uint32_t PAEG_CALI_LASER = 116224;
uint32_t PAEG_CALI_RED = 117248;
uint32_t PAEG_INIT_BUF_BASE = 0x1D000;
uint32_t PAEG_INIT_BUF_STEP = 512;
uint32_t PAEG_USER = 121344;
unsigned int PAEG_MCS2 = 0x800000;

bool FlashIsNor()
{
    return g_Sys.bJustM25p64 != 0;
}

void InitFlashAddr()
{
    // The map and the bad-block table belong to the card just opened.
    g_brokenBlock.Table().Reset();
    if (FlashIsNor()) {
        PAEG_HEAD = 0x110000;
        PAEG_INIT_CMD = 0x120000;
        PAEG_CALI_LASER = 0;
        PAEG_CALI_RED = 0x50000;
        PAEG_INIT_BUF_BASE = 0x140000;
        PAEG_INIT_BUF_STEP = 0x10000;
        PAEG_USER = 0x130000;
        PAEG_MCS2 = 0x800000;
    } else {
        PAEG_HEAD = 114688;
        PAEG_INIT_CMD = 115200;
        PAEG_CALI_LASER = 116224;
        PAEG_CALI_RED = 117248;
        PAEG_INIT_BUF_BASE = 118784;
        PAEG_INIT_BUF_STEP = 512;
        PAEG_USER = 121344;
        PAEG_MCS2 = 121856;
    }
}

void WritePage2MFlash(uint32_t address, const uint8_t* page)
{
    if (FlashIsNor()) {
        g_brokenBlock.WritePageM25P64(address, page);
        return;
    }
    // NAND pages go through the cursor and the bad-block-aware write; NOR pages are written at the
    // byte address.
    g_brokenBlock.SetCursor(address);
    g_brokenBlock.WritePageBBT(page);
}

namespace {
void CheckPageLength(int length)
{
    // A negative length or one above 2048 is error 2.
    if (length < 0 || length > kFlashPage)
        throw MyException(true, 2);
}
} // namespace

void FlashWrite(uint32_t address, const uint8_t* data, int length)
{
    CheckPageLength(length);
    uint8_t page[kFlashPage] = {};
    // The page is zero-filled first, so a shorter length is padded with zeros and length 0 writes
    // an empty page.
    std::memcpy(page, data, static_cast<size_t>(length));
    WritePage2MFlash(address, page);
}

void FlashRead(uint32_t address, uint8_t* data, int length)
{
    CheckPageLength(length);
    uint8_t page[kFlashPage] = {};
    // A whole page is read and only the first length bytes are copied out; a failed read is error
    // 2.
    if (!g_brokenBlock.ReadOnePageWithBBT(address, page))
        throw MyException(true, 2);
    std::memcpy(data, page, static_cast<size_t>(length));
}
