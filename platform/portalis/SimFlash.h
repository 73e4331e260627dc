#pragma once

#include "SimCardApi.h"
#include "SimRecords.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

// The card's flash: a 16 MiB NOR chip on every card and, on the older cards,
// a 256 MB NAND chip of 2048-byte pages in 64-page blocks. Both keep real
// rules: erasing sets bytes to 0xFF, programming can only clear bits (a write
// that needs a 0 -> 1 change is recorded as a violation and leaves those bits
// 0, as the chip would). Pages are held sparsely: an absent page is erased.
// Operations act on two 2048-byte page buffers, as the card's flash tasks do.
class SimFlash
{
public:
    static constexpr uint32_t kPage = 2048;
    static constexpr uint32_t kNorSize = 16u << 20;
    static constexpr uint32_t kNorSector = 0x10000;
    static constexpr uint32_t kNandPages = 131072;
    static constexpr uint32_t kPagesPerBlock = 64;
    static constexpr uint32_t kBadBlockPage = 0x100000;
    // Status bits: 0x01 erase or program failed, 0x02 uncorrectable read.
    static constexpr uint32_t kStatusFailed = 0x01;
    static constexpr uint32_t kStatusUncorrectable = 0x02;

    SimFlash();

    void reset(bool hasNand);
    bool hasNand() const { return m_hasNand; }
    void setHasNand(bool hasNand) { m_hasNand = hasNand; }

    uint8_t* buffer(int n) { return m_buffers[n & 1].data(); }

    // Card flash operations (the argument as the card task carries it);
    // each returns the flash status and is recorded.
    uint32_t nandErase(uint32_t page);
    uint32_t nandProgram(uint32_t page);
    uint32_t nandRead(uint32_t page);
    uint32_t nandId();
    uint32_t norOperation(uint32_t argument); // (address << 4) | nibble
    void recordBufferFill(int buffer);
    void recordBufferSend(int buffer);
    void recordStream(uint32_t page);
    void recordReload(uint32_t argument);

    // The page stream of operation 0x8: the next page after the last one read.
    void streamPage(uint32_t page, uint8_t* out);

    // Raw access for tests: no rules, no record.
    bool readNandRaw(uint32_t page, uint8_t* out) const;
    bool writeNandRaw(uint32_t page, const uint8_t* data);
    bool readNorRaw(uint32_t address, uint8_t* out, uint32_t length) const;
    bool writeNorRaw(uint32_t address, const uint8_t* data, uint32_t length);

    void setFault(int kind, uint32_t address, int count);
    void setBadBlock(uint32_t block, bool bad);

    const SimRecords<SimCardFlashOp>& ops() const { return m_ops; }
    void clearRecords() { m_ops.clear(); }
    // Violations noticed since the last call (program over unerased bits,
    // addresses outside the chip); the card turns them into its records.
    std::vector<SimCardViolation> takeViolations();

private:
    using Page = std::vector<uint8_t>;

    // One page operation on either chip: where the page lies and which
    // buffer it moves through.
    struct Target {
        std::unordered_map<uint32_t, Page>* pages;
        uint32_t page, offset;
        int buffer;
        int kind;         // record kind
        uint32_t address; // as recorded and as faults are keyed
        uint32_t limit;   // size of the chip in the address's unit
    };
    uint32_t programPage(const Target& target, bool inRange, bool refused);
    uint32_t readPage(const Target& target, bool inRange);
    uint32_t norProgram(uint32_t address);
    uint32_t norRead(uint32_t address);
    uint32_t norErase(uint32_t address);
    bool takeFault(int kind, uint32_t address);
    bool programBytes(std::unordered_map<uint32_t, Page>& pages, uint32_t page, uint32_t offset,
                      const uint8_t* data, uint32_t length);
    void readBytes(const std::unordered_map<uint32_t, Page>& pages, uint32_t page, uint32_t offset,
                   uint8_t* out, uint32_t length) const;
    void record(int kind, uint32_t address, uint32_t status, bool violation);
    void formatBadBlockPage();
    void addViolation(int kind, uint32_t expected, uint32_t found);

    bool m_hasNand = false;
    std::array<std::array<uint8_t, kPage>, 2> m_buffers{};
    std::unordered_map<uint32_t, Page> m_nand; // page -> content
    std::unordered_map<uint32_t, Page> m_nor;  // NOR page index (address / 2048) -> content
    std::map<std::pair<int, uint32_t>, int> m_faults;
    std::vector<bool> m_badBlocks;
    SimRecords<SimCardFlashOp> m_ops{200000};
    std::vector<SimCardViolation> m_violations;
};
