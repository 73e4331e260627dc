// The correction computation: ideal grids, the spline primitives, the grid
// extension, the table, the refinement and the import pairing; and the table
// against a transcription of the procedure that shares no code with it.

#include "CalibrationFixture.h"
#include "SystemParam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The field of a settings file without the scale keys: the card's own 100 mm.
const double kDefaultField = 65535 / 5368627.0 * 8192;
// A field wider than the grid of points measured.
const double kWideField = 65535 / 3834733.0 * 8192;

// Replaces the store's point list with one pair per ideal grid point, the measured point given by
// measure. The grid starts at the corner (-range/2, -range/2) with m_GridSizes[gridIndex] points
// per side, so a range of 100 gives a grid from -50 to 50. m_RealArange and m_Point are set first,
// so the later runs see the same grid.
void SetPoints(ManualHighCarlibrationData* s, int gridIndex, double range, QPointF (*measure)(QPointF))
{
    s->m_RealArange = range;
    s->m_Point = gridIndex;
    s->m_PointList.clear();
    for (const QPointF& p : s->Calculate(QPointF(-range / 2, -range / 2), s->m_GridSizes[gridIndex]))
        s->m_PointList << BoxManualData(p, measure(p));
}

// ---- an independent transcription of the computation ----------------------
using V = std::array<double, 2>;
// One pair of the reference computation: the ideal point and the measured point, each as (x, y).
struct RefPair {
    V ideal, meas;
};

// Evaluates one segment of a uniform cubic B-spline at t, which runs from the knot of P[i] (t = 0)
// to that of P[i+1] (t = 1). It reads P[i-1] to P[i+2], so i must be at least 1 and i + 2 must be
// below P.size().
V Spline(const std::vector<V>& P, int i, double t)
{
    // The four weights sum to 1 for every t. At t = 0 they are 1/6, 4/6, 1/6, 0, so the value is
    // (P[i-1] + 4 P[i] + P[i+1]) / 6. At t = 1 they move one point on, giving (P[i] + 4 P[i+1] +
    // P[i+2]) / 6.
    const double b[4] = {(1 - t) * (1 - t) * (1 - t) / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                         (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6};
    V out{0, 0};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 2; ++c)
            out[c] += b[k] * P[i - 1 + k][c];
    return out;
}

// Finds control points whose spline passes through the points D at the knots. It starts from D
// itself and, in each pass, adds to every interior point the residual between D and the spline's
// value there. The two end points stay equal to D. Fewer than four points are returned unchanged.
std::vector<V> Invert(const std::vector<V>& D)
{
    std::vector<V> P = D;
    const int n = static_cast<int>(D.size());
    if (n < 4)
        return P;
    // The loop ends when every residual in both coordinates is below 0.002, or after 10 n + 1
    // passes, whichever comes first.
    int passes = 0;
    while (true) {
        // K is filled for the whole pass from the previous P before any point moves, so
        // corrections within one pass do not feed each other. K[0] and K[n-1] stay zero and are
        // never read.
        std::vector<V> K(n);
        for (int k = 1; k <= n - 2; ++k)
            for (int c = 0; c < 2; ++c)
                K[k][c] = P[k - 1][c] / 6 + P[k][c] * (2.0 / 3.0) + P[k + 1][c] / 6;
        bool done = true;
        for (int k = 1; k <= n - 2; ++k)
            for (int c = 0; c < 2; ++c) {
                const double e = D[k][c] - K[k][c];
                P[k][c] += e;
                if (std::fabs(e) >= 0.002)
                    done = false;
            }
        // For points on a straight line, such as (0,0), (1,2), (2,4), the knot value (P[k-1] + 4
        // P[k] + P[k+1]) / 6 already equals P[k]. The first pass then finds no residual and
        // returns D unchanged.
        if (done || ++passes > 10 * n)
            return P;
    }
}

// Builds the 257 x 257 table of (dx, dy) for a field of width field centred on 0. It pads the n x
// n grid by three points on each side and fits a spline through the measured points of each row.
// For each table column x, it evaluates every row's spline at x and fits a spline across the rows.
// It then stores ideal minus the estimated measured point at each y inside the usable area.
// Records outside that area stay zero.
std::vector<V> ReferenceTable(std::vector<RefPair> pairs, int n, double pitch, double field)
{
    // Rows by y, then x within a row. The pairs must form a full n x n grid, because cj * n + ci
    // indexes them as row cj, column ci.
    const auto rowOrder = [](const RefPair& a, const RefPair& b) {
        return a.ideal[1] != b.ideal[1] ? a.ideal[1] < b.ideal[1] : a.ideal[0] < b.ideal[0];
    };
    std::sort(pairs.begin(), pairs.end(), rowOrder);
    std::vector<RefPair> ext;
    for (int i = -3; i < n + 3; ++i)
        for (int j = -3; j < n + 3; ++j) {
            // Points outside the grid copy the nearest edge pair, shifted by whole pitches. Ideal
            // and measured points move equally, so the padding carries the edge deviation outwards
            // unchanged. With n = 3 and a pitch of 50, i = -3 gives an ideal x of -50 - 150 =
            // -200.
            const int ci = std::min(std::max(i, 0), n - 1);
            const int cj = std::min(std::max(j, 0), n - 1);
            RefPair e = pairs[cj * n + ci];
            const double sx = (i - ci) * pitch, sy = (j - cj) * pitch;
            e.ideal[0] += sx;
            e.meas[0] += sx;
            e.ideal[1] += sy;
            e.meas[1] += sy;
            ext.push_back(e);
        }
    // The padding loop runs column by column, so a second sort makes ext[j * side + i] row j,
    // column i.
    std::sort(ext.begin(), ext.end(), rowOrder);
    const int side = n + 6;
    // The usable area ends one pitch inside the outermost padded point, and the y bounds use the
    // same x values. For n = 3 and a pitch of 50 that is -200 + 50 = -150, so the bounds are ±150.
    // For n = 65 and a pitch of 1.5625 it is -54.6875 + 1.5625 = -53.125.
    const double lo = ext.front().ideal[0] + pitch, hi = ext.back().ideal[0] - pitch;
    std::vector<std::vector<V>> control(side);
    std::vector<double> rowY(side);
    for (int j = 0; j < side; ++j) {
        std::vector<V> D;
        for (int i = 0; i < side; ++i)
            D.push_back(ext[j * side + i].meas);
        // The row's control points make its spline pass through the measured points at the ideal
        // knots. The spline therefore maps an ideal x to a measured position.
        control[j] = Invert(D);
        rowY[j] = ext[j * side].ideal[1];
    }
    std::vector<V> table(257 * 257, V{0, 0});
    for (int r = 0; r < 257; ++r) {
        // Table column r runs from -field/2 at r = 0 to +field/2 at r = 256, in steps of
        // field/256.
        const double x = r * (field / 256) - field / 2;
        std::vector<V> Q;
        // In each row, the segment taken is the first i with x below the next knot, and t is the
        // distance from knot i in pitches. A row whose knots all lie at or below x gives no point,
        // so Q can be shorter than side.
        for (int j = 0; j < side; ++j)
            for (int i = 1; i <= side - 3; ++i)
                if (x < ext[j * side + i + 1].ideal[0]) {
                    Q.push_back(Spline(control[j], i, (x - ext[j * side + i].ideal[0]) / pitch));
                    break;
                }
        const std::vector<V> C = Invert(Q);
        for (int c = 0; c < 257; ++c) {
            const double y = c * (field / 256) - field / 2;
            if (!(lo < x && x < hi && lo < y && y < hi))
                continue;
            // Capping i at C.size() - 3 keeps Spline's read of C[i+2] inside C when some rows gave
            // no point.
            for (int i = 1; i <= side - 3 && i <= static_cast<int>(C.size()) - 3; ++i)
                if (y < rowY[i + 1]) {
                    const V est = Spline(C, i, (y - rowY[i]) / pitch);
                    // Records run y-major: record c * 257 + r holds table row c (y) and column r
                    // (x). With a constant deviation of (+0.1, -0.2) every estimate is (x + 0.1, y
                    // - 0.2), so the record is (-0.1, 0.2).
                    table[c * 257 + r] = V{x - est[0], y - est[1]};
                    break;
                }
        }
    }
    return table;
}

// Uneven deviations: a barrel-like term, a shear and a wobble.
QPointF Uneven(QPointF p)
{
    const double r2 = p.x() * p.x() + p.y() * p.y();
    return QPointF(p.x() * (1 + 2e-5 * r2) + 0.003 * p.y() + 0.02 * std::sin(p.x() / 7),
                   p.y() * (1 - 1e-5 * r2) - 0.01 * std::cos(p.y() / 5) + 0.05);
}

class ComputationTest : public CalibrationFixture
{
};

}

// The ideal grid runs x outermost and y within each column, so the second point is (-50, 0). A
// count of 0 gives no points.
TEST_F(ComputationTest, IdealGridRunsColumnByColumnFromTheCorner)
{
    const QVector<QPointF> grid = Store()->Calculate(QPointF(-50, -50), 3);
    EXPECT_EQ(grid, (QVector<QPointF>{{-50, -50}, {-50, 0}, {-50, 50}, {0, -50}, {0, 0}, {0, 50}, {50, -50},
                                      {50, 0}, {50, 50}}));
    EXPECT_TRUE(Store()->Calculate(QPointF(-50, -50), 0).isEmpty());
}

// For four control points there are two knots, equal to the one segment evaluated at t = 0 and at
// t = 1. Three points give no knots, and a two-point segment evaluates to the origin. A straight
// line is its own inverse, as it is for the reference Invert.
TEST_F(ComputationTest, SplinePrimitives)
{
    ManualHighCarlibrationData* s = Store();
    const QVector<QPointF> control{{0, 0}, {1, 3}, {4, 1}, {6, 6}};
    const QVector<QPointF> knots = s->GetData_2DSplinesInit(control);
    ASSERT_EQ(knots.size(), 2);
    EXPECT_EQ(s->_2DGetData_SplinesXEx(control, 1, 0), knots[0]);
    const QPointF end = s->_2DGetData_SplinesXEx(control, 1, 1);
    EXPECT_NEAR(end.x(), knots[1].x(), 1e-12);
    EXPECT_NEAR(end.y(), knots[1].y(), 1e-12);
    EXPECT_TRUE(s->GetData_2DSplinesInit(control.mid(0, 3)).isEmpty());
    EXPECT_EQ(s->_2DGetData_SplinesXEx(control.mid(0, 2), 1, 0.5), QPointF(0, 0));

    const QVector<QPointF> line{{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}};
    EXPECT_EQ(s->InvertPolygon(line), line);
}

// The extended grid has n + 6 points per side. Grid 0 (3 x 3, pitch 50) gives 9 per side and a
// border of ±150. Grid 5 (65 x 65, pitch 100/64 = 1.5625) gives 71 per side and a border of
// -54.6875 + 1.5625 = -53.125.
TEST_F(ComputationTest, ExtendedGridAndItsUsableArea)
{
    struct Row {
        int gridIndex;
        int side;
        double border;
    };
    for (const Row row : {Row{0, 9, 150}, Row{5, 71, 53.125}}) {
        SCOPED_TRACE(row.gridIndex);
        ManualHighCarlibrationData* s = Store();
        SetPoints(s, row.gridIndex, 100, [](QPointF p) { return p; });
        ASSERT_EQ(s->SetCaloPBoxParaFile_Laser(row.gridIndex), ManualHighCarlibrationData::CorrectionDone);
        EXPECT_EQ(s->m_ColCount, row.side);
        EXPECT_EQ(s->m_RowCount, row.side);
        EXPECT_EQ(s->m_CalcList.size(), row.side * row.side);
        EXPECT_DOUBLE_EQ(s->m_Border[0], row.border);
        EXPECT_DOUBLE_EQ(s->m_Border[1], -row.border);
        EXPECT_DOUBLE_EQ(s->m_Border[2], row.border);
        EXPECT_DOUBLE_EQ(s->m_Border[3], -row.border);
    }
    // The first extended ideal point of grid 5 lies three pitches outside the grid: -50 - 3 x
    // 1.5625.
    EXPECT_DOUBLE_EQ(Store()->m_CalcList.first().m_IdealPoint.x(), -54.6875);
}

TEST_F(ComputationTest, ConstantDeviationGivesItsNegativeInsideTheUsableArea)
{
    ManualHighCarlibrationData* s = Store();
    SetPoints(s, 0, 100, [](QPointF p) { return p + QPointF(0.1, -0.2); });
    ASSERT_EQ(s->SetCaloPBoxParaFile_Laser(0), ManualHighCarlibrationData::CorrectionDone);
    // 257 x 257 = 66049 records of 16 bytes each make 1056784 bytes. With grid 0, the usable
    // border of ±150 lies beyond the default field's half width, so every record holds the
    // negative deviation.
    const QVector<CaliOffset> file = TableFile();
    ASSERT_EQ(file.size(), 257 * 257);
    EXPECT_EQ(ReadFile("ini/HighPrecisionCali.cl").size(), 1056784);
    for (const CaliOffset& r : file) {
        ASSERT_NEAR(r.dx, -0.1, 1e-9);
        ASSERT_NEAR(r.dy, 0.2, 1e-9);
    }

    // A finer grid covers less than a wide field: the rest stays uncorrected.
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[Calibration]\nTQU1000_NO0_CaliKx=3834733\nTQU1000_NO0_CaliKy=3834733\n"));
    // The wider field from the scale keys reaches past ±53.125, the usable area of grid 5, so its
    // outer records stay zero.
    SetPoints(s, 5, 100, [](QPointF p) { return p + QPointF(0.1, -0.2); });
    ASSERT_EQ(s->SetCaloPBoxParaFile_Laser(5), ManualHighCarlibrationData::CorrectionDone);
    // kWideField/256 is about 0.547, so about 2 x 53.125 / 0.547, roughly 194, columns and rows
    // lie inside: about 37700 records, above the 30000 checked.
    const double step = kWideField / 256;
    int inside = 0;
    int outside = 0;
    for (int c = 0; c < 257; ++c)
        for (int r = 0; r < 257; ++r) {
            const double x = r * step - kWideField / 2, y = c * step - kWideField / 2;
            // The same y-major layout as the table file.
            const CaliOffset& rec = s->m_Table[c * 257 + r];
            if (std::fabs(x) < 53.125 && std::fabs(y) < 53.125) {
                ++inside;
                ASSERT_NEAR(rec.dx, -0.1, 1e-6);
                ASSERT_NEAR(rec.dy, 0.2, 1e-6);
            } else {
                ++outside;
                ASSERT_EQ(rec.dx, 0.0);
                ASSERT_EQ(rec.dy, 0.0);
            }
        }
    EXPECT_GT(inside, 30000);
    EXPECT_GT(outside, 0);
}

// Grids 0 and 1 with uneven deviations: each record must match the independent transcription
// within 1e-9. More than 60000 nonzero dx values out of 66049 show that the usable area covers
// most of the field.
TEST_F(ComputationTest, TableAgreesWithAnIndependentTranscription)
{
    for (const int gridIndex : {0, 1}) {
        SCOPED_TRACE(gridIndex);
        ManualHighCarlibrationData* s = Store();
        SetPoints(s, gridIndex, 100, Uneven);
        std::vector<RefPair> pairs;
        for (const BoxManualData& p : s->m_PointList)
            pairs.push_back({{p.m_IdealPoint.x(), p.m_IdealPoint.y()}, {p.m_MeasuredPoint.x(), p.m_MeasuredPoint.y()}});
        const int n = s->m_GridSizes[gridIndex];
        // The reference is computed from the list before the run, so the run cannot change its
        // input.
        const std::vector<V> expected = ReferenceTable(pairs, n, 100.0 / (n - 1), kDefaultField);

        ASSERT_EQ(s->SetCaloPBoxParaFile_Laser(gridIndex), ManualHighCarlibrationData::CorrectionDone);

        const QVector<CaliOffset> file = TableFile();
        ASSERT_EQ(file.size(), 66049);
        int nonZero = 0;
        for (int k = 0; k < 66049; ++k) {
            ASSERT_NEAR(file[k].dx, expected[k][0], 1e-9) << k;
            ASSERT_NEAR(file[k].dy, expected[k][1], 1e-9) << k;
            nonZero += file[k].dx != 0;
        }
        EXPECT_GT(nonZero, 60000);
    }
}

// Refining a 3 x 3 list gives a 5 x 5 list on the ideal grid. The deviation is linear, so the new
// measured points follow it exactly.
TEST_F(ComputationTest, RefinementInterpolatesTheNewPoints)
{
    ManualHighCarlibrationData* s = Store();
    SetPoints(s, 0, 100, [](QPointF p) { return p * 1.01 + QPointF(0.5, 0); });
    QVector<BoxManualData> pairs = s->m_PointList;
    s->Calculate(pairs);
    ASSERT_EQ(pairs.size(), 25);
    const QVector<QPointF> ideal = s->Calculate(QPointF(-50, -50), 5);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(pairs[i].m_IdealPoint, ideal[i]) << i;
        EXPECT_NEAR(pairs[i].m_MeasuredPoint.x(), ideal[i].x() * 1.01 + 0.5, 1e-12) << i;
    }
    // Between (-50, -50) and (0, -50): the mean of their measured points.
    EXPECT_EQ(pairs[5].m_IdealPoint, QPointF(-25, -50));
    // With five points per column, index 5 is (-25, -50). Index 3 of the 3 x 3 list is (0, -50).
    EXPECT_EQ(pairs[5].m_MeasuredPoint, (s->m_PointList[0].m_MeasuredPoint + s->m_PointList[3].m_MeasuredPoint) / 2);
}

TEST_F(ComputationTest, RefusedRunsChangeNothing)
{
    ManualHighCarlibrationData* s = Store();
    SetPoints(s, 0, 100, [](QPointF p) { return p + QPointF(0.1, 0); });
    const QByteArray points = ReadFile("ini/ManualCarlib/ManualCarlib3.txt");
    const QVector<BoxManualData> list = s->m_PointList;
    const QVector<QPointF> entered(9, QPointF(1, 1));

    // Nine points do not fit grid 1, and eight points do not fit grid 0.
    EXPECT_EQ(s->CalculateFormData(entered, 1), ManualHighCarlibrationData::CorrectionGridMismatch);
    EXPECT_EQ(s->CalculateFormData(entered.mid(0, 8), 0), ManualHighCarlibrationData::CorrectionGridMismatch);
    // A Ky scale of zero, a negative one or a non-number is refused, and the key's name is kept
    // for the message.
    for (const char* value : {"0", "-5", "abc"}) {
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", QByteArray("[Calibration]\nTQU1000_NO0_CaliKy=") + value + "\n"));
        EXPECT_EQ(s->CalculateFormData(entered, 0), ManualHighCarlibrationData::CorrectionBadScale) << value;
        EXPECT_EQ(s->m_BadScaleKey, QStringLiteral("TQU1000_NO0_CaliKy"));
    }
    QFile::remove(dir.filePath("ini/REDuroRiza.cfg"));
    // A folder where the table belongs: the point file is put back as well,
    // and the log says so with the table's failure.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ini/HighPrecisionCali.cl")));
    SystemParam::Init();
    EXPECT_EQ(s->CalculateFormData(entered, 0), ManualHighCarlibrationData::CorrectionWriteFailed);
    const QStringList errors = ErrorLogLines().filter("HighPrecisionCali.cl cannot be written");
    ASSERT_EQ(errors.size(), 1) << ErrorLog().toStdString();
    EXPECT_TRUE(errors[0].contains("ManualCarlib3.txt was put back")) << errors[0].toStdString();

    // After the failure, the point file is back byte for byte, the measured points are unchanged
    // and the table in memory is all zero.
    EXPECT_EQ(ReadFile("ini/ManualCarlib/ManualCarlib3.txt"), points);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(s->m_PointList[i].m_MeasuredPoint, list[i].m_MeasuredPoint);
    EXPECT_TRUE(std::all_of(s->m_Table.begin(), s->m_Table.end(), [](const CaliOffset& r) { return r.dx == 0 && r.dy == 0; }));

    // Once the table can be written, the run equals a first run.
    ASSERT_TRUE(QDir(dir.filePath("ini/HighPrecisionCali.cl")).removeRecursively());
    QVector<QPointF> ideal;
    for (const BoxManualData& p : list)
        ideal << p.m_IdealPoint;
    // Entering the ideal points themselves leaves the measured points as they were, and the run
    // completes.
    ASSERT_EQ(s->CalculateFormData(ideal, 0), ManualHighCarlibrationData::CorrectionDone);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(s->m_PointList[i].m_MeasuredPoint, list[i].m_MeasuredPoint) << "ideal points entered: unchanged";
    // Record 33024 = 128 x 257 + 128 is the field's centre, x = 0, y = 0.
    EXPECT_NEAR(s->m_Table[33024].dx, -0.1, 1e-9);
    // The first measured point is (-50, -50) shifted by (+0.1, 0).
    EXPECT_EQ(PointFileLines("ManualCarlib3.txt").first(), QStringLiteral("-49.9,-50"));
}

// A nan or an infinity spreads through the splines to every record of the
// table. A point file that holds one (damaged or edited by hand) gives no
// point for that line, so it no longer fits its grid and the list starts
// from the ideal grid; a list or an entry that holds one writes no table.
TEST_F(ComputationTest, PointsThatAreNoFiniteNumbersWriteNoTable)
{
    // The damaged line is the fifth point, the centre of the 3 x 3 grid. After a reset the store
    // reads the file, falls back to the ideal grid and then writes a table of finite numbers.
    for (const char* line : {"nan,0", "0,inf", "-inf,-nan"}) {
        SCOPED_TRACE(line);
        QByteArray file;
        const QVector<QPointF> ideal = Store()->Calculate(QPointF(-50, -50), 3);
        for (int i = 0; i < ideal.size(); ++i)
            file += i == 4 ? QByteArray(line) + '\n'
                           : QByteArray::number(ideal[i].x() + 0.1) + ',' + QByteArray::number(ideal[i].y()) + '\n';
        ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib3.txt", file));
        ManualHighCarlibrationData::ResetInstance();
        ManualHighCarlibrationData* s = Store();
        ASSERT_EQ(s->m_PointList.size(), 9);
        for (const BoxManualData& pair : s->m_PointList)
            ASSERT_EQ(pair.m_MeasuredPoint, pair.m_IdealPoint) << "the damaged file is set aside";
        ASSERT_EQ(s->CalculateFormData(ideal, 0), ManualHighCarlibrationData::CorrectionDone);
        const QVector<CaliOffset> table = TableFile();
        ASSERT_EQ(table.size(), int(ManualHighCarlibrationData::TableRecords));
        EXPECT_TRUE(std::all_of(table.begin(), table.end(),
                                [](const CaliOffset& r) { return std::isfinite(r.dx) && std::isfinite(r.dy); }));
    }

    ManualHighCarlibrationData* s = Store();
    QFile::remove(dir.filePath("ini/HighPrecisionCali.cl"));
    QVector<QPointF> ideal;
    for (const BoxManualData& pair : s->m_PointList)
        ideal << pair.m_IdealPoint;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QVector<QPointF> entered = ideal;
    // An infinity in an entered point is refused like a list of the wrong size.
    entered[2] = QPointF(1, inf);
    EXPECT_EQ(s->CalculateFormData(entered, 0), ManualHighCarlibrationData::CorrectionGridMismatch);
    const QVector<BoxManualData> list = s->m_PointList;
    // A nan in the list refuses both the run from the list and the run from the form. No table
    // file is written, and the table in memory stays finite.
    s->m_PointList[4].m_MeasuredPoint = QPointF(nan, 0);
    EXPECT_EQ(s->SetCaloPBoxParaFile_Laser(0), ManualHighCarlibrationData::CorrectionGridMismatch);
    EXPECT_EQ(s->CalculateFormData(ideal, 0), ManualHighCarlibrationData::CorrectionGridMismatch);
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/HighPrecisionCali.cl")));
    EXPECT_TRUE(std::all_of(s->m_Table.begin(), s->m_Table.end(),
                            [](const CaliOffset& r) { return std::isfinite(r.dx) && std::isfinite(r.dy); }));
    // The list is put back so the fixture's teardown sees the list it had.
    s->m_PointList = list;
}

// The whole grid shifted by (1, 2) is reported as the centre offset with no deviation, and the
// points shown are the ideal grid.
TEST_F(ComputationTest, ImportPairsPointsWithTheGridAndReportsIt)
{
    ManualHighCarlibrationData* s = Store();
    SetPoints(s, 0, 100, [](QPointF p) { return p; });
    QVector<QPointF> moved;
    for (const BoxManualData& p : s->m_PointList)
        moved << p.m_IdealPoint + QPointF(1, 2);
    ImportReport report;
    QVector<QPointF> shown = s->CalculateImportData(moved, {}, 0, 0, report);
    EXPECT_EQ(report.centerOffset, QStringLiteral("(1.0000,2.0000)"));
    EXPECT_EQ(report.maxDeviation, QStringLiteral("(0.0000,0.0000)"));
    EXPECT_EQ(report.outRows, QStringLiteral("0"));
    EXPECT_EQ(report.result, QString::fromUtf8("成功"));
    EXPECT_EQ(report.rowColumn, QString::fromUtf8("3行3列"));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(shown[i], s->m_PointList[i].m_IdealPoint);

    // Reverse order is sorted back, and every moved pair counts.
    std::reverse(moved.begin(), moved.end());
    // Reversed and with one point moved 30 in x, the import still pairs points. The error rows
    // passed in (3, 7) and the no-data count (1) appear in the report.
    moved[0] += QPointF(30, 0);
    shown = s->CalculateImportData(moved, {3, 7}, 2, 1, report);
    EXPECT_EQ(report.errSortRows, QStringLiteral("8"));
    EXPECT_EQ(report.unknownErr, QString::fromUtf8("2(第3,7行)"));
    EXPECT_EQ(report.noDataRows, QStringLiteral("1"));
    EXPECT_EQ(report.lackData, QString::fromUtf8("是"));
    EXPECT_EQ(report.outRows, QString::fromUtf8("1(第8行)"));

    // Too few points: nothing is paired.
    shown = s->CalculateImportData(moved.mid(0, 8), {}, 0, 0, report);
    EXPECT_EQ(report.result, QString::fromUtf8("失败"));
    EXPECT_EQ(report.unknownErr, QStringLiteral("0"));
    EXPECT_EQ(report.maxDeviation, QStringLiteral("(0.0000,0.0000)"));
    EXPECT_EQ(report.centerOffset, QStringLiteral("(0.0000,0.0000)"));
    EXPECT_EQ(shown.size(), 9);
    EXPECT_EQ(s->m_PointList[0].m_MeasuredPoint, QPointF(-50, -50)) << "the store is not changed";
}
