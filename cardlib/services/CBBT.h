#pragma once

#include "services/FlashMap.h"

#include <array>
#include <cstdint>

// The NAND bad-block table: one flag per block, kept in a NOR page that the
// card reads as well. Loaded from the card at the first bad-block check.
class CBBT
{
public:
    // Moves the cursor past bad blocks (same offset in the next block);
    // loads the table on first use.
    void checkGoodPageWithBBT(uint32_t& cursor);
    // Reads the table page; an invalid page is replaced by the flags in memory.
    void UpdatePC_BBT();
    // Stores the flags in the table page and has the card reload it.
    void WriteBBT();
    void MarkBad(uint32_t block);
    bool IsBad(uint32_t block) const { return block < kNandBlocks && m_flags[block] != 0; }
    // Forget what was loaded: the next check reads the card's table again.
    void Reset();

    static void Pack(const std::array<uint8_t, kNandBlocks>& flags, uint8_t* page);
    static void Unpack(const uint8_t* page, std::array<uint8_t, kNandBlocks>& flags);
    static bool PageValid(const uint8_t* page, bool& runOfBadBlocks);

private:
    void WriteListFile() const;

    bool m_bLoadPending = true;
    std::array<uint8_t, kNandBlocks> m_flags{};
};
