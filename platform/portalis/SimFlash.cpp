/*
 * Models NAND and NOR as sparse maps of pages. A page missing from a map reads as erased 0xFF, and
 * erasing removes pages from the map. Programming copies a whole page from a page buffer (NAND
 * uses buffer 0, NOR buffer 1) and ANDs it into flash like real cells, flagging any 0 -> 1 change.
 * Each card-level operation is appended to m_ops with its status. Violations collect until the
 * caller takes them with takeViolations(). Injected faults are keyed by kind and address, and each
 * has a count.
 */
#include "SimFlash.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint8_t kErased = 0xFF;
}

SimFlash::SimFlash()
{
    reset(false);
}

void SimFlash::reset(bool hasNand)
{
    m_hasNand = hasNand;
    for (auto& b : m_buffers)
        b.fill(kErased);
    m_nand.clear();
    m_nor.clear();
    m_faults.clear();
    // There is one flag per NAND block, and all start good, whether or not the card has NAND.
    m_badBlocks.assign(kNandPages / kPagesPerBlock, false);
    m_ops.clear();
    m_violations.clear();
    // m_nor was cleared just above, so the bad-block table page has to be laid down again on every
    // reset.
    formatBadBlockPage();
}

// Both card kinds keep their bad-block table in NOR at 0x100000; a card leaves
// the factory with an empty table: all zero, the tail marker in the last byte.
void SimFlash::formatBadBlockPage()
{
    Page page(kPage, 0);
    page[kPage - 1] = 0xA5;
    m_nor[kBadBlockPage / kPage] = page;
}

void SimFlash::record(int kind, uint32_t address, uint32_t status, bool violation)
{
    m_ops.push(SimCardFlashOp{kind, address, status, violation ? 1 : 0});
}

void SimFlash::addViolation(int kind, uint32_t expected, uint32_t found)
{
    // commandIndex is left 0 here. takeViolations() swaps the list out, so each violation is
    // handed over once.
    m_violations.push_back(SimCardViolation{kind, 0, expected, found});
}

std::vector<SimCardViolation> SimFlash::takeViolations()
{
    std::vector<SimCardViolation> taken;
    taken.swap(m_violations);
    return taken;
}

bool SimFlash::takeFault(int kind, uint32_t address)
{
    auto it = m_faults.find({kind, address});
    if (it == m_faults.end())
        return false;
    // A positive count falls by one on each hit, and the fault is removed when it reaches zero. A
    // negative count is never decremented, so that fault fires on every call. With count 2, the
    // first two calls fire and the third finds nothing.
    if (it->second > 0 && --it->second == 0)
        m_faults.erase(it);
    return true;
}

void SimFlash::setFault(int kind, uint32_t address, int count)
{
    if (count == 0)
        m_faults.erase({kind, address});
    else
        m_faults[{kind, address}] = count;
}

void SimFlash::setBadBlock(uint32_t block, bool bad)
{
    // A block number past the table is ignored.
    if (block < m_badBlocks.size())
        m_badBlocks[block] = bad;
}

bool SimFlash::programBytes(std::unordered_map<uint32_t, Page>& pages, uint32_t page,
                            uint32_t offset, const uint8_t* data, uint32_t length)
{
    bool violation = false;
    while (length > 0) {
        // try_emplace creates an erased page only when none exists, so an existing page keeps its
        // bits for the AND below.
        Page& target = pages.try_emplace(page, Page(kPage, kErased)).first->second;
        const uint32_t n = std::min(length, kPage - offset);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t old = target[offset + i];
            // A 1 in the data over a 0 in flash is a violation. For example, old 0xF0 and data
            // 0x0F store 0x00 and flag the program.
            if (data[i] & ~old)
                violation = true;
            target[offset + i] = old & data[i];
        }
        data += n;
        length -= n;
        // Only the first page uses the offset, so a NOR program at an unaligned address spills
        // into the next map page.
        offset = 0;
        ++page;
    }
    return violation;
}

void SimFlash::readBytes(const std::unordered_map<uint32_t, Page>& pages, uint32_t page,
                         uint32_t offset, uint8_t* out, uint32_t length) const
{
    while (length > 0) {
        const uint32_t n = std::min(length, kPage - offset);
        auto it = pages.find(page);
        // A missing page reads as erased without being added to the map.
        if (it == pages.end())
            std::memset(out, kErased, n);
        else
            std::memcpy(out, it->second.data() + offset, n);
        out += n;
        length -= n;
        offset = 0;
        ++page;
    }
}

uint32_t SimFlash::nandErase(uint32_t page)
{
    // The block is only used as an index once the range check below has passed.
    const uint32_t block = page / kPagesPerBlock;
    uint32_t status = 0;
    if (!m_hasNand || page >= kNandPages) {
        addViolation(SIMCARD_VIOLATION_FLASH_ADDRESS, kNandPages, page);
        status = kStatusFailed;
    } else if (m_badBlocks[block] || takeFault(SIMCARD_FAULT_ERASE, page)) {
        status = kStatusFailed;
    } else {
        // A NAND erase names a page but clears its whole block.
        for (uint32_t p = block * kPagesPerBlock; p < (block + 1) * kPagesPerBlock; ++p)
            m_nand.erase(p);
    }
    record(SIMCARD_FLASH_NAND_ERASE, page, status, false);
    return status;
}

uint32_t SimFlash::programPage(const Target& t, bool inRange, bool refused)
{
    uint32_t status = 0;
    bool violation = false;
    if (!inRange) {
        addViolation(SIMCARD_VIOLATION_FLASH_ADDRESS, t.limit, t.address);
        status = kStatusFailed;
    } else if (refused) {
        // No violation is added here: a refused program only reports a failed status.
        status = kStatusFailed; // the page is left as it was
    } else {
        violation = programBytes(*t.pages, t.page, t.offset, buffer(t.buffer), kPage);
        if (violation)
            addViolation(SIMCARD_VIOLATION_FLASH_PROGRAM, 0, t.address);
    }
    record(t.kind, t.address, status, violation);
    return status;
}

uint32_t SimFlash::readPage(const Target& t, bool inRange)
{
    uint32_t status = 0;
    if (!inRange) {
        addViolation(SIMCARD_VIOLATION_FLASH_ADDRESS, t.limit, t.address);
        // An out-of-range read still fills the buffer, with erased bytes, and reports it as
        // uncorrectable.
        std::memset(buffer(t.buffer), kErased, kPage);
        status = kStatusUncorrectable;
    } else {
        readBytes(*t.pages, t.page, t.offset, buffer(t.buffer), kPage);
        // A READ fault is checked first. A VERIFY fault is taken only when no READ fault fired,
        // and it flips bit 0 of the first byte while the status stays good.
        if (takeFault(SIMCARD_FAULT_READ, t.address))
            status = kStatusUncorrectable;
        else if (takeFault(SIMCARD_FAULT_VERIFY, t.address))
            buffer(t.buffer)[0] ^= 0x01;
    }
    record(t.kind, t.address, status, false);
    return status;
}

uint32_t SimFlash::nandProgram(uint32_t page)
{
    const bool inRange = m_hasNand && page < kNandPages;
    // When the block is bad, the || short-circuits and a pending program fault is not used up. Out
    // of range, neither is consulted.
    const bool refused =
        inRange && (m_badBlocks[page / kPagesPerBlock] || takeFault(SIMCARD_FAULT_PROGRAM, page));
    return programPage(Target{&m_nand, page, 0, 0, SIMCARD_FLASH_NAND_PROGRAM, page, kNandPages},
                       inRange, refused);
}

uint32_t SimFlash::nandRead(uint32_t page)
{
    return readPage(Target{&m_nand, page, 0, 0, SIMCARD_FLASH_NAND_READ, page, kNandPages},
                    m_hasNand && page < kNandPages);
}

uint32_t SimFlash::nandId()
{
    // Buffer 0 is cleared even when there is no NAND, and the status is always 0.
    std::memset(buffer(0), kErased, kPage);
    if (m_hasNand) {
        const uint8_t id[] = {0x00, 0xEC, 0xDA, 0x10, 0x95, 0x44};
        std::memcpy(buffer(0), id, sizeof id);
    }
    record(SIMCARD_FLASH_NAND_ID, 0, 0, false);
    return 0;
}

uint32_t SimFlash::norOperation(uint32_t argument)
{
    // Bits 0-3 pick the operation and bits 4-27 give the address. For example 0x1000011 is a read
    // at 0x100001.
    const uint32_t address = (argument >> 4) & 0xFFFFFF;
    switch (argument & 0xF) {
    case 0:
        return norProgram(address);
    case 1:
        return norRead(address);
    case 2:
        return norErase(address);
    default:
        // An unknown operation is recorded as a NOR program with a failed status.
        record(SIMCARD_FLASH_NOR_PROGRAM, address, kStatusFailed, false);
        return kStatusFailed;
    }
}

uint32_t SimFlash::norProgram(uint32_t address)
{
    // The whole page must fit inside the chip. The address need not be page-aligned.
    const bool inRange = address + kPage <= kNorSize;
    const bool refused = inRange && takeFault(SIMCARD_FAULT_PROGRAM, address);
    return programPage(Target{&m_nor, address / kPage, address % kPage, 1, SIMCARD_FLASH_NOR_PROGRAM,
                              address, kNorSize},
                       inRange, refused);
}

uint32_t SimFlash::norRead(uint32_t address)
{
    return readPage(Target{&m_nor, address / kPage, address % kPage, 1, SIMCARD_FLASH_NOR_READ, address,
                           kNorSize},
                    address + kPage <= kNorSize);
}

uint32_t SimFlash::norErase(uint32_t address)
{
    uint32_t status = 0;
    const uint32_t sector = address & ~(kNorSector - 1);
    if (address >= kNorSize) {
        addViolation(SIMCARD_VIOLATION_FLASH_ADDRESS, kNorSize, address);
        status = kStatusFailed;
    } else if (takeFault(SIMCARD_FAULT_ERASE, address)) {
        status = kStatusFailed;
    } else {
        // This removes every page of the sector that holds the address, including the bad-block
        // table page when its sector is erased.
        for (uint32_t p = sector / kPage; p < (sector + kNorSector) / kPage; ++p)
            m_nor.erase(p);
    }
    record(SIMCARD_FLASH_NOR_ERASE, address, status, false);
    return status;
}

void SimFlash::recordBufferFill(int n)
{
    record(SIMCARD_FLASH_BUFFER_FILL, static_cast<uint32_t>(n), 0, false);
}

void SimFlash::recordBufferSend(int n)
{
    record(SIMCARD_FLASH_BUFFER_SEND, static_cast<uint32_t>(n), 0, false);
}

void SimFlash::recordStream(uint32_t page)
{
    record(SIMCARD_FLASH_NAND_STREAM, page, 0, false);
}

void SimFlash::recordReload(uint32_t argument)
{
    record(SIMCARD_FLASH_RELOAD, argument, 0, false);
}

void SimFlash::streamPage(uint32_t page, uint8_t* out)
{
    // Streaming adds no record, fault or violation. Pages outside the chip come out erased.
    if (!m_hasNand || page >= kNandPages) {
        std::memset(out, kErased, kPage);
        return;
    }
    readBytes(m_nand, page, 0, out, kPage);
}

bool SimFlash::readNandRaw(uint32_t page, uint8_t* out) const
{
    // The raw accessors ignore m_hasNand, faults, bad blocks and the operation record. The raw
    // write replaces the whole page instead of ANDing.
    if (!out || page >= kNandPages)
        return false;
    readBytes(m_nand, page, 0, out, kPage);
    return true;
}

bool SimFlash::writeNandRaw(uint32_t page, const uint8_t* data)
{
    if (!data || page >= kNandPages)
        return false;
    m_nand[page] = Page(data, data + kPage);
    return true;
}

bool SimFlash::readNorRaw(uint32_t address, uint8_t* out, uint32_t length) const
{
    // Because address is checked first, kNorSize - address cannot wrap, unlike address + length.
    if (!out || address > kNorSize || length > kNorSize - address)
        return false;
    readBytes(m_nor, address / kPage, address % kPage, out, length);
    return true;
}

bool SimFlash::writeNorRaw(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (!data || address > kNorSize || length > kNorSize - address)
        return false;
    uint32_t page = address / kPage;
    uint32_t offset = address % kPage;
    while (length > 0) {
        Page& target = m_nor.try_emplace(page, Page(kPage, kErased)).first->second;
        const uint32_t n = std::min(length, kPage - offset);
        // Plain copy, not AND, so a raw write can set bits back to 1 without an erase.
        std::memcpy(target.data() + offset, data, n);
        data += n;
        length -= n;
        offset = 0;
        ++page;
    }
    return true;
}
