/*
 * Keeps the NAND bad-block flags in memory and mirrors them to the NOR page PAEG_BBT, one bit per
 * block from byte 1792 on, with 0xA5 in the last byte as the mark of a valid page. The first
 * checkGoodPageWithBBT after construction or Reset loads that page through g_brokenBlock, rewrites
 * it from memory when it is invalid, and writes BBT.txt. Later calls only skip bad blocks. MarkBad
 * changes memory only, so WriteBBT must follow it before the card sees the new flag.
 */
#include "CBBT.h"

#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/CBrokenBlock.h"
#include "services/CardHelpers.h"
#include "services/CardTask.h"
#include "services/LibPaths.h"
#include "services/MyException.h"

#include <cstring>
#include <string>

namespace {
constexpr int kFlagBase = 1792;
}

void CBBT::Reset()
{
    m_bLoadPending = true;
    m_flags.fill(0);
}

void CBBT::MarkBad(uint32_t block)
{
    // A block number past the table is ignored without any report.
    if (block < kNandBlocks)
        m_flags[block] = 1;
}

void CBBT::checkGoodPageWithBBT(uint32_t& cursor)
{
    if (m_bLoadPending) {
        UpdatePC_BBT();
        m_bLoadPending = false;
        WriteListFile();
    }
    // The cursor skips whole blocks and keeps its offset: with N pages per block, cursor 2N+2 in
    // bad block 2 becomes 3N+2 if block 3 is good.
    while (cursor < kNandPages && IsBad(cursor / kNandPagesPerBlock))
        cursor += kNandPagesPerBlock;
    // Running off the end throws, so no caller gets a page past the last block.
    if (cursor >= kNandPages) {
        LogBoth("checkGoodPageWithBBT", "flash page out of range");
        throw MyException(true, 2);
    }
}

void CBBT::Pack(const std::array<uint8_t, kNandBlocks>& flags, uint8_t* page)
{
    std::memset(page, 0, kFlashPage);
    // Bit j of byte kFlagBase+i holds block i*8+j, so block 10 is bit 2 of byte 1793.
    for (uint32_t i = 0; i < kNandBlocks / 8; ++i) {
        uint8_t byte = 0;
        for (int j = 0; j < 8; ++j)
            if (flags[i * 8 + j])
                byte |= static_cast<uint8_t>(1u << j);
        page[kFlagBase + i] = byte;
    }
    page[kFlashPage - 1] = 0xA5;
}

void CBBT::Unpack(const uint8_t* page, std::array<uint8_t, kNandBlocks>& flags)
{
    for (uint32_t i = 0; i < kNandBlocks / 8; ++i)
        for (int j = 0; j < 8; ++j)
            flags[i * 8 + j] = (page[kFlagBase + i] >> j) & 1;
}

bool CBBT::PageValid(const uint8_t* page, bool& runOfBadBlocks)
{
    runOfBadBlocks = false;
    // A byte of 0xFF means eight bad blocks in a row, as an erased page would read. That makes the
    // page invalid even when the marker is present.
    for (int i = kFlagBase; i < kFlashPage; ++i)
        if (page[i] == 0xFF)
            runOfBadBlocks = true;
    return page[kFlashPage - 1] == 0xA5 && !runOfBadBlocks;
}

void CBBT::UpdatePC_BBT()
{
    uint8_t page[kFlashPage];
    g_brokenBlock.ReadPageM25P64(PAEG_BBT, page);
    bool runOfBadBlocks = false;
    if (PageValid(page, runOfBadBlocks)) {
        Unpack(page, m_flags);
        return;
    }
    if (runOfBadBlocks)
        ReportAndShow("UpdatePC_BBT", "当前记录中存在连续坏块，可能有异常！已被清理。");
    // An invalid page is replaced by the flags now in memory, which are all zero after Reset
    // unless MarkBad ran since.
    WriteBBT();
}

void CBBT::WriteBBT()
{
    uint8_t page[kFlashPage];
    Pack(m_flags, page);
    NoticeCardInvalidPara(0);
    g_brokenBlock.WritePageM25P64(PAEG_BBT, page);
    FlushAndSuccess(4, 0xF00000FF, 0);
}

void CBBT::WriteListFile() const
{
    std::string list;
    for (uint32_t block = 0; block < kNandBlocks; ++block)
        if (m_flags[block])
            list += std::to_string(block) + "\r\n";
    // A failed file write is only logged; the table in memory stays in use.
    if (!ReplaceFileAtomically(GetExePath() + "BBT.txt", list.data(), list.size()))
        logErr.text("WriteListFile", YLog::Error, "BBT.txt not written");
}
