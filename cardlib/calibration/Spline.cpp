/*
 * Builds a cubic spline by solving a tridiagonal system for the second derivative m_M at each
 * sorted node, then evaluates it piecewise. The constructor sorts and checks the nodes, then fills
 * the end rows for the chosen boundary condition. Both PartialDerivative methods build the inner
 * rows with MakeIntervals and hand them to SolveRows. Every refusal is thrown as a SplineFailure
 * carrying one of four fixed messages. GetLinePosY extends the spline along a chord beyond its end
 * nodes, and AxisZmm2Pulse evaluates a three-node natural spline for the Z axis.
 */
#include "Spline.h"

#include "include/TQMarkCardLib.h"
#include "services/CardHelpers.h"
#include "services/ExportFrame.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kTooFewPoints = "构造失败,已知点数过少";
const char* const kBadCondition = "边界条件参数错误";
const char* const kNoExtrapolation = "不支持外插值";
const char* const kTwoPointsAtLeast = "至少要输出两个点";

bool AllFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

// Compares x only; equal abscissas are refused after sorting, so their order never matters.
bool comparison(SPointDouble a, SPointDouble b)
{
    return a.x < b.x;
}

Spline::Spline(const double* x, const double* y, const int& n, int bc, const double& left, const double& right)
{
    // At least three nodes are needed; null arrays give the same refusal.
    if (!x || !y || n <= 2)
        throw SplineFailure(kTooFewPoints);
    std::vector<SPointDouble> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        points[static_cast<size_t>(i)] = {x[i], y[i]};
    // Pairs are sorted before the split, so each y stays with its x.
    std::sort(points.begin(), points.end(), comparison);
    for (const SPointDouble& p : points) {
        m_X.push_back(p.x);
        m_Y.push_back(p.y);
    }
    // Equal abscissas give a zero interval to divide by.
    const bool distinct = std::adjacent_find(m_X.begin(), m_X.end()) == m_X.end();
    // On sorted values, adjacent_find finds any duplicate abscissa.
    if (!distinct || !AllFinite(m_X) || !AllFinite(m_Y) || !std::isfinite(left) || !std::isfinite(right))
        throw SplineFailure(kTooFewPoints);
    m_n = n;
    m_dbMinX = m_X.front();
    m_dbMaxX = m_X.back();
    m_left = left;
    m_right = right;
    // Zeroed first, because SolveRows writes only rows first..last and PartialDerivative2 sets the
    // two ends itself.
    m_M.assign(static_cast<size_t>(n), 0.0);
    if (bc == GivenFirstOrder)
        PartialDerivative1();
    else if (bc == GivenSecondOrder)
        PartialDerivative2();
    else
        throw SplineFailure(kBadCondition);
    m_bc = bc;
    // Catches an overflow inside the solve, such as from very large y values.
    if (!AllFinite(m_M))
        throw SplineFailure(kTooFewPoints);
}

// Forward sweep: row i is divided by its reduced diagonal 2 - sub[i] * c[i-1]. Back substitution
// then runs from last down to first. d is taken by value and used as scratch.
void Spline::SolveRows(int first, int last, const std::vector<double>& sub, const std::vector<double>& super,
                       std::vector<double> d)
{
    // Thomas algorithm on the diagonal 2, without pivoting (the system is
    // diagonally dominant).
    std::vector<double> c(static_cast<size_t>(m_n), 0.0);
    double diag = 2.0;
    c[static_cast<size_t>(first)] = super[static_cast<size_t>(first)] / diag;
    d[static_cast<size_t>(first)] /= diag;
    for (int i = first + 1; i <= last; ++i) {
        const size_t k = static_cast<size_t>(i);
        // With |c| below 1 and sub at most 1, each reduced diagonal stays above 1, so no division
        // by zero arises.
        diag = 2.0 - sub[k] * c[k - 1];
        c[k] = super[k] / diag;
        d[k] = (d[k] - sub[k] * d[k - 1]) / diag;
    }
    m_M[static_cast<size_t>(last)] = d[static_cast<size_t>(last)];
    for (int i = last - 1; i >= first; --i) {
        const size_t k = static_cast<size_t>(i);
        m_M[k] = d[k] - c[k] * m_M[k + 1];
    }
}

namespace {

struct Intervals {
    std::vector<double> h, f, sub, super, d;
};

// Row i of h[i-1] M[i-1] + 2(h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6(f[i] - f[i-1]) is divided by
// h[i-1] + h[i]. This makes the diagonal 2 and sub + super 1. Nodes 0, 1, 3 give sub[1] = 1/3 and
// super[1] = 2/3.
Intervals MakeIntervals(const std::vector<double>& X, const std::vector<double>& Y)
{
    const size_t n = X.size();
    Intervals s;
    s.h.resize(n - 1);
    s.f.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        s.h[i] = X[i + 1] - X[i];
        s.f[i] = (Y[i + 1] - Y[i]) / s.h[i];
    }
    s.sub.assign(n, 0.0);
    s.super.assign(n, 0.0);
    s.d.assign(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sum = s.h[i - 1] + s.h[i];
        s.sub[i] = s.h[i - 1] / sum;
        s.super[i] = s.h[i] / sum;
        s.d[i] = 6.0 * (s.f[i] - s.f[i - 1]) / sum;
    }
    return s;
}

} // namespace

void Spline::PartialDerivative1()
{
    Intervals s = MakeIntervals(m_X, m_Y);
    const size_t last = static_cast<size_t>(m_n - 1);
    // End row from the given left slope: 2 M[0] + M[1] = 6(f[0] - left) / h[0].
    s.super[0] = 1.0;
    s.d[0] = 6.0 * (s.f[0] - m_left) / s.h[0];
    s.sub[last] = 1.0;
    // Mirror of the left end row, using the given right slope.
    s.d[last] = 6.0 * (m_right - s.f[last - 1]) / s.h[last - 1];
    SolveRows(0, m_n - 1, s.sub, s.super, s.d);
}

void Spline::PartialDerivative2()
{
    Intervals s = MakeIntervals(m_X, m_Y);
    const size_t last = static_cast<size_t>(m_n - 1);
    // The given end second derivatives are fixed and moved to the right-hand side of the
    // neighbouring rows. With three nodes both adjustments hit row 1, which then solves alone as
    // M[1] = d[1] / 2.
    m_M[0] = m_left;
    m_M[last] = m_right;
    s.d[1] -= s.sub[1] * m_left;
    s.d[last - 1] -= s.super[last - 1] * m_right;
    // The rows beside the ends do not reach M[0] and M[n-1] any more.
    s.sub[1] = 0.0;
    s.super[last - 1] = 0.0;
    SolveRows(1, m_n - 2, s.sub, s.super, s.d);
}

int Spline::SinglePointInterp(const double& x, double& y)
{
    if (!std::isfinite(x) || x < m_dbMinX || x > m_dbMaxX)
        throw SplineFailure(kNoExtrapolation);
    int lo = 0;
    int hi = m_n - 1;
    // Keeps m_X[lo] <= x < m_X[hi]; x equal to the last node ends with lo = n-2 and hi = n-1.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (x < m_X[static_cast<size_t>(mid)])
            hi = mid;
        else
            lo = mid;
    }
    const size_t l = static_cast<size_t>(lo);
    const size_t r = static_cast<size_t>(hi);
    const double h = m_X[r] - m_X[l];
    const double a = (m_X[r] - x) / h;
    const double b = (x - m_X[l]) / h;
    // At x = m_X[l], a is 1 and b is 0, so the value is exactly m_Y[l].
    const double value =
        a * m_Y[l] + b * m_Y[r] + ((a * a * a - a) * m_M[l] + (b * b * b - b) * m_M[r]) * h * h / 6.0;
    if (!std::isfinite(value))
        throw SplineFailure(kNoExtrapolation);
    y = value;
    // Always 1; each failure leaves by exception.
    return 1;
}

int Spline::MultiPointInterp(const double* x, const int& n, double* y)
{
    // A throwing point stops the loop, leaving the y values written before it.
    for (int i = 0; i < n; ++i)
        SinglePointInterp(x[i], y[i]);
    return 1;
}

int Spline::AutoInterp(const int& n, double* x, double* y)
{
    if (n < 2)
        throw SplineFailure(kTwoPointsAtLeast);
    // Spreads n points evenly: min 0, max 10 and n = 3 give 0, 5 and 10. The min keeps rounding
    // from pushing the last point past the end.
    const double step = (m_dbMaxX - m_dbMinX) / (n - 1);
    for (int i = 0; i < n; ++i)
        x[i] = std::min(m_dbMinX + step * i, m_dbMaxX);
    return MultiPointInterp(x, n, y);
}

double GetLinePosY(double v, Spline& spline)
{
    if (!std::isfinite(v))
        throw SplineFailure(kNoExtrapolation);
    double y = 0.0;
    if (v >= spline.MinX() && v <= spline.MaxX()) {
        const int one = 1;
        spline.MultiPointInterp(&v, one, &y);
        return y;
    }
    const double end = v < spline.MinX() ? spline.MinX() : spline.MaxX();
    // The chord points are the end scaled by 0.98 and 0.995 (end 10 gives 9.8 and 9.95). They must
    // lie inside the nodes, or MultiPointInterp throws.
    const double x[2] = {0.98 * end, 0.995 * end};
    // An end at 0 gives no chord to extend.
    if (x[0] == x[1])
        throw SplineFailure(kNoExtrapolation);
    double ys[2] = {0.0, 0.0};
    const int two = 2;
    spline.MultiPointInterp(x, two, ys);
    // Example: max 10 and v = 12 give y(9.95) + 2.05 times the chord slope.
    const double value = ys[1] + (v - x[1]) * (ys[1] - ys[0]) / (x[1] - x[0]);
    if (!std::isfinite(value))
        throw SplineFailure(kNoExtrapolation);
    return value;
}

double GetLinePosY(const double* x, const double* y, int n, double v)
{
    // A natural spline (both end second derivatives 0), rebuilt on every call.
    Spline spline(x, y, n, Spline::GivenSecondOrder, 0.0, 0.0);
    return GetLinePosY(v, spline);
}

int AxisZmm2Pulse(double z)
{
    const double range = g_Sys.dbZMapping[0];
    const double x[3] = {-range / 2.0, 0.0, range / 2.0};
    // Each node value is a base plus the correction times 393216. With range 100 and no
    // corrections the three nodes are collinear, so z = 25 gives 1441792.
    const double y[3] = {g_Sys.dbZMapping[1] * 393216.0 + 262144.0, g_Sys.dbZMapping[2] * 393216.0 + 1048576.0,
                         g_Sys.dbZMapping[3] * 393216.0 + 1835008.0};
    // fabs lets a negative range clamp the same way, and clamping means no extrapolation is
    // needed. A range of 0 gives equal abscissas, which the spline refuses.
    const double clamped = std::clamp(z, -std::fabs(range) / 2.0, std::fabs(range) / 2.0);
    return TruncToInt32(GetLinePosY(x, y, 3, clamped));
}

extern "C" int TQ_SetParaAxisZ(void)
{
    // The immediate frame runs with an empty body; its result is returned unchanged.
    return ImmediateFrame("TQ_SetParaAxisZ", [] {});
}
