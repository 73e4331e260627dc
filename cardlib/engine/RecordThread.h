#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The library's two background threads, the card monitor and the record
// thread, started together the first time the settings are read.
extern std::atomic<int> bRecordThreadRunning;
extern std::atomic<int> bMonitorThreadRunning;
extern std::atomic<int> toOverRecordThread;

// Starts both threads unless they run; a pair still ending is finished first.
void ConfigRecordThread();
// Asks both threads to end and waits at most timeoutMs; true when both ended.
bool StopLibraryThreads(int timeoutMs);

// Every word of an "io" record file is stored XOR this mask; a reader
// unmasks with the same constant.
constexpr uint32_t kRecordFileMask = 0x5AC3A53Cu;
// Records read in one round at most.
constexpr int kRecordsPerRound = 100;
// Buffered records are written at most this often.
constexpr uint32_t kRecordSaveIntervalMs = 3000;

// One round: reads the card's record buffer into the record buffer and
// writes it to the record file of the current minute when it is due.
void GetBufMsg();
// With data: true when more than limitMs passed since stamp (stamp becomes
// now); without data the stamp becomes now. now defaults to the tick count.
bool NewDataLongTimeNotSave(bool haveData, uint32_t limitMs, uint32_t& stamp);
bool NewDataLongTimeNotSave(bool haveData, uint32_t limitMs, uint32_t& stamp, uint32_t now);
// Appends the masked words to "<prefix>_<stamp>.log" in the card log folder
// and empties the list; nothing is written when the file cannot be opened.
void RecordSave(const std::string& prefix, std::vector<uint32_t>& words, const std::string& stamp);
// The record buffer's words not yet written.
size_t PendingRecordWords();
