#pragma once

#include "SimCardApi.h"
#include "SimRecords.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// One marking task (or off-line document run) of the card: what arrived,
// how it checked, what it decoded to, and how far execution has come.
struct SimTask {
    using Pack = std::array<uint8_t, 2048>;

    static constexpr size_t kMaxWords = 2u << 20;
    static constexpr size_t kMaxRawPacks = 4096;
    static constexpr size_t kMaxChecks = 1u << 20;

    SimTask(int checkType, int offLineDoc, uint64_t dataBase, size_t maxWords = kMaxWords);

    // Frees the bulky records of a task that is no longer among the recent
    // ones. The words it forgets stay counted, so word indexes keep their
    // meaning.
    void releaseData();
    bool finished() const { return info.state == SIMCARD_TASK_FINISHED; }
    // What the card tells of the task: its info with the state of its word record.
    SimCardTaskInfo report() const;

    SimCardTaskInfo info{};
    SimRecords<SimCardWord> words;
    SimRecords<SimCardBlockCheck> checks{kMaxChecks};
    SimRecords<Pack> rawPacks{kMaxRawPacks};
    std::deque<SimCardWord> pending; // decoded, not executed yet

    Pack assembly{};          // blocks of the pack being received
    int assembledBlocks = 0;
    uint32_t blockCounter = 0; // pack block counter of check types 1 and 2
    int64_t decodeTime = -1;   // card time of the next decoded word
    uint64_t dataBase = 0;     // card data memory position where the task's data begins
    bool checkFailed = false;
    bool overrunReported = false;
    bool held = false;
    // Execution clock for paced runs: card time reached so far.
    double clock = -1.0;
    bool clockStarted = false;
};
