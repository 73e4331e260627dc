#pragma once

#include "engine/MarkUnit.h"

#include <cstdint>

// Scanner state of a nesting level: the time cursor of the scanner stream
// and where the current marked stretch starts and ends in card time.
struct CScanOnceInfo {
    int64_t cursor = 0;
    int64_t laserOn = 0;
    int64_t laserOff = 0;
};

// Laser timing of a nesting level: state 0 nothing switched here yet, 1 on,
// 2 switched off; the switch times of the last stretch.
struct CLaserOnceInfo {
    int64_t state = 0;
    int64_t onTime = 0;
    int64_t offTime = kLongAgoUs;
};

// Power timing of a nesting level: line-wave progress of the current
// polyline (0 nothing sent, 1 ramp-in sent, 2 ramp-out sent) and the time of
// the last ramp-in step (or the switch-off time before a ramp-out).
struct CPowerOnceInfo {
    uint32_t progress = 0;
    int64_t time = kLongAgoUs;
};

// The streams of a level, in merge order: of events at the same time the
// higher index goes first. The second laser of the dual-laser types has
// streams of its own after those of the first.
enum MarkStream {
    kStreamScan = 0,
    kStreamLaser = 1,
    kStreamPower = 2,
    kStreamOther = 3,
    kStreamLaserOut = 4,
    kStreamLaser2 = 5,
    kStreamPower2 = 6,
    kStreamLaserOut2 = 7,
    kStreamCount = 8
};

constexpr int LaserStreamIndex(int laser) { return laser == 0 ? kStreamLaser : kStreamLaser2; }
constexpr int PowerStreamIndex(int laser) { return laser == 0 ? kStreamPower : kStreamPower2; }
constexpr int LaserOutStreamIndex(int laser) { return laser == 0 ? kStreamLaserOut : kStreamLaserOut2; }

// One nesting level of a marking call: its event streams with their timing
// records, its mark time (the cursor of the stream of other words and the
// level's high-water mark) and how it is handed to its parent.
class SMarkOnceInfo
{
public:
    explicit SMarkOnceInfo(int level);

    // Empties every stream and resets the timing records, so that nothing
    // from before constrains the level's first switch.
    void Clear();
    // Raises the mark time to the latest event at the end of any stream.
    void UpdateMarkTime();
    // The base time that places the child after this level's streams.
    int64_t GetLineStartTime(const SMarkOnceInfo& child) const;
    // Appends the child's streams shifted by its base time.
    void PushMarkData(const SMarkOnceInfo& child);
    void EmptyStreams();
    bool Empty() const;

    int m_nLevel;
    MarkVec m_streams[kStreamCount];
    CScanOnceInfo m_scan;
    CLaserOnceInfo m_laser[2];
    CPowerOnceInfo m_power[2];
    int64_t m_nMarkTime = 0;
    bool m_bReleaseStarted = false;
    int64_t m_nBaseTime = 0;
    // The latest scanner event already handed to the parent (level time).
    int64_t m_nReleasedScanTime = kLongAgoUs;
};
