#pragma once

#include "engine/MarkUnit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns the streams of level 0 into card words: merges them by time into
// one sequence, converts it into words separated by relative time words,
// and cuts the words into 2048-byte packs of the card's check type, which go
// to the transfer.
class CMarkData2Fifo
{
public:
    static constexpr int kPackBytes = 2048;
    static constexpr int kPackWords = 512;
    static constexpr size_t kMaxMerged = 65536;
    static constexpr size_t kMaxWords = 65536;

    // Empties everything for a new task; check type 0 starts with 0x5110A55A.
    void Reset(int checkType);
    // One merge, conversion and send step.
    void Flush(bool bEnd);

    void PopOldEventToBufEf(int64_t keepUs);
    void PopOldEventToBuf(int64_t keepUs);
    void AbsTimeToRelateTime(int keepEvents, MarkVec& seq);
    void AbsTimeToRelateTime2(int keepEvents);
    // Packs and sends all whole packs, keeping the last keepWords words (0: everything, padded).
    void SendFifoData(int keepWords);

    // Frames one pack of the check type from up to one pack's payload of src;
    // len in: bytes available, out: bytes consumed. False for an unknown type.
    bool GetOnePack(const uint8_t* src, int& len, uint8_t* pack);
    // The payload of one pack: src itself when len covers it, else a copy
    // padded to cap bytes (a 1 us time word at every 20th position from the end).
    static const uint8_t* FillPackData(const uint8_t* src, int len, int cap, uint8_t* scratch);
    // Stream words a pack of the check type carries (0 for an unknown type).
    static int PayloadWords(int checkType);

    const MarkVec& Merged() const { return m_merged; }
    const std::vector<uint32_t>& Words() const { return m_words; }
    uint32_t BlockCounter() const { return m_nBlockCounter; }

private:
    MarkVec m_merged;
    int64_t m_nLastPopped = 0;
    MarkVec m_scroll;
    std::vector<uint32_t> m_words;
    uint32_t m_nBlockCounter = 0;
    int64_t m_nLastConverted = -1;
    bool m_bFirstBuffer = true;
    int m_nCheckType = 0;
};

extern CMarkData2Fifo g_markData2Fifo;
