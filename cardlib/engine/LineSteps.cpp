/*
 * Turns vector segments into timed scanner step words: each segment becomes steps of one base time
 * at the layer speed, and each step pushes an X and a Y word into the scanner stream of the
 * current level. A2_CalcurateStepNumAndOutput carries the unfinished fraction of a step from one
 * segment into the next through m_dbStepRemainder and m_dbSegStart on g_scan, so a run of mark
 * segments keeps an even pace. A1_DealJumpAndInitHead resets that state before a jump.
 */
#include "LineSteps.h"

#include "calibration/CScan.h"
#include "calibration/DriveUnits.h"
#include "engine/CLineStorage.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kPosMask = 0x1FFFFF;
constexpr uint32_t kStepX = 0x01000000;
constexpr uint32_t kStepY = 0x01400000;
// A segment longer than this many steps is taken as a broken speed.
constexpr double kMaxSteps = 1e9;

// Casting truncates toward zero, so shifting by 0.5 in the value's own direction rounds halves
// away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double v)
{
    return static_cast<int64_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

// Zero, negative and NaN inputs give 0, because the comparison is false for NaN. Other values
// round to nearest and are clamped to kPosMask.
uint32_t DriveField(double v)
{
    if (!(v > 0.0))
        return 0;
    const double r = std::floor(v + 0.5);
    return r > kPosMask ? kPosMask : static_cast<uint32_t>(r);
}

double BaseTime()
{
    return g_Sys.BASETIME > 0 ? g_Sys.BASETIME : 10;
}

} // namespace

// Below nJumpLength the delay rises linearly from nMinJumpDelay to nJumpDelay. At or beyond it, or
// with nJumpLength 0, the full delay applies. Example: minimum 20, full 500, jump length 20 and
// len 5 give 20 + 480 * 5 / 20 = 140.
int GetVarJumpDelay(double len, const SScanDelay& delay)
{
    const int j = delay.nJumpLength;
    if (j == 0 || len >= j)
        return delay.nJumpDelay;
    return static_cast<int>(
        RoundHalfAway(delay.nMinJumpDelay + (delay.nJumpDelay - delay.nMinJumpDelay) * len / j));
}

// The corner delay is scaled by 1 - cos(angle) and rounded: going straight on costs 0, a right
// angle the full delay and a reversal twice it. With 200, pi/3 gives 100.
int GetLineCornerDelay(double angle, const SScanDelay& delay)
{
    return static_cast<int>(delay.nCornerDelay * (1.0 - std::cos(angle)) + 0.5);
}

void GetPreRunPos(const double* a, const double* b, double* out, double len)
{
    const double length = GetLength(a, b);
    if (length <= 0.0) {
        out[0] = a[0];
        out[1] = a[1];
        return;
    }
    out[0] = a[0] + (a[0] - b[0]) * len / length;
    out[1] = a[1] + (a[1] - b[1]) * len / length;
}

bool NearPoint(const double* a, const double* b)
{
    return std::fabs(a[0] - b[0]) < 0.001 && std::fabs(a[1] - b[1]) < 0.001;
}

double GetLength(const double* a, const double* b)
{
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

// Clamping the normalised dot product to [-1, 1] keeps rounding error from handing acos a value
// outside its domain.
double CalculateVectorAngle(const double* a, const double* b, const double* c)
{
    const double ux = b[0] - a[0], uy = b[1] - a[1];
    const double vx = c[0] - b[0], vy = c[1] - b[1];
    if (std::fabs(ux) + std::fabs(uy) == 0.0 || std::fabs(vx) + std::fabs(vy) == 0.0)
        return 0.0;
    double q = (ux * vx + uy * vy) / std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    q = std::fmin(1.0, std::fmax(-1.0, q));
    return std::acos(q);
}

void SolutionBinaryLineEquations(double a1, double b1, double c1, double a2, double b2, double c2, double& x,
                                 double& y)
{
    const double k = a1 / a2;
    y = (c1 - k * c2) / (b1 - k * b2);
    x = (c1 - b1 * y) / a1;
}

// A rotation R about c maps p1 to c + R(p1 - c), so the centre solves (I - R)c = p2 - R p1; these
// are the two rows passed to the solver.
void GetRotateCent(double x1, double y1, double x2, double y2, double angleDeg, double& cx, double& cy)
{
    const double a = angleDeg * 3.141592653589793 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    SolutionBinaryLineEquations(1 - c, s, x2 - c * x1 + s * y1, -s, 1 - c, y2 - s * x1 - c * y1, cx, cy);
}

namespace {

// The step words of the card's generation: new-box cards take 21-bit drive
// units, old-box ones 16-bit field units, in the laser or the red-light form.
struct StepForm {
    uint32_t mask;
    uint32_t x;
    uint32_t y;
    double small; // a step below this (in card units) may repeat the last position
};

StepForm CurrentStepForm()
{
    if (g_Sys.bNewBoxCali)
        return {kPosMask, kStepX, kStepY, REAL_1Pulse2DriveOrgPos() * 0.2};
    if (g_bCurMarkLaserOrRed)
        return {0xFFFF, 0x01000000, 0x01010000, 0.2};
    return {0xFFFF, 0x01040000, 0x01050000, 0.2};
}

void ToCardUnits(const double* mm, double* out)
{
    if (g_Sys.bNewBoxCali) {
        REAL_mmPos2DriveOrgPosDB(mm, out);
        return;
    }
    double z = 0.0;
    g_scan.m_cali.MmToBit(mm[0], mm[1], 0.0, out[0], out[1], z);
}

uint32_t CardField(double v)
{
    if (g_Sys.bNewBoxCali)
        return DriveField(v);
    // Field units are clamped to 0..65535 already; the card takes them truncated.
    return v > 0.0 ? static_cast<uint32_t>(v) : 0u;
}

} // namespace

// Both ends are converted once and a double position moves by equal increments; only the pushed
// words are rounded. A filler marks the start at cursor, then each step adds one base time.
// Example: base time 10 and three steps from cursor 100 give a filler at 100 and pairs at 110, 120
// and 130. nSteps must be at least 1.
void LineToStepData(double* from, const double* to, int64_t nSteps, MarkVec& stream, int64_t& cursor)
{
    const StepForm form = CurrentStepForm();
    const double b = BaseTime();
    double pos[2];
    double end[2];
    ToCardUnits(from, pos);
    ToCardUnits(to, end);
    const double dx = (end[0] - pos[0]) / nSteps;
    const double dy = (end[1] - pos[1]) / nSteps;
    stream.push_back({cursor, kFillerWord});
    // With both increments below form.small, neighbouring steps can quantise to the same words. An
    // interior step equal to the last pushed X/Y pair is then skipped while time still advances,
    // so the scanner holds. The prefix checks confirm that the last two words are a step pair and
    // not a filler.
    const bool small = std::fabs(dx) < form.small && std::fabs(dy) < form.small;
    for (int64_t k = 0; k < nSteps; ++k) {
        if (MarkHalted())
            break;
        pos[0] += dx;
        pos[1] += dy;
        cursor += static_cast<int64_t>(b);
        const uint32_t x = CardField(pos[0]);
        const uint32_t y = CardField(pos[1]);
        if (small && k != 0 && k != nSteps - 1 && stream.size() >= 2) {
            const uint32_t lastX = stream[stream.size() - 2].word;
            const uint32_t lastY = stream.back().word;
            if ((lastX & ~form.mask) == form.x && (lastY & ~form.mask) == form.y && (lastX & form.mask) == x &&
                (lastY & form.mask) == y)
                continue;
        }
        stream.push_back({cursor, form.x | x});
        stream.push_back({cursor, form.y | y});
    }
    from[0] = to[0];
    from[1] = to[1];
}

int A2_CalcurateStepNumAndOutput(const double* pt, double speed, int& corr, bool bLast)
{
    CScan& scan = g_scan;
    SMarkOnceInfo& level = CurrentLevel();
    MarkVec& stream = level.m_streams[kStreamScan];
    int64_t& cursor = level.m_scan.cursor;
    // The scanner position as a pair of its own: the two members are not an array.
    double current[2] = {scan.m_dbCurX, scan.m_dbCurY};
    const auto steps = [&](const double* to, int64_t n) {
        LineToStepData(current, to, n, stream, cursor);
        scan.m_dbCurX = current[0];
        scan.m_dbCurY = current[1];
    };
    const double b = BaseTime();
    const double sx = scan.m_dbSegStart[0], sy = scan.m_dbSegStart[1];
    const double length = std::hypot(pt[0] - sx, pt[1] - sy);
    // s is the step count as a real number: length over the distance one base time covers at
    // speed. A zero speed gives infinity and NaN fails isfinite; both lead to the throw.
    const double s = length > 0.0 ? length / (b * speed) : 0.0;
    if (!std::isfinite(s) || s > kMaxSteps)
        SetMarkErrorAndThrow(2, "mark or jump speed of the layer is zero");
    // r is the part of a step already run at the end of the previous segment. A fraction within
    // 1e-8 of 1 becomes a whole step, and one below 1e-8 counts as none.
    const double r = scan.m_dbStepRemainder;
    double t = r + s;
    int64_t w = static_cast<int64_t>(std::floor(t));
    double f = t - static_cast<double>(w);
    bool fractional = false;
    if (f >= 1e-8) {
        if (1.0 - f < 1e-8) {
            ++w;
            f = 0.0;
        } else {
            fractional = true;
        }
    }
    // This finishes the step begun in the last segment. It still needs 1 - r of a step, so it
    // lands (1 - r) / s of the way along this segment; t then counts the steps left from there.
    if (r > 1e-8 && w >= 1) {
        const double partial[2] = {sx + (pt[0] - sx) * (1.0 - r) / s, sy + (pt[1] - sy) * (1.0 - r) / s};
        steps(partial, 1);
        --w;
        t -= 1.0;
    }
    if (w > 0) {
        double target[2] = {pt[0], pt[1]};
        // When a fraction is left over, the whole steps stop w / t of the way to pt, one partial
        // step short of it.
        if (fractional) {
            target[0] = current[0] + (pt[0] - current[0]) * w / t;
            target[1] = current[1] + (pt[1] - current[1]) * w / t;
        }
        steps(target, w);
    }
    scan.m_dbSegStart[0] = pt[0];
    scan.m_dbSegStart[1] = pt[1];
    corr = 0;
    scan.m_dbStepRemainder = 0.0;
    // Example: base time 10 and 0.1 mm/us give 1 mm per step, so a 3.5 mm segment with r 0 has w 3
    // and f 0.5. As the last segment it takes a fourth step to pt, with corr 5 - 10 = -5.
    // Otherwise corr is 5 and 0.5 is carried, and a following 2 mm segment opens with a 0.5 mm
    // partial step.
    if (fractional) {
        if (bLast) {
            steps(pt, 1);
            corr = static_cast<int>(RoundHalfAway(b * f - b));
        } else {
            corr = static_cast<int>(RoundHalfAway(b * f));
            scan.m_dbStepRemainder = f;
        }
    }
    return corr;
}

// The jump starts a fresh step from the current position with no carried remainder and ends
// exactly at pt. The length-dependent delay follows unless the head continues a line.
void A1_DealJumpAndInitHead(const double* pt, double speed)
{
    CScan& scan = g_scan;
    const double current[2] = {scan.m_dbCurX, scan.m_dbCurY};
    const double length = GetLength(current, pt);
    scan.m_dbSegStart[0] = current[0];
    scan.m_dbSegStart[1] = current[1];
    scan.m_dbStepRemainder = 0.0;
    int corr = 0;
    A2_CalcurateStepNumAndOutput(pt, speed, corr, true);
    if (!g_bContinueLineForHead) {
        SMarkOnceInfo& level = CurrentLevel();
        vecEndAddDelay(level.m_streams[kStreamScan], level.m_scan.cursor, GetVarJumpDelay(length, scan.m_delay));
    }
}

void DealOneMarkLineNotEnd(const double* pt, double angle)
{
    CScan& scan = g_scan;
    int delay = GetLineCornerDelay(angle, scan.m_delay);
    bool bLast = true;
    // Below the filter angle, the segment stops exactly at pt only if the corner delay lasts at
    // least one base time. Otherwise its fraction runs on into the next segment.
    if (g_Sys.bFiltLine == 1 && angle < g_Sys.dbFiltLineAng)
        bLast = BaseTime() <= delay;
    int corr = 0;
    A2_CalcurateStepNumAndOutput(pt, scan.m_dbSpeedMark, corr, bLast);
    SMarkOnceInfo& level = CurrentLevel();
    // The laser goes off where the segment really ends. A negative corr means the last step
    // already ran past that point, so the corner delay is cut by that much, but not below 0: delay
    // 100 with corr -5 waits 95.
    level.m_scan.laserOff = level.m_scan.cursor + corr;
    if (corr < 0)
        delay = std::max(0, delay + corr);
    vecEndAddDelay(level.m_streams[kStreamScan], level.m_scan.cursor, delay);
}

void FillOneEmptyLine(int64_t t, int64_t dt)
{
    SMarkOnceInfo& level = CurrentLevel();
    MarkVec& stream = level.m_streams[kStreamScan];
    level.m_scan.laserOn = 0;
    stream.push_back({0, kFillerWord});
    stream.push_back({t + dt, kFillerWord});
    level.m_scan.laserOff = t;
    level.m_scan.cursor = std::max(level.m_scan.cursor, t + dt);
}
