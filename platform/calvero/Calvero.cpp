// The box-calibration stand-in: identity correction, so calibration tables
// built through it are predictable; a test may scale the output instead.

#include "CalveroControl.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kRecordSize = 2048;
constexpr size_t kMaxAreaOffset = 96;
constexpr double kDefaultMaxArea = 160.0;

struct State {
    std::mutex mutex;
    std::array<uint8_t, kRecordSize> record{};
    bool haveRecord = false;
    int mode = 0;
    double scaleX = 1.0, scaleY = 1.0;
    std::atomic<int> counts[3] = {{0}, {0}, {0}};
};

State& state()
{
    static State s;
    return s;
}

double maxArea(const State& s)
{
    if (!s.haveRecord)
        return kDefaultMaxArea;
    double area;
    std::memcpy(&area, s.record.data() + kMaxAreaOffset, sizeof area);
    return area;
}

} // namespace

int SetCaliPara(int mode, void* box2048)
{
    State& s = state();
    ++s.counts[0];
    if (!box2048)
        return 1;
    std::lock_guard<std::mutex> lock(s.mutex);
    std::memcpy(s.record.data(), box2048, kRecordSize);
    s.haveRecord = true;
    s.mode = mode;
    return 0;
}

// A record without a usable area (zero, negative, not a number) leaves the
// caller's value alone rather than handing it a box of no size.
int GetBoxSize(double* half)
{
    State& s = state();
    ++s.counts[1];
    if (!half)
        return 1;
    std::lock_guard<std::mutex> lock(s.mutex);
    const double area = maxArea(s);
    if (!std::isfinite(area) || area <= 0.0)
        return 1;
    *half = area / 2.0;
    return 0;
}

int Cali(double (*pts)[2], double* scratch)
{
    (void)scratch;
    State& s = state();
    ++s.counts[2];
    if (!pts)
        return 1;
    std::lock_guard<std::mutex> lock(s.mutex);
    pts[2][0] = pts[0][0] * s.scaleX;
    pts[2][1] = pts[0][1] * s.scaleY;
    return 0;
}

void Calvero_Reset(void)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.record.fill(0);
    s.haveRecord = false;
    s.mode = 0;
    s.scaleX = s.scaleY = 1.0;
    for (auto& c : s.counts)
        c = 0;
}

void Calvero_SetScale(double sx, double sy)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scaleX = sx;
    s.scaleY = sy;
}

int Calvero_CallCount(int which)
{
    return which >= 0 && which < 3 ? state().counts[which].load() : -1;
}

int Calvero_LastRecord(void* out2048)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.haveRecord || !out2048)
        return -1;
    std::memcpy(out2048, s.record.data(), kRecordSize);
    return 0;
}

int Calvero_LastMode(void)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.mode;
}
