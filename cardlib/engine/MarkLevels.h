#pragma once

#include "engine/MarkUnit.h"
#include "engine/SMarkOnceInfo.h"

#include <cstdint>

// The nesting levels of a marking call. Level 0 holds the task's timeline;
// an operation that builds a piece of timing in a time frame of its own
// (a jump, a polyline, a dot's exposure, a laser switch) opens level 1 with
// TempStart and hands it to level 0 with TempEnd. Only the owner of the
// marking call (AutoLockMarkFunction) touches any of this.
constexpr int kLevelCount = 3;
extern SMarkOnceInfo markOnce[kLevelCount];
extern int nfloor;
// The current level; null outside a marking call.
extern SMarkOnceInfo* g_pMarkOnce;

// Error 26: the marking data are used outside a marking call.
[[noreturn]] void ThrowNotInMarkCall();

// What a laser or power output was bound to by SetMarkInfo; error 26 before
// any level was bound.
template <class T>
T& BoundPart(T* part)
{
    if (!part)
        ThrowNotInMarkCall();
    return *part;
}

// The level array; error 26 outside a marking call.
SMarkOnceInfo* getMarkOnce();
// The current level; error 26 outside a marking call.
SMarkOnceInfo& CurrentLevel();
void nfloorChanged();
// Back to level 0, level 0 cleared.
void ResetNfloor();
// Opens a nested level; a second nested level is a marking error (2).
void TempStart();
// Hands the nested level to its parent and returns to the parent.
void TempEnd();
int64_t GetMarkTime();
void UpdateMarkTime();
// Binds the lasers' and power outputs' stream pointers to the level.
void SetMarkInfo(SMarkOnceInfo& level);

// Releases nested levels into their parents once they span the threshold
// (enoughTop for the current level, enoughOther for those below it).
int PushDataWhenEnough(int enoughTop, int enoughOther);

// Appending to the current level's stream of other words, relative to its
// mark time: the word dtBefore after the mark time, then (dtAfter > 0) a
// filler dtAfter later; the mark time follows.
void PushMarkData(int64_t dtBefore, int64_t dtAfter, uint32_t word);
// A filler dt after the mark time (also for dt 0).
void PushMarkDelay(int64_t dt);
// The unit at its own absolute time; the mark time moves to it.
void PushMarkData(const MarkUnit* unit);
// The sequence shifted by the mark time; the mark time moves to its last event.
void PushMarkVec(const MarkVec& seq);

// Moves what is far enough behind to the card: nested levels that are ready
// join their parents, level 0 is merged, converted, packed and sent. Nothing
// happens once the transfer is stopped or a marking error is recorded.
void Flush(bool bAll, bool bEnd);
