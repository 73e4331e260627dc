#pragma once

#include "services/CBBT.h"
#include "services/FlashMap.h"

#include <cstdint>
#include <vector>

// Page access to the card's flash: NAND pages through a cursor that skips
// bad blocks, NOR pages by byte address; plus the write-only-when-changed
// operation that keeps card areas up to date.
class CBrokenBlock
{
public:
    CBrokenBlock();

    void SetCursor(uint32_t page) { m_nCursor = page; }
    uint32_t Cursor() const { return m_nCursor; }
    CBBT& Table() { return m_bbt; }

    // NAND: true when the page verified after programming.
    bool WritePage(uint32_t page, const uint8_t* data);
    bool ReadPage(uint32_t page, uint8_t* data);
    // NAND write at the cursor with bad-block handling; the cursor advances.
    void WritePageBBT(const uint8_t* data);
    // NOR: erases at a sector start, programs, verifies (failure 23).
    void WritePageM25P64(uint32_t address, const uint8_t* data);
    void ReadPageM25P64(uint32_t address, uint8_t* data);
    bool ReadOnePageWithBBT(uint32_t address, uint8_t* data);
    // Writes count pages only when the flash differs; true when it wrote.
    bool ConformTheDataOnFlashAddr(const uint8_t* data, int count, uint32_t address);
    // Streams count pages from the page on into "OffDocReadBack.tmp".
    void ReadOffDoc(uint32_t page, uint32_t count);
    void ReadID(uint8_t* buffer);

private:
    uint32_t FlashTask(uint32_t operation, uint32_t argument);
    // One read; false when the card marks the page uncorrectable.
    bool ReadPageOnce(uint32_t page, uint8_t* data);
    void FillPageBuffer(uint32_t buffer, const uint8_t* data);
    void ReadPageBuffer(uint32_t buffer, uint8_t* data);
    void WritePagesBBT();
    int NorArea(uint32_t address) const;

    uint32_t m_nCursor = 0;
    CBBT m_bbt;
    std::vector<uint8_t> m_blockCopy;
};

extern CBrokenBlock g_brokenBlock;
