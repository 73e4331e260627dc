/*
 * Keeps one nesting level of a marking call and merges a finished child level into its parent.
 * Clear resets the streams and timing records, and UpdateMarkTime raises the level's mark time to
 * the latest event at the end of any stream. GetLineStartTime finds the base time that places a
 * child after this level by feeding pairs of parent and child streams, each with a gap, to
 * CGetNextVecAddTime and taking the largest result. PushMarkData reads the child's m_nBaseTime, so
 * the base time must be stored on the child before the merge.
 */
#include "SMarkOnceInfo.h"

#include "engine/CGetNextVecAddTime.h"
#include "services/SystemPara.h"

SMarkOnceInfo::SMarkOnceInfo(int level) : m_nLevel(level)
{
    Clear();
}

void SMarkOnceInfo::Clear()
{
    EmptyStreams();
    m_scan = CScanOnceInfo{};
    for (CLaserOnceInfo& laser : m_laser)
        laser = CLaserOnceInfo{};
    for (CPowerOnceInfo& power : m_power)
        power = CPowerOnceInfo{};
    m_nMarkTime = 0;
    m_bReleaseStarted = false;
    m_nBaseTime = 0;
    // kLongAgoUs marks that no scanner event of this level has been handed to the parent yet.
    m_nReleasedScanTime = kLongAgoUs;
}

void SMarkOnceInfo::EmptyStreams()
{
    for (MarkVec& stream : m_streams)
        stream.clear();
}

bool SMarkOnceInfo::Empty() const
{
    for (const MarkVec& stream : m_streams) {
        if (!stream.empty())
            return false;
    }
    return true;
}

void SMarkOnceInfo::UpdateMarkTime()
{
    for (const MarkVec& stream : m_streams) {
        // The mark time only rises: with stream tails at 120 and 340 and a mark time of 200, it
        // becomes 340.
        if (!stream.empty() && stream.back().time > m_nMarkTime)
            m_nMarkTime = stream.back().time;
    }
}

int64_t SMarkOnceInfo::GetLineStartTime(const SMarkOnceInfo& child) const
{
    const MarkVec& other = m_streams[kStreamOther];
    const MarkVec* c = child.m_streams;
    CGetNextVecAddTime next;
    // Each child stream is checked against its own parent stream and against the parent's stream
    // of other words; the scan pair needs no gap.
    next.PushNextVecAddTime(m_streams[kStreamScan], c[kStreamScan], 0);
    next.PushNextVecAddTime(other, c[kStreamScan], 1);
    for (int laser = 0; laser < 2; ++laser) {
        const int l = LaserStreamIndex(laser);
        const int p = PowerStreamIndex(laser);
        const int o = LaserOutStreamIndex(laser);
        // Laser streams keep the configured off-to-on interval, power streams a gap of 20 and
        // laser-out streams a gap of 5.
        next.PushNextVecAddTime(m_streams[l], c[l], g_Sys.LASER_OFF_ON_INTEVAL);
        next.PushNextVecAddTime(other, c[l], 1);
        next.PushNextVecAddTime(m_streams[p], c[p], 20);
        next.PushNextVecAddTime(other, c[p], 1);
        next.PushNextVecAddTime(m_streams[o], c[o], 5);
        next.PushNextVecAddTime(other, c[o], 1);
    }
    next.PushNextVecAddTime(other, c[kStreamOther], 1);
    return next.GetMaxAddTime();
}

void SMarkOnceInfo::PushMarkData(const SMarkOnceInfo& child)
{
    for (int i = 0; i < kStreamCount; ++i) {
        MarkVec& mine = m_streams[i];
        const MarkVec& theirs = child.m_streams[i];
        // Child times are relative to the child, so a unit at 15 with base time 1000 lands at
        // 1015, after the parent's existing events in the same stream.
        for (const MarkUnit& unit : theirs)
            mine.push_back({unit.time + child.m_nBaseTime, unit.word});
    }
    UpdateMarkTime();
}
