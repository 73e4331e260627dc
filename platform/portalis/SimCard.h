/*
 * Declares the simulated marking card that the driver-link entry points talk to, together with the
 * settings tests use to shape it and the records they read back. Host calls come in through the
 * driver-link methods. Pending replies, outgoing 512-byte bulk blocks, injected link faults and
 * the task list live in private members grouped by profile, link, card state and tasks. A test
 * sets the profile and faults through the setters, drives the card through the link calls, and
 * then inspects commands, violations, stray blocks and stats. The machine, flash and executor
 * parts are held by value and exposed by reference.
 */
#pragma once

#include "SimCardApi.h"
#include "SimCommandParser.h"
#include "SimExecutor.h"
#include "SimFlash.h"
#include "SimMachine.h"
#include "SimRecords.h"
#include "SimTask.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

// The simulated marking card behind the driver-link functions: it answers
// immediate commands, takes bulk blocks (flash page buffers or marking packs),
// hands out bulk blocks (flash reads), runs card tasks and keeps records of
// all of it for tests. Not thread-safe by itself: the export layer holds one
// mutex around every call.
class SimCard
{
public:
    SimCard();

    void reset();
    void clearRecords();

    // ---- driver link -------------------------------------------------------
    int openDriver(uint16_t device);
    int getCardsNo(uint16_t* a, uint16_t* b);
    int closeDriver();
    int cmdSend(const uint8_t* record);
    int takeReplyDelay(); // milliseconds the next TQ_CmdRecv waits before answering
    int cmdRecv(uint8_t* reply);
    int bufSend(const uint8_t* data, int length);
    int bufRecv(uint8_t* data, int length);
    int probe(unsigned channel);
    int sendComCmd(uint8_t command, const uint8_t* data, int length, uint8_t* reply, int replySize);

    // ---- profile and state the tests set ----------------------------------------
    void setHardwareWord(uint32_t word);
    uint32_t hardwareWord() const { return m_hardwareWord; }
    int versionByte() const;
    void setRequiredVersions(uint32_t library, uint32_t vkn);
    void setUniqueId(uint32_t r1, uint32_t r2);
    void setSerialVersion(uint32_t version) { m_serialVersion = version; }
    void setErrorBits(uint32_t bits) { m_errorBits = bits; }
    // Only the low six bits are kept, so a code of 0x41 is stored as 0x01.
    void setAlarmCode(uint32_t code) { m_alarmCode = code & 0x3F; }
    void setUpdateErrorAreas(uint32_t mask) { m_failingAreas = mask; }
    void setWaitReasons(uint32_t word) { m_waitReasons = word; }
    void setLeftover(uint32_t event, uint32_t cardTask, uint32_t subEvent, bool sticky);
    void setOffLineMode(bool on) { m_offLine = on; }
    // Entries are appended at the back of a deque; recordEntriesLeft reports how many are still in
    // it.
    void pushRecordEntry(uint32_t r1, uint32_t r2) { m_recordEntries.push_back({r1, r2}); }
    void pushPositionEntry(uint32_t status, uint32_t value) { m_positionEntries.push_back({status, value}); }
    int recordEntriesLeft() const { return static_cast<int>(m_recordEntries.size()); }
    void setVkn(bool present, uint32_t r1, uint32_t r2, uint32_t need);
    void setRouteStates(uint32_t low, uint32_t high);

    void setDecoding(bool on) { m_decoding = on; }
    void setKeepRawPacks(bool on) { m_keepRawPacks = on; }
    void setEndReport(int64_t report) { m_endReport = report; }
    void setCardSpaceFill(int64_t pages) { m_spaceFill = pages; }
    void setStartThreshold(uint32_t bytes) { m_startThreshold = bytes; }
    // A limit of zero falls back to SimTask::kMaxWords instead of meaning no words, so
    // setWordRecordLimit(0) gives the same limit as the member's starting value.
    void setWordRecordLimit(size_t words) { m_wordRecordLimit = words > 0 ? words : SimTask::kMaxWords; }
    int restartTaskRecord(int index, uint32_t first);
    void holdTask(bool on);
    void releaseHeldTask();
    void setWaitsBlock(bool on);
    void setInputs(uint32_t inputs);
    void setEncoder(int32_t value);
    bool taskRunning();
    // Returns -1 while m_current still holds the value it starts with, before any task index is
    // stored there.
    int currentTaskIndex() const { return m_current; }

    // ---- faults -------------------------------------------------------------
    void failCommand(int nth, int kind, int number = -1);
    void setReplyDelay(int milliseconds, int count);
    void failOpen(int count) { m_openFailuresLeft = count; }
    void failBulkSend(int nth) { m_bulkFailIn = nth; }
    void failBulkRecv(int nth) { m_bulkRecvFailIn = nth; }
    void dropLink() { m_linkDown = true; }
    void setChannelStuck(int channel, bool on);
    void setTaskBusyPolls(int polls) { m_taskBusyPolls = polls; }
    void setPageCountOffset(int offset) { m_pageCountOffset = offset; }

    // ---- records ------------------------------------------------------------
    const SimRecords<SimCardCommand>& commands() const { return m_commands; }
    const SimRecords<SimCardViolation>& violations() const { return m_violations; }
    const SimRecords<std::array<uint8_t, 512>>& strayBlocks() const { return m_stray; }
    // Returned by value, so the caller gets a snapshot that later calls do not change.
    SimCardStats stats() const { return m_stats; }
    bool isOpen() const { return m_open; }
    // Derived from m_offLine, whose in-class default is true, so the flag has to be cleared before
    // this reports online.
    bool isOnline() const { return !m_offLine; }
    int taskCount() const { return static_cast<int>(m_tasks.size()); }
    const SimTask* task(int index) const;
    std::vector<uint32_t> taskStream(int index) const;

    SimMachine& machine() { return m_machine; }
    SimFlash& flash() { return m_flash; }
    SimExecutor& executor() { return m_executor; }

    // Runs whatever the current task may execute by now; every entry point
    // calls it first so paced tasks progress while the host polls.
    void advance();

private:
    struct NoInit {};
    // The tag type keeps this apart from the default constructor; members still receive their
    // in-class initializers, but the body of SimCard() does not run.
    explicit SimCard(NoInit) {}

    // Entries of m_replies; the empty braces zero every one of the ten bytes, so any byte not
    // written afterwards reads as 0.
    struct Reply {
        std::array<uint8_t, 10> bytes{};
        bool failReceive = false;
        int delayMs = 0;
    };
    struct LinkFault {
        int remaining;
        int kind;
        int number; // -1: any command
    };

    bool transfersRefused() const;
    int takeLinkFault(uint16_t number);
    bool handleCommand(uint16_t number, uint32_t p1, uint32_t p2, uint32_t& r1, uint32_t& r2);
    void control(uint32_t p1, uint32_t p2);
    bool cardTask(uint32_t task, uint32_t argument);
    bool flashOperation(uint32_t argument);
    void reloadAreas(uint32_t argument);
    void status(uint32_t& r1, uint32_t& r2);
    void cardSpace(uint32_t& r1, uint32_t& r2) const;
    void endOfTransfer(uint32_t& r1, uint32_t& r2) const;
    void vknCommand(uint32_t n, uint32_t p1, uint32_t p2, uint32_t& r1, uint32_t& r2);
    void startBusy(uint32_t taskBit, uint32_t subEvent);

    SimTask* current();
    void openTask(int offLineDoc);
    void finishTask(SimTask& task, uint32_t report);
    uint32_t reportFor(uint32_t natural) const;
    void takePackBlock(const uint8_t* block);
    void bulkBlock(const uint8_t* block);
    void queueBulkIn(const uint8_t* data, size_t length);
    void updateConsumption(SimTask& task);
    void addViolation(int kind, uint32_t expected, uint32_t found);
    void collectFlashViolations();
    void recordCommand(const SimCardCommand& command);

    // profile
    uint32_t m_hardwareWord = SIMCARD_HW_V60;
    uint32_t m_requiredLibrary = 0x3300, m_requiredVkn = 10;
    uint32_t m_uniqueR1 = 0x00563412, m_uniqueR2 = 0x78563412;
    uint32_t m_serialVersion = 0x0102;

    // link
    bool m_open = false;
    bool m_linkDown = false;
    SimCommandParser m_parser;
    std::deque<Reply> m_replies;
    // Each entry is a whole 512-byte block, the same block size used for m_stray.
    std::deque<std::array<uint8_t, 512>> m_bulkIn;
    bool m_streaming = false;
    uint32_t m_streamPage = 0;
    std::vector<LinkFault> m_linkFaults;
    int m_replyDelayMs = 0, m_replyDelayCount = 0;
    int m_openFailuresLeft = 0;
    int m_bulkFailIn = 0;
    int m_bulkRecvFailIn = 0;
    // Five flags, one per channel slot, all false at start through value-initialisation.
    std::array<bool, 5> m_stuck{};
    int m_taskBusyPolls = 0;
    int m_pageCountOffset = 0;
    // A 64-bit counter, so it cannot wrap within any practical number of commands.
    uint64_t m_commandIndex = 0;

    // card state
    uint32_t m_errorBits = 0, m_alarmCode = 0;
    uint32_t m_failingAreas = 0, m_updateErrorBits = 0;
    uint32_t m_waitReasons = 0;
    uint32_t m_event = 0, m_subEvent = 0;
    uint32_t m_leftoverTask = 0;
    bool m_leftoverSticky = false;
    bool m_offLine = true; // a card without a host works from its flash
    uint32_t m_lastResult = 0;
    uint32_t m_busyTask = 0, m_busySub = 0;
    int m_busyPollsLeft = 0;
    int m_fillBuffer = -1, m_fillBlocks = 0;
    uint32_t m_alarmClearLevel = 0;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_settings; // command -> last parameters
    std::deque<std::pair<uint32_t, uint32_t>> m_recordEntries, m_positionEntries;
    bool m_vknPresent = false;
    uint32_t m_vknR1 = 0, m_vknR2 = 0, m_vknNeed = 0;
    // The beam-split card's stored path positions and its galvo position.
    uint32_t m_vknPaths[4] = {0, 0, 0, 0};
    uint32_t m_vknGalvo = 0;
    uint32_t m_routeLow = 0, m_routeHigh = 0;

    // tasks
    std::vector<std::unique_ptr<SimTask>> m_tasks;
    int m_current = -1;
    bool m_bufferOpen = false;
    uint64_t m_dataWritten = 0, m_dataConsumed = 0;
    bool m_decoding = true, m_keepRawPacks = true, m_hold = false;
    // Both start at -1; as int64_t they can hold that value alongside any 32-bit report or page
    // count passed to setEndReport or setCardSpaceFill.
    int64_t m_endReport = -1, m_spaceFill = -1;
    // 1u << 20 is 1048576 bytes.
    uint32_t m_startThreshold = 1u << 20;
    // Starts at the same cap that setWordRecordLimit(0) restores.
    size_t m_wordRecordLimit = SimTask::kMaxWords;

    SimMachine m_machine;
    SimFlash m_flash;
    SimExecutor m_executor;

    // The SimRecords capacities: 200000 commands, 100000 violations and 1024 stray 512-byte
    // blocks.
    SimRecords<SimCardCommand> m_commands{200000};
    SimRecords<SimCardViolation> m_violations{100000};
    SimRecords<std::array<uint8_t, 512>> m_stray{1024};
    SimCardStats m_stats{};
};
