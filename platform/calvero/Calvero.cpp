// The box-calibration stand-in: identity correction, so calibration tables
// built through it are predictable; a test may scale the output instead.
// The old-box module maps millimetres over the field of the last box file
// handed to it, without correction.

#include "BoxModule.h"
#include "CalveroControl.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// SetCaliPara copies exactly this many bytes from its caller, and Calvero_LastRecord copies the
// same count back out.
constexpr size_t kRecordSize = 2048;
// maxArea reads a double at this byte offset of the stored record. With no record it uses 160, so
// GetBoxSize then answers 80.
constexpr size_t kMaxAreaOffset = 96;
constexpr double kDefaultMaxArea = 160.0;

// The field in millimetres, per axis, for a card that BoxCreate never saw or that was given an
// unusable size.
constexpr double kDefaultField = 100.0;

struct Field {
    double x = kDefaultField;
    double y = kDefaultField;
};

// All members are guarded by mutex except counts. counts are atomics for SetCaliPara, GetBoxSize
// and Cali, in that order, and are raised before the lock is taken.
struct State {
    std::mutex mutex;
    std::array<uint8_t, kRecordSize> record{};
    bool haveRecord = false;
    int mode = 0;
    double scaleX = 1.0, scaleY = 1.0;
    std::atomic<int> counts[3] = {{0}, {0}, {0}};
    std::map<unsigned int, Field> fields;
    int moduleCounts[CALVERO_MODULE_COUNT] = {};
    CalveroModuleCall lastCall[CALVERO_MODULE_COUNT] = {};
};

// Built on first use, so every entry point shares one State.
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
    // Copied bytewise rather than read through a cast pointer into the byte array.
    std::memcpy(&area, s.record.data() + kMaxAreaOffset, sizeof area);
    return area;
}

// A field the module can divide by: sizes of 0.1 mm or less (or no number)
// fall back to the default field.
double usableSize(double size)
{
    return std::isfinite(size) && size > 0.1 ? size : kDefaultField;
}

// Records a module call; the caller holds the lock.
void recordCall(State& s, int which, unsigned int card, int type, double size, int count)
{
    // The call is counted, then replaces the earlier one. The fifth value, sizeY, starts at 0
    // unless the caller sets it afterwards.
    ++s.moduleCounts[which];
    s.lastCall[which] = CalveroModuleCall{card, type, size, count, 0.0};
}

int toField(double v, double size)
{
    // Example with size 100: v 0 gives 32767.5, truncated to 32767. v -50 or less, or NaN, gives
    // 0. v 50 or more clamps to 65535.
    const double b = (v + size / 2.0) * 65535.0 / size;
    if (!(b > 0.0))
        return 0;
    return b >= 65535.0 ? 65535 : static_cast<int>(b);
}

} // namespace

int SetCaliPara(int mode, void* box2048)
{
    State& s = state();
    // Counted even when the call then fails on a null buffer.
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
    // Example: a stored area of 160 answers 80 through half.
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
    // Only the first point is read, scaled per axis, and the result goes to the third row, so pts
    // needs at least three rows.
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
    // After a reset the scale is 1 again, so Cali and BoxDo2DCali map without any scaling.
    for (auto& c : s.counts)
        c = 0;
    s.fields.clear();
    for (int k = 0; k < CALVERO_MODULE_COUNT; ++k) {
        s.moduleCounts[k] = 0;
        s.lastCall[k] = CalveroModuleCall{};
    }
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
    // Only indices 0 to 2 name a counter; anything else answers -1.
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

int Calvero_ModuleCallCount(int which)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return which >= 0 && which < CALVERO_MODULE_COUNT ? s.moduleCounts[which] : -1;
}

int Calvero_LastModuleCall(int which, CalveroModuleCall* out)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Also answers -1 for a function that has not yet been called, since lastCall then holds no
    // call.
    if (which < 0 || which >= CALVERO_MODULE_COUNT || !out || s.moduleCounts[which] == 0)
        return -1;
    *out = s.lastCall[which];
    return 0;
}

// ---- the old-box module ----------------------------------------------------

int BoxInitial(unsigned int mode)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    recordCall(s, CALVERO_MODULE_INITIAL, 0, static_cast<int>(mode), 0.0, 0);
    return 0;
}

int BoxCreate(unsigned int card, unsigned int type, const void* grid, const void* red)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Rejected before recordCall, so a failed create is neither counted nor kept as the last call.
    if (!grid || !red || type > 1)
        return 1;
    Field field;
    int count = 0;
    if (type == 0) {
        const auto* g = static_cast<const BoxGridPara*>(grid);
        field.x = field.y = usableSize(g->db[0]);
    } else {
        const auto* g = static_cast<const BoxSuperPara*>(grid);
        field.x = usableSize(g->sizeX);
        field.y = usableSize(g->sizeY);
        // Only the grid's dimensions are recorded; the grid pairs themselves are not read.
        count = g->rows * g->columns;
    }
    // A second create for the same card replaces its field.
    s.fields[card] = field;
    recordCall(s, CALVERO_MODULE_CREATE, card, static_cast<int>(type), field.x, count);
    // Set after recordCall because recordCall leaves sizeY at 0.
    s.lastCall[CALVERO_MODULE_CREATE].sizeY = field.y;
    return 0;
}

int BoxDel(unsigned int card)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    recordCall(s, CALVERO_MODULE_DEL, card, 0, 0.0, 0);
    s.fields.erase(card);
    return 0;
}

int BoxDelAll(void)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    recordCall(s, CALVERO_MODULE_DEL_ALL, 0, 0, 0.0, 0);
    s.fields.clear();
    return 0;
}

int BoxSetCaliPara(unsigned int card, unsigned int type, const void* para)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    recordCall(s, CALVERO_MODULE_SET_CALI_PARA, card, static_cast<int>(type), 0.0, 0);
    return para ? 0 : 1;
}

int BoxSetRedPara(unsigned int card, const void* para)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    recordCall(s, CALVERO_MODULE_SET_RED_PARA, card, 0, 0.0, 0);
    return para ? 0 : 1;
}

int BoxEnableDiffCorr(unsigned int card, double size, int count, const double* entries)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    recordCall(s, CALVERO_MODULE_ENABLE_DIFF, card, 0, size, count);
    // Fails only when a positive count comes with no entries; a count of 0 with null entries
    // succeeds.
    return count > 0 && !entries ? 1 : 0;
}

int BoxDisableDiffCorr(unsigned int card)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    recordCall(s, CALVERO_MODULE_DISABLE_DIFF, card, 0, 0.0, 0);
    return 0;
}

int BoxDo2DCali(unsigned int card, double x, double y, int* bx, int* by, int red)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Counted before the null check, but lastCall is only updated when both outputs exist.
    ++s.moduleCounts[CALVERO_MODULE_DO_2D];
    if (!bx || !by)
        return 1;
    const auto it = s.fields.find(card);
    // A card without a created box maps over the default 100 mm field.
    const Field field = it == s.fields.end() ? Field{} : it->second;
    // The type slot carries the red flag, and the size slots carry the field that was used.
    s.lastCall[CALVERO_MODULE_DO_2D] = CalveroModuleCall{card, red, field.x, 0, field.y};
    *bx = toField(x * s.scaleX, field.x);
    *by = toField(y * s.scaleY, field.y);
    return 0;
}

int BoxDo3DCali(unsigned int card, unsigned short x, unsigned short y, unsigned short z, unsigned short* ox,
                unsigned short* oy, unsigned short* oz)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The 3D call passes its inputs through unchanged.
    recordCall(s, CALVERO_MODULE_DO_3D, card, 0, 0.0, 0);
    if (!ox || !oy || !oz)
        return 1;
    *ox = x;
    *oy = y;
    *oz = z;
    return 0;
}
