/*
 * Keeps three levels of mark data, with nfloor the active one and g_pMarkOnce pointing to it. Each
 * change rebinds both lasers and power objects to that level's streams. TempStart opens a nested
 * level, TempEnd flushes and returns to the parent, and PushDataWhenEnough moves a nested level's
 * streams up once enough time is buffered. Every access outside a mark call throws error 26.
 */
#include "MarkLevels.h"

#include "engine/AutoLockMarkFunction.h"
#include "engine/CMarkData2Fifo.h"
#include "engine/CPowerFun.h"
#include "engine/ClaserFun.h"
#include "engine/MarkTask.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <algorithm>

SMarkOnceInfo markOnce[kLevelCount] = {SMarkOnceInfo(0), SMarkOnceInfo(1), SMarkOnceInfo(2)};
int nfloor = 0;
SMarkOnceInfo* g_pMarkOnce = nullptr;

namespace {

constexpr int kErrNotLocked = 26;

void RequireMarkCall()
{
    if (!g_bMarkCalling || !g_pMarkOnce)
        ThrowNotInMarkCall();
}

} // namespace

void ThrowNotInMarkCall()
{
    throw MyException(true, kErrNotLocked);
}

SMarkOnceInfo* getMarkOnce()
{
    RequireMarkCall();
    return markOnce;
}

SMarkOnceInfo& CurrentLevel()
{
    RequireMarkCall();
    return *g_pMarkOnce;
}

void SetMarkInfo(SMarkOnceInfo& level)
{
    for (int k = 0; k < 2; ++k) {
        g_laser[k].BindLevel(level.m_laser[k], level.m_streams[LaserStreamIndex(k)],
                             level.m_streams[LaserOutStreamIndex(k)]);
        g_power[k].BindLevel(level.m_power[k], level.m_streams[PowerStreamIndex(k)]);
    }
}

void nfloorChanged()
{
    g_pMarkOnce = &markOnce[nfloor];
    SetMarkInfo(*g_pMarkOnce);
}

void ResetNfloor()
{
    RequireMarkCall();
    nfloor = 0;
    nfloorChanged();
    markOnce[0].Clear();
}

// Reaching depth 2 ends in a mark error, so only level 1 can be nested under level 0.
void TempStart()
{
    RequireMarkCall();
    ++nfloor;
    nfloorChanged();
    g_pMarkOnce->Clear();
    if (nfloor >= 2)
        SetMarkErrorAndThrow(2, "ERROR:  nfloor == 2!!! ");
}

// The nested data is flushed before the depth drops, and the depth never goes below 0.
void TempEnd()
{
    RequireMarkCall();
    Flush(true, false);
    nfloor = nfloor > 0 ? nfloor - 1 : 0;
    nfloorChanged();
}

int64_t GetMarkTime()
{
    return CurrentLevel().m_nMarkTime;
}

void UpdateMarkTime()
{
    CurrentLevel().UpdateMarkTime();
}

// Levels are processed from the deepest up, so data that level 2 releases reaches level 1 before
// level 1 releases in the same pass. A level starts releasing once its mark time reaches its
// threshold, and its base time comes from the parent's line start. From then on every call moves
// its streams into the parent. With nfloor 0 nothing moves.
int PushDataWhenEnough(int enoughTop, int enoughOther)
{
    if (nfloor <= 0)
        return 1;
    for (int n = nfloor; n >= 1; --n) {
        SMarkOnceInfo& level = markOnce[n];
        SMarkOnceInfo& parent = markOnce[n - 1];
        const int threshold = n == nfloor ? enoughTop : enoughOther;
        if (!level.m_bReleaseStarted) {
            level.UpdateMarkTime();
            if (level.m_nMarkTime >= threshold) {
                level.m_bReleaseStarted = true;
                level.m_nBaseTime = parent.GetLineStartTime(level);
            }
        }
        if (level.m_bReleaseStarted) {
            parent.PushMarkData(level);
            const MarkVec& scan = level.m_streams[kStreamScan];
            if (!scan.empty())
                level.m_nReleasedScanTime = std::max(level.m_nReleasedScanTime, scan.back().time);
            level.EmptyStreams();
        }
    }
    return 1;
}

// dtBefore advances the mark time to the word's time; a positive dtAfter reserves time after the
// word with a filler.
void PushMarkData(int64_t dtBefore, int64_t dtAfter, uint32_t word)
{
    SMarkOnceInfo& level = CurrentLevel();
    MarkVec& other = level.m_streams[kStreamOther];
    level.m_nMarkTime += dtBefore;
    other.push_back({level.m_nMarkTime, word});
    if (dtAfter > 0) {
        level.m_nMarkTime += dtAfter;
        other.push_back({level.m_nMarkTime, kFillerWord});
    }
}

void PushMarkDelay(int64_t dt)
{
    SMarkOnceInfo& level = CurrentLevel();
    level.m_nMarkTime += dt;
    level.m_streams[kStreamOther].push_back({level.m_nMarkTime, kFillerWord});
}

void PushMarkData(const MarkUnit* unit)
{
    SMarkOnceInfo& level = CurrentLevel();
    level.m_nMarkTime = unit->time;
    level.m_streams[kStreamOther].push_back(*unit);
}

// Unit times are taken relative to the current mark time, which then ends at the last unit's time.
void PushMarkVec(const MarkVec& seq)
{
    if (seq.empty())
        return;
    SMarkOnceInfo& level = CurrentLevel();
    MarkVec& other = level.m_streams[kStreamOther];
    const int64_t base = level.m_nMarkTime;
    for (const MarkUnit& unit : seq)
        other.push_back({unit.time + base, unit.word});
    level.m_nMarkTime = other.back().time;
}

// nBufDataUs is kept buffered unless bAll (for the deepest level) or bEnd (for the outer levels)
// sets its threshold to 0. Flush(true, true) releases everything.
void Flush(bool bAll, bool bEnd)
{
    if (MarkHalted())
        return;
    const int keep = g_Sys.nBufDataUs;
    PushDataWhenEnough(bAll ? 0 : keep, bEnd ? 0 : keep);
    g_markData2Fifo.Flush(bEnd);
}
