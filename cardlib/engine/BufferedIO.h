#pragma once

#include "engine/MarkUnit.h"

#include <cstdint>
#include <string>

// Card words for outputs, waits, comparisons and conditions. The builders
// ending in Data or MV return events timed from a given start; the others
// append to the current level's stream of other words.

// Sources of a wait.
enum WaitSource : uint32_t { WAIT_INPUTS = 1, WAIT_AXIS_POSITION = 2, WAIT_ENCODER = 3 };

// The output word that sets one output (0-43); a filler for any other number.
uint32_t BufferOutNoValue(int output, int level);
// The output word for the first group the mask touches.
uint32_t BufferOutMaskValue(uint32_t mask, uint32_t levels);
int MarkBufIO(uint32_t levels, uint32_t mask);

// The eight compare words (byte lanes 0-3) at one time.
MarkVec MarkBufWaitMV(int64_t time, uint32_t mask, uint32_t levels);
MarkVec MarkBufWaitData(int64_t time, uint32_t mask, uint32_t levels, bool noLimit, uint32_t limit,
                        uint32_t source);
int MarkBufWait(uint32_t mask, uint32_t levels, bool noLimit, uint32_t limit, uint32_t source);
// Named waits; a name the table does not hold is a marking error.
MarkVec MarkBufWaitData(int64_t time, const std::string& name, bool noLimit, uint32_t limit);
int MarkBufWait(const std::string& name, bool noLimit, uint32_t limit);
// Packed input wait: lane in bits 27-25, edge direction bit 24, edge bits
// 23-16, mask bits 15-8, levels bits 7-0.
int MarkBufWait(uint32_t code, uint32_t limit);
int MarkInputWait(uint32_t mask, uint32_t levels, uint32_t edge, uint32_t direction, uint32_t limit);
int MarkBufCompare(uint32_t mask, uint32_t levels, uint32_t source, uint32_t target);
MarkVec MarkBufCatchData(int64_t time, uint32_t mask, uint32_t levels, uint32_t source);
int MarkBufCatch(uint32_t mask, uint32_t levels, uint32_t source);
MarkVec JudgeConditionData(int64_t time, int target, int a, int b, int c, int d);
int JudgeCondition(int target, int a, int b, int c, int d);

// A serial bit stream (most significant bit first) on one output.
void CreateSerialIO(MarkVec& out, int64_t start, int bitUs, int count, int output, int idleLevel,
                    const uint8_t* bytes);
// A pulse train on one output.
void CreateSerialIO(MarkVec& out, int64_t start, int period, int count, int output, int idleLevel);
