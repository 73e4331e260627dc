// The cubic spline and the Z mapping built on it.

#include "CardTestSupport.h"
#include "calibration/Spline.h"
#include "services/SystemPara.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// The text of the failure the call raises, or "" when it raises none.
template <class F>
std::string Failure(F&& f)
{
    // Runs f. A SplineFailure becomes its message text, any other exception passes to the caller,
    // and a normal return gives "".
    try {
        f();
    } catch (const SplineFailure& e) {
        return e.GetMessage();
    }
    return "";
}

const std::string kTooFew = "构造失败,已知点数过少";
const std::string kNoExtrapolation = "不支持外插值";

double At(Spline& s, double x)
{
    double y = 0;
    // The interpolated value comes back through the reference y.
    s.SinglePointInterp(x, y);
    return y;
}

Spline Natural(const double* x, const double* y, int n)
{
    // Both end second derivatives are given as 0, which makes a natural spline.
    return Spline(x, y, n, Spline::GivenSecondOrder, 0.0, 0.0);
}

} // namespace

TEST(Spline, NaturalSplineThroughThreeNodes)
{
    const double x[3] = {0, 1, 2};
    const double y[3] = {0, 1, 0};
    Spline s = Natural(x, y, 3);
    EXPECT_DOUBLE_EQ(At(s, 1.0), 1.0);
    // Worked example: natural ends give M0 = M2 = 0, and M0 + 4M1 + M2 = 6(0 − 2 + 0) gives M1 =
    // −3. On [0, 1], S(0.5) = −3 × 0.125 / 6 + (1 + 3/6) × 0.5 = −0.0625 + 0.75 = 0.6875.
    EXPECT_DOUBLE_EQ(At(s, 0.5), 0.6875);
    EXPECT_DOUBLE_EQ(At(s, 2.0), 0.0) << "the largest abscissa itself";
    // Any point above the largest abscissa, even by 1e-7, is refused rather than extrapolated, and
    // so is NaN.
    EXPECT_EQ(Failure([&] { At(s, 2.0000001); }), kNoExtrapolation);
    EXPECT_EQ(Failure([&] { At(s, std::nan("")); }), kNoExtrapolation);

    // The same nodes in any order make the same spline.
    const double xr[3] = {2, 0, 1};
    const double yr[3] = {0, 0, 1};
    // The same pairs in shuffled order; the spline orders them by abscissa, so its values agree
    // with s.
    Spline r = Natural(xr, yr, 3);
    EXPECT_DOUBLE_EQ(At(r, 0.5), 0.6875);
    EXPECT_DOUBLE_EQ(At(r, 1.7), At(s, 1.7));

    double ax[2], ay[2];
    const int two = 2;
    // Asking for two output points gives just the two ends of the abscissa range, 0 and 2; asking
    // for one is refused.
    s.AutoInterp(two, ax, ay);
    EXPECT_EQ(ax[0], 0.0);
    EXPECT_EQ(ax[1], 2.0);
    EXPECT_EQ(Failure([&] { const int one = 1; s.AutoInterp(one, ax, ay); }), "至少要输出两个点");
}

TEST(Spline, GivenEndSlopesReproduceALine)
{
    const double x[4] = {0, 1, 3, 4};
    const double y[4] = {1, 3, 7, 9};
    // The data lie on y = 2x + 1 and both end slopes are 2, so the line itself meets every
    // condition and the spline reproduces it: 2 gives 5 and 0.25 gives 1.5.
    Spline s(x, y, 4, Spline::GivenFirstOrder, 2.0, 2.0);
    EXPECT_NEAR(At(s, 2.0), 5.0, 1e-12);
    EXPECT_NEAR(At(s, 0.25), 1.5, 1e-12);
}

TEST(Spline, NodesThatGiveNoSplineAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double x[3];
        double y[3];
        int n;
        int bc;
        std::string failure;
    };
    // Fewer than three nodes, a repeated abscissa and any non-finite value all fail with the same
    // too-few text; only the bad boundary condition has its own text.
    const Row rows[] = {
        {"two nodes", {0, 1, 2}, {0, 1, 0}, 2, 2, kTooFew},
        {"equal abscissas", {0, 1, 1}, {0, 1, 2}, 3, 2, kTooFew},
        {"abscissa of no number", {0, nan, 2}, {0, 1, 0}, 3, 2, kTooFew},
        {"infinite abscissa", {0, 1, inf}, {0, 1, 0}, 3, 2, kTooFew},
        {"ordinate of no number", {0, 1, 2}, {0, nan, 0}, 3, 2, kTooFew},
        {"boundary condition 3", {0, 1, 2}, {0, 1, 0}, 3, 3, "边界条件参数错误"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Failure([&] { Spline(row.x, row.y, row.n, row.bc, 0.0, 0.0); }), row.failure);
    }
    // Null arrays are refused in the same way as too few nodes.
    EXPECT_EQ(Failure([] { Spline(nullptr, nullptr, 3, 2, 0.0, 0.0); }), kTooFew);
}

TEST(Spline, ExtrapolationFollowsTheChordNearTheEnd)
{
    const double x[3] = {1, 2, 4};
    const double y[3] = {1, 4, 2};
    Spline s = Natural(x, y, 3);
    // Beyond the last node, GetLinePosY follows the chord through the spline at 98% and 99.5% of
    // the last abscissa, here 3.92 and 3.98. Inside the range it equals the spline.
    const double x1 = 0.98 * 4, x2 = 0.995 * 4;
    const double y1 = At(s, x1), y2 = At(s, x2);
    EXPECT_DOUBLE_EQ(GetLinePosY(4.8, s), y2 + (4.8 - x2) * (y2 - y1) / (x2 - x1));
    EXPECT_DOUBLE_EQ(GetLinePosY(3.0, s), At(s, 3.0));

    // From an end at 0 no chord can be formed.
    const double z[3] = {-2, -1, 0};
    Spline e = Natural(z, y, 3);
    EXPECT_EQ(Failure([&] { GetLinePosY(1.0, e); }), kNoExtrapolation);
    EXPECT_EQ(Failure([&] { GetLinePosY(std::nan(""), e); }), kNoExtrapolation);
}

TEST(Spline, ZMappingOverTheZRange)
{
    // g_Sys is global, so the four mapping values are saved and put back at the end. Failed
    // EXPECTs do not stop the test, so the restore still runs.
    const double saved[4] = {g_Sys.dbZMapping[0], g_Sys.dbZMapping[1], g_Sys.dbZMapping[2], g_Sys.dbZMapping[3]};
    g_Sys.dbZMapping[0] = 10.0;
    g_Sys.dbZMapping[1] = g_Sys.dbZMapping[2] = g_Sys.dbZMapping[3] = 0.0;
    // With a range of 10, 0 mm maps to 1048576 (1 << 20) and ±5 mm maps to 1048576 ± 786432. 6 mm
    // is clamped to the 5 mm value.
    EXPECT_EQ(AxisZmm2Pulse(0.0), 1048576);
    EXPECT_EQ(AxisZmm2Pulse(5.0), 1835008);
    EXPECT_EQ(AxisZmm2Pulse(6.0), 1835008) << "clamped to the range";
    EXPECT_EQ(AxisZmm2Pulse(-5.0), 262144);
    // No Z range set: the nodes coincide and nothing is truncated.
    g_Sys.dbZMapping[0] = 0.0;
    // A zero range makes the mapping's nodes coincide, which the spline refuses as too few nodes.
    EXPECT_EQ(Failure([] { AxisZmm2Pulse(1.0); }), kTooFew);
    for (int i = 0; i < 4; ++i)
        g_Sys.dbZMapping[i] = saved[i];
}

using ZAxisExport = CardFixture;

TEST_F(ZAxisExport, AnswersOnlyWhetherACardIsConnected)
{
    // Returns 1 with no card open and 0 once one is open.
    EXPECT_EQ(TQ_SetParaAxisZ(), 1);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(TQ_SetParaAxisZ(), 0);
}
