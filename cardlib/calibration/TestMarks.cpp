/*
 * Draws the operator's test grid, its digit labels and an XY guide as vectors through
 * TQ_MarkVector, converting 16-bit field points to millimetres. Two scanner checks move the
 * scanner with drive commands, read back its position and log it. MarkResults threads through each
 * chain of buffered calls, keeping the first error and stopping once a result makes later calls
 * pointless. The box parameters' swap and mirror flags apply only when the top byte of nCaliFlags
 * is 0xA5 and bit 0 is set.
 */
#include "TestMarks.h"

#include "calibration/CCaliLink.h"
#include "calibration/DriveUnits.h"
#include "include/TQMarkCardLib.h"
#include "services/AfxMessage.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/ScannerMoves.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

namespace {

constexpr int kCentre = 32768;
constexpr double kLabelOffset = 0.2;
constexpr uint32_t kZCentre = 0x7FFF;

// The first non-zero result of a run of buffered calls.
class MarkResults
{
public:
    // False once a result means no later call can succeed.
    bool Add(int result)
    {
        // A zero result never replaces the first error; only the first non-zero one is kept.
        if (m_first == 0)
            m_first = result;
        // Once set, the hopeless flag stays set for the rest of the run.
        m_hopeless = m_hopeless || result == TQ_ERR_NOT_CONNECTED || result == 16 || result == 19;
        return !m_hopeless;
    }
    bool GoOn() const { return !m_hopeless; }
    int First() const { return m_first; }

private:
    int m_first = 0;
    bool m_hopeless = false;
};

// Truncates toward zero, so -0.5 becomes 0.
int Trunc(double v)
{
    return static_cast<int>(v);
}

bool Mirrored()
{
    const uint32_t flags = g_boxParaS.nCaliFlags;
    return (flags >> 24) == 0xA5 && (flags & 1u);
}

// off is added in field units before conversion. An empty stroke passes nullptr with a count of 0.
int MarkFieldPoints(const Stroke& points, double off)
{
    std::vector<DOT3> dots;
    dots.reserve(points.size());
    for (const FieldPoint& p : points)
        dots.push_back({REAL_65535Pos2mmPos(p[0] + off), REAL_65535Pos2mmPos(p[1] + off), 0.0});
    return TQ_MarkVector(dots.empty() ? nullptr : dots.data(), static_cast<int>(dots.size()), 0);
}

struct Label {
    int glyph;
    double x, y; // multiples of s from the centre
    bool transposed;
};

// Read as digits, consecutive pairs label the halves of the three
// horizontal lines (11 to 16) and of the three vertical lines (21 to 26).
const Label kLabels[] = {
    {1, -0.6, -0.95, true},  {1, -0.6, -0.9, false},  {1, 0.6, -0.95, true},   {2, 0.6, -0.9, false},
    {1, -0.6, 0.05, true},   {3, -0.6, 0.1, false},   {1, 0.6, 0.05, true},    {4, 0.6, 0.1, false},
    {1, -0.6, 0.9, true},    {5, -0.6, 0.95, false},  {1, 0.6, 0.9, true},     {6, 0.6, 0.95, false},
    {2, -0.95, -0.6, false}, {1, -0.9, -0.6, true},   {2, -0.95, 0.6, false},  {2, -0.9, 0.6, true},
    {2, 0.05, -0.6, false},  {3, 0.1, -0.6, true},    {2, 0.05, 0.6, false},   {4, 0.1, 0.6, true},
    {2, 0.9, -0.6, false},   {5, 0.95, -0.6, true},   {2, 0.9, 0.6, false},    {6, 0.95, 0.6, true},
};

// Where the scanner is, in field units (x low, y high).
uint32_t ScannerPosition()
{
    return g_Driver.Exchange(6, 2, 0).p2;
}

void MoveAndWait(uint32_t x, uint32_t y)
{
    SendDriveMove(x, y, kZCentre, 0);
    WaitScannerArrived();
}

// Distance of |offset| to the nearest of 0, 15000 and 30000, the grid used by ScanBox25DianTest:
// -15020 gives 20.
double DistanceToGrid(int offset)
{
    const int a = std::abs(offset);
    return std::min({std::abs(a), std::abs(a - 15000), std::abs(a - 30000)});
}

} // namespace

// Shapes are drawn in units of u with y from -2 to 2, so a glyph is 4u tall. Coordinates are
// truncated to integers. Glyph 0 and unknown numbers give one empty stroke, which MarkNumOnPos
// skips.
void GetNum(int n, double u, Glyph& out)
{
    struct P {
        double x, y;
    };
    using Shape = std::vector<std::vector<P>>;
    Shape shape;
    switch (n) {
    case 1: shape = {{{0, 2}, {0, -2}}}; break;
    case 2: shape = {{{-0.3, 2}, {-0.3, -2}}, {{0.3, 2}, {0.3, -2}}}; break;
    case 3: shape = {{{0, 2}, {0.7, -2}, {-0.7, -2}, {0, 2}}}; break;
    case 4: shape = {{{0.7, 2}, {0.7, -2}, {-0.7, -2}, {-0.7, 2}, {0.7, 2}}}; break;
    case 5: shape = {{{0, 2}, {0.8, 1}, {0.5, -2}, {-0.5, -2}, {-0.8, 1}, {0, 2}}}; break;
    case 6: shape = {{{0.8, 1.5}, {0.8, -1.5}, {0, -2}, {-0.8, -1.5}, {-0.8, 1.5}, {0, 2}, {0.8, 1.5}}}; break;
    case 100: shape = {{{2, 2}, {-2, -2}}, {{-2, 2}, {2, -2}}}; break;
    case 101: shape = {{{2, 2}, {0, 0}, {-2, 2}}, {{0, 0}, {0, -2}}}; break;
    default: shape = {{}}; break;
    }
    // Cleared first, so a reused glyph is replaced rather than extended.
    out.clear();
    for (const std::vector<P>& stroke : shape) {
        Stroke points;
        for (const P& p : stroke)
            points.push_back({Trunc(p.x * u), Trunc(p.y * u)});
        out.push_back(std::move(points));
    }
}

int MarkVector_revert_2mm(Stroke points, double off)
{
    // The swap comes before the mirrors, so mirror 1 acts on the swapped x. 65536 - v reflects
    // about the field centre.
    if (Mirrored()) {
        const SBoxPara& p = g_boxParaS;
        for (FieldPoint& point : points) {
            if (p.bSwapXY)
                std::swap(point[0], point[1]);
            if (p.bInvMirror1)
                point[0] = 65536 - point[0];
            if (p.bInvMirror2)
                point[1] = 65536 - point[1];
        }
    }
    return MarkFieldPoints(points, off);
}

int MarkNumOnPos(const Glyph& glyph, double x0, double y0, double off, bool transpose)
{
    MarkResults results;
    for (const Stroke& stroke : glyph) {
        // A stroke without a segment marks nothing (an empty glyph).
        if (stroke.size() < 2)
            continue;
        Stroke placed;
        for (const FieldPoint& p : stroke) {
            // Transposing swaps the glyph's own axes before the offset, turning the bars for the
            // vertical lines.
            const double x = transpose ? p[1] + x0 : p[0] + x0;
            const double y = transpose ? p[0] + y0 : p[1] + y0;
            placed.push_back({Trunc(x), Trunc(y)});
        }
        if (!results.Add(MarkVector_revert_2mm(std::move(placed), off)))
            break;
    }
    return results.First();
}

int MarkGuideXY(double s, int mode)
{
    // Example with s = 16000: a = 36768, b = 34768, c = 38768, giving a horizontal leg followed by
    // a vertical one.
    const int a = Trunc(kCentre + 0.25 * s);
    const int b = Trunc(kCentre + 0.125 * s);
    const int c = Trunc(kCentre + 0.375 * s);
    const Stroke guide{{a, b}, {b, b}, {b, c}};
    // Only mode 1 goes through the mirror flags; other modes mark the guide as it is.
    if (mode == 1)
        return MarkVector_revert_2mm(guide, kLabelOffset);
    return MarkFieldPoints(guide, kLabelOffset);
}

int MarkBoxGrid(double s, int points)
{
    const int c = kCentre;
    // A square of half-size s around the centre: s = 16000 gives L = 16768, H = 48768, l = 24768
    // and h = 40768.
    const int L = Trunc(c - s);
    const int H = Trunc(c + s);
    const int l = Trunc(c - s / 2);
    const int h = Trunc(c + s / 2);
    MarkResults results;
    const auto mark = [&](const Stroke& stroke) { return results.Add(MarkVector_revert_2mm(stroke, kLabelOffset)); };
    // Field correction is switched off before any line, so the grid shows the raw scanner field.
    if (!results.Add(TQ_MarkModifyNoCali(true)))
        return results.First();
    std::vector<Stroke> lines{{{L, L}, {L, H}, {H, H}, {H, L}, {L, L}}};
    // Three lines each way give the 5 x 5 crossings; any other count gives a single cross (3 x 3).
    if (points == 25) {
        for (const int y : {l, c, h})
            lines.push_back({{L, y}, {H, y}});
        for (const int x : {l, c, h})
            lines.push_back({{x, H}, {x, L}});
    } else {
        lines.push_back({{L, c}, {H, c}});
        lines.push_back({{c, H}, {c, L}});
    }
    for (const Stroke& line : lines) {
        if (!mark(line))
            return results.First();
    }
    if (!results.Add(MarkGuideXY(s, 1)))
        return results.First();
    Glyph glyphs[7];
    // u = 0.015 s, so labels are 0.06 s tall.
    for (int n = 0; n < 7; ++n)
        GetNum(n, 0.015 * s, glyphs[n]);
    for (const Label& label : kLabels) {
        // Label positions are the centre plus table fractions times s.
        if (!results.Add(MarkNumOnPos(glyphs[label.glyph], c + label.x * s, c + label.y * s, kLabelOffset,
                                      label.transposed)))
            break;
    }
    return results.First();
}

int ScanBox25DianTest()
{
    // Does nothing and answers 0 unless the new-box calibration is on.
    if (!g_Sys.bNewBoxCali)
        return 0;
    const int offsets[5] = {-30000, -15000, 0, 15000, 30000};
    try {
        for (const int dy : offsets) {
            for (const int dx : offsets) {
                // Field position to millimetres to fractional drive units, rounded only for the
                // move.
                const double mm[2] = {REAL_65535Pos2mmPos(kCentre + dx), REAL_65535Pos2mmPos(kCentre + dy)};
                double drive[2];
                REAL_mmPos2DriveOrgPosDB(mm, drive);
                MoveAndWait(static_cast<uint32_t>(std::lround(drive[0])), static_cast<uint32_t>(std::lround(drive[1])));
                const uint32_t word = ScannerPosition();
                // Offsets from the centre, logged next to their distance from the nominal grid.
                const int px = static_cast<int>(word & 0xFFFF) - kCentre;
                const int py = static_cast<int>(word >> 16) - kCentre;
                OutputDebugString(std_string_format("%.2f %.2f %d %d", DistanceToGrid(px), DistanceToGrid(py), px, py));
            }
        }
    } catch (const MyException& e) {
        return e.Show();
    }
    return 0;
}

int ScanBoxCalculateTest()
{
    // Steps are 2^(k+1) with k from 0 to 8, so 2 to 512 field units, chosen at random on each
    // axis.
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> power(0, 8);
    double error = 0.1;
    int count = 0;
    try {
        for (int y = 0; y <= 65535;) {
            for (int x = 0; x <= 65535;) {
                // Field units times 32, the same drive position that LookUpTable is given below.
                const unsigned int drive[2] = {REAL_65535Pos2DriveOrgPos(x), REAL_65535Pos2DriveOrgPos(y)};
                MoveAndWait(drive[0], drive[1]);
                const uint32_t word = ScannerPosition();
                unsigned int lookup[2] = {0, 0};
                double exact[2] = {0.0, 0.0};
                // The software correction of the same drive position, to compare with where the
                // card put the scanner.
                LookUpTable(drive, lookup, exact);
                const int cardX = static_cast<int>(word & 0xFFFF);
                const int cardY = static_cast<int>(word >> 16);
                const int dx = cardX - static_cast<int>(lookup[0]);
                const int dy = cardY - static_cast<int>(lookup[1]);
                OutputDebugString(std_string_format("%d %d %x %x %d %d", y, x, cardX, cardY, dx, dy));
                error += std::abs(dx) + std::abs(dy);
                ++count;
                // Any difference of even one unit shows the running count and error sum, and ends
                // the walk with 0.
                if (dx != 0 || dy != 0) {
                    AfxMessageBox(std_string_format("误差 %d ,%f", count, error));
                    return 0;
                }
                x += 1 << (power(random) + 1);
            }
            y += 1 << (power(random) + 1);
        }
    } catch (const MyException& e) {
        return e.Show();
    }
    AfxMessageBox(std_string_format("误差 count %d ,err %f", count, error));
    return 0;
}

extern "C" {

int TQ_MarkTestRect(void)
{
    const SBoxPara& p = g_boxParaS;
    // Box type 1 gives the 3 x 3 grid; any other type gives the 5 x 5 one.
    return MarkBoxGrid(p.nTestBoxSize, p.nBoxType == 1 ? 9 : 25);
}

int TQ_MarkGuideXY(int mode)
{
    MarkResults results;
    if (!results.Add(TQ_MarkModifyNoCali(true)))
        return results.First();
    // The guide's own result is recorded; First still reports the earliest error.
    results.Add(MarkGuideXY(g_boxParaS.nTestBoxSize, mode));
    return results.First();
}

} // extern "C"
