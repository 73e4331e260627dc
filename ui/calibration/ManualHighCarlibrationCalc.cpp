// The correction computation of high-precision calibration: the measured
// grid becomes a bicubic uniform B-spline model of where an uncorrected mark
// lands, sampled at the 257 x 257 nodes of the field.
#include "ManualHighCarlibrationData.h"

#include "FileCheckpoint.h"
#include "MarkLog.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "WholeFile.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace {

// A missing field scale is the card library's own default (a 100 mm field):
// the table must span the field the card then uses, or its nodes land off
// the points they correct.
const double kDefaultScale = 5368627.0;
// Written for a point outside the border or without a spline segment; both coordinates lie below
// kNoEstimate, so ComputeTable gives that node a default record.
const double kSentinel = -100000001.0;
// ComputeTable treats a modeled point as having no estimate only when both of its coordinates are
// below this threshold.
const double kNoEstimate = -10000000.0;
// Two ideal coordinates closer than this count as one row or one column in InsertMidpoints.
const double kSameLine = 0.0001;

// Orders pairs by ideal Y, then by ideal X: rows of equal Y sit together, with X rising inside
// each row. The row-major index j * n + i used on m_CalcList depends on this order.
bool RowOrder(const BoxManualData& a, const BoxManualData& b)
{
    if (a.m_IdealPoint.y() != b.m_IdealPoint.y())
        return a.m_IdealPoint.y() < b.m_IdealPoint.y();
    return a.m_IdealPoint.x() < b.m_IdealPoint.x();
}

// Orders pairs by ideal X, then by ideal Y, so that each column is contiguous with Y rising.
bool ColumnOrder(const BoxManualData& a, const BoxManualData& b)
{
    if (a.m_IdealPoint.x() != b.m_IdealPoint.x())
        return a.m_IdealPoint.x() < b.m_IdealPoint.x();
    return a.m_IdealPoint.y() < b.m_IdealPoint.y();
}

// Inserts the midpoint pair between neighbours of one line: a row (equal
// ideal Y) or, with alongColumns, a column (equal ideal X).
void InsertMidpoints(QVector<BoxManualData>& pairs, bool alongColumns)
{
    // The coordinate that two neighbours must share to be on one line: Y for rows, X for columns.
    const auto lineOf = [alongColumns](const QPointF& p) { return alongColumns ? p.x() : p.y(); };
    int i = 0;
    // size() is read again on each pass because inserts grow the list; an empty list never enters
    // the loop. Example: a row at X 0, 10, 20 gets 5 after 0 and then 15 after 10, giving 0, 5,
    // 10, 15, 20.
    while (i < pairs.size() - 1) {
        // These are copies, not references, because the insert below can reallocate the vector.
        const BoxManualData a = pairs[i];
        const BoxManualData b = pairs[i + 1];
        if (std::fabs(lineOf(a.m_IdealPoint) - lineOf(b.m_IdealPoint)) < kSameLine) {
            const QPointF mid = (a.m_IdealPoint + b.m_IdealPoint) / 2;
            const QPointF ideal = alongColumns ? QPointF(a.m_IdealPoint.x(), mid.y())
                                               : QPointF(mid.x(), a.m_IdealPoint.y());
            // The measured midpoint is the mean of the two measured points, just as the ideal
            // midpoint is the mean of the two ideal points.
            pairs.insert(i + 1, BoxManualData(ideal, (a.m_MeasuredPoint + b.m_MeasuredPoint) / 2));
            // Skips over the inserted midpoint so that b is next paired with the point that
            // follows it.
            i += 2;
        } else {
            ++i;
        }
    }
}

// Four decimals, used for the report's offset and deviation pairs.
QString Fixed4(double v)
{
    return QString::number(v, 'f', 4);
}

// Gives "0" when there are no positions. Otherwise it gives the count followed by the comma-joined
// positions inside the bracketed text; for example {2, 7} gives 2 and then 2,7 in brackets.
QString PositionsText(const QVector<int>& positions)
{
    if (positions.isEmpty())
        return QStringLiteral("0");
    QStringList numbers;
    for (int p : positions)
        numbers << QString::number(p);
    return QString::number(positions.size()) + QString::fromUtf8("(第") + numbers.join(QLatin1Char(','))
        + QString::fromUtf8("行)");
}

}

// Builds an n x n grid from corner to its mirror point -corner, with X varying in the outer loop.
// Example: corner (10, 10) and n = 3 give X values 10, 0, -10, each paired with Y values 10, 0,
// -10. n below 1 gives an empty grid.
QVector<QPointF> ManualHighCarlibrationData::Calculate(QPointF corner, int n) const
{
    QVector<QPointF> grid;
    if (n < 1)
        return grid;
    const double sx = corner.x();
    const double sy = corner.y();
    // With n = 1 the divisor becomes 1 instead of 0, and the only point is the corner itself.
    const double span = n > 1 ? n - 1 : 1;
    grid.reserve(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            grid << QPointF(sx - 2 * i * sx / span, sy - 2 * j * sy / span);
    return grid;
}

// Refines the grid by inserting midpoints along rows and then along columns. The midpoint columns
// get midpoints of their own, so a 3 x 3 grid becomes 15 points and then 25 (5 x 5). The list ends
// in column order.
void ManualHighCarlibrationData::Calculate(QVector<BoxManualData>& pairs) const
{
    std::stable_sort(pairs.begin(), pairs.end(), RowOrder);
    InsertMidpoints(pairs, false);
    std::stable_sort(pairs.begin(), pairs.end(), ColumnOrder);
    InsertMidpoints(pairs, true);
}

void ManualHighCarlibrationData::InitListData_Sort()
{
    std::stable_sort(m_CalcList.begin(), m_CalcList.end(), RowOrder);
}

void ManualHighCarlibrationData::InitListData_SortX()
{
    std::stable_sort(m_CalcList.begin(), m_CalcList.end(), ColumnOrder);
}

// Pads the row-major grid of m_ColCount x m_RowCount with m_ExtendCount rings. Each added point
// copies the nearest edge pair and shifts its ideal and measured points alike by whole pitches, so
// it keeps that edge pair's deviation. Fewer than 4 pairs leave the list unchanged.
void ManualHighCarlibrationData::InitListData_AddData()
{
    if (m_CalcList.size() < 4)
        return;
    const int n = m_ColCount;
    const int m = m_RowCount;
    const double k = m_ExtendCount;
    const int from = static_cast<int>(-k);
    QVector<BoxManualData> extended;
    // X is the outer loop here, so the padded list is column-major. ComputeTable sorts it back
    // into row order afterwards.
    for (int i = from; i < n + k; ++i) {
        for (int j = from; j < m + k; ++j) {
            // Example with k = 2: i = -2 clamps to ci = 0, which gives a shift of -2 * m_IntervalX
            // from the first column.
            const int ci = std::clamp(i, 0, n - 1);
            const int cj = std::clamp(j, 0, m - 1);
            const BoxManualData& base = m_CalcList[cj * n + ci];
            const QPointF shift((i - ci) * m_IntervalX, (j - cj) * m_IntervalY);
            extended << BoxManualData(base.m_IdealPoint + shift, base.m_MeasuredPoint + shift);
        }
    }
    m_CalcList = extended;
    m_ColCount = static_cast<int>(n + 2 * k);
    m_RowCount = static_cast<int>(m + 2 * k);
    // The bounding box of the padded ideal points.
    double maxX = -10000000.0, minX = 10000000.0, maxY = -10000000.0, minY = 10000000.0;
    for (const BoxManualData& pair : m_CalcList) {
        maxX = std::max(maxX, pair.m_IdealPoint.x());
        minX = std::min(minX, pair.m_IdealPoint.x());
        maxY = std::max(maxY, pair.m_IdealPoint.y());
        minY = std::min(minY, pair.m_IdealPoint.y());
    }
    // The borders lie one pitch inside the padded edges, in the order max X, min X, max Y, min Y.
    // A spline segment needs neighbours on both sides, and GetTrueCaDePoint sends any point
    // outside these borders to the sentinel.
    m_Border[0] = maxX - m_IntervalX;
    m_Border[1] = minX + m_IntervalX;
    m_Border[2] = maxY - m_IntervalY;
    m_Border[3] = minY + m_IntervalY;
}

// Uniform cubic B-spline over segment i: it blends P[i-1] to P[i+2] with weights that sum to 1, so
// i must be from 1 to size-3. At t = 0 the weights are 1/6, 2/3, 1/6, 0; at t = 1 they are 0, 1/6,
// 2/3, 1/6.
QPointF ManualHighCarlibrationData::_2DGetData_SplinesXEx(const QVector<QPointF>& P, int i, double t) const
{
    // A polygon of two points or fewer gives the origin.
    if (P.size() <= 2)
        return QPointF(0, 0);
    const double u = 1 - t;
    const double b0 = u * u * u / 6;
    const double b1 = (3 * t * t * t - 6 * t * t + 4) / 6;
    const double b2 = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6;
    const double b3 = t * t * t / 6;
    return b0 * P[i - 1] + b1 * P[i] + b2 * P[i + 1] + b3 * P[i + 2];
}

// The same basis, applied along a column.
QPointF ManualHighCarlibrationData::_2DGetData_SplinesYEx(const QVector<QPointF>& P, int i, double t) const
{
    return _2DGetData_SplinesXEx(P, i, t);
}

void ManualHighCarlibrationData::GetData_2DSplinesX(const QVector<QPointF>& P, int i, double t, QPointF& out) const
{
    out = _2DGetData_SplinesXEx(P, i, t);
}

void ManualHighCarlibrationData::GetData_2DSplinesY(const QVector<QPointF>& P, int i, double t, QPointF& out) const
{
    out = _2DGetData_SplinesYEx(P, i, t);
}

// The spline value at the start of each inner segment, which is the t = 0 weights applied around
// P[k]. knots[k-1] belongs to P[k], giving n-2 knots; fewer than 4 points give none.
QVector<QPointF> ManualHighCarlibrationData::GetData_2DSplinesInit(const QVector<QPointF>& P) const
{
    QVector<QPointF> knots;
    const int n = P.size();
    if (n < 4)
        return knots;
    knots.reserve(n - 2);
    for (int k = 1; k <= n - 2; ++k)
        knots << P[k - 1] / 6 + P[k] * (2.0 / 3.0) + P[k + 1] / 6;
    return knots;
}

// Control points whose knot points reproduce the data at its inner points.
QVector<QPointF> ManualHighCarlibrationData::InvertPolygon(const QVector<QPointF>& D) const
{
    // Starts from the data itself as the control polygon; the two end points are never moved.
    QVector<QPointF> P = D;
    const int n = D.size();
    if (n < 4)
        return P;
    // Each pass moves every inner control point by its remaining residual. The loop stops when
    // every residual is below m_Tolerance on both axes, or after 10 * n passes, in which case it
    // returns the polygon as it stands.
    for (int passes = 0;; ++passes) {
        const QVector<QPointF> K = GetData_2DSplinesInit(P);
        bool converged = true;
        for (int k = 1; k <= n - 2; ++k) {
            const QPointF e = D[k] - K[k - 1];
            P[k] += e;
            if (std::fabs(e.x()) >= m_Tolerance || std::fabs(e.y()) >= m_Tolerance)
                converged = false;
        }
        if (converged || passes + 1 > 10 * n)
            break;
    }
    return P;
}

// Replaces each row's measured points with the row's control points, so that the row spline passes
// through the measured points at the row's inner nodes. The list must be row-major with m_ColCount
// columns.
void ManualHighCarlibrationData::InitListDataEx()
{
    const int n = m_ColCount;
    QVector<QPointF> row(n);
    for (int j = 0; j < m_RowCount; ++j) {
        for (int i = 0; i < n; ++i)
            row[i] = m_CalcList[j * n + i].m_MeasuredPoint;
        const QVector<QPointF> control = InvertPolygon(row);
        for (int i = 0; i < n; ++i)
            m_CalcList[j * n + i].m_MeasuredPoint = control[i];
    }
}

// Every point in column shares the X of column[0]. Each row spline is evaluated at that X to give
// one point per row. That sequence is inverted into a column polygon C, and each point is then
// replaced by the column spline at its Y, or by the sentinel.
bool ManualHighCarlibrationData::GetTrueCaDePoint(QVector<QPointF>& column)
{
    if (column.size() < 2 || m_CalcList.size() < 2)
        return false;
    const double X = column[0].x();
    const int n = m_ColCount;
    QVector<QPointF> Q;
    QVector<QPointF> control(n);
    QVector<double> rowY(m_RowCount);
    for (int j = 0; j < m_RowCount; ++j) {
        const BoxManualData* row = m_CalcList.constData() + j * n;
        rowY[j] = row[0].m_IdealPoint.y();
        int segment = -1;
        // Finds the first i from 1 to n-3 with X below the ideal X of node i+1. A row where X lies
        // beyond that range adds no point to Q.
        for (int i = 1; i <= n - 3; ++i) {
            if (X < row[i + 1].m_IdealPoint.x()) {
                segment = i;
                break;
            }
        }
        if (segment < 0)
            continue;
        for (int i = 0; i < n; ++i)
            control[i] = row[i].m_MeasuredPoint;
        // The fraction of a pitch into the segment; for example, X one quarter pitch past node i
        // gives t = 0.25.
        const double t = (X - row[segment].m_IdealPoint.x()) / m_IntervalX;
        Q << _2DGetData_SplinesXEx(control, segment, t);
    }
    const QVector<QPointF> C = InvertPolygon(Q);
    for (QPointF& p : column) {
        const bool inside = m_Border[1] < p.x() && p.x() < m_Border[0] && m_Border[3] < p.y() && p.y() < m_Border[2];
        // With three rows or fewer there is no inner segment to evaluate.
        if (!inside || m_RowCount <= 3) {
            p = QPointF(kSentinel, kSentinel);
            continue;
        }
        int segment = -1;
        // The search is bounded by both the row count and the size of C, so the spline never reads
        // past C.
        for (int i = 1; i <= m_RowCount - 3 && i <= C.size() - 3; ++i) {
            if (p.y() < rowY[i + 1]) {
                segment = i;
                break;
            }
        }
        if (segment < 0) {
            p = QPointF(kSentinel, kSentinel);
            continue;
        }
        const double t = (p.y() - rowY[segment]) / m_IntervalY;
        p = _2DGetData_SplinesYEx(C, segment, t);
    }
    return true;
}

// A key that is absent keeps kDefaultScale. A key that is present but not a number, not finite or
// not positive stops the read and is stored in m_BadScaleKey; kx may already be set when ky fails.
bool ManualHighCarlibrationData::ReadFieldScale(double& kx, double& ky)
{
    ProfIniFile ini(CardSettingsPath());
    const QString group = QStringLiteral("Calibration");
    const QString keys[2] = {QStringLiteral("TQU1000_NO0_CaliKx"), QStringLiteral("TQU1000_NO0_CaliKy")};
    double* values[2] = {&kx, &ky};
    for (int k = 0; k < 2; ++k) {
        *values[k] = kDefaultScale;
        if (!ini.Contains(group, keys[k]))
            continue;
        bool ok = false;
        const double v = ini.Read(group, keys[k], QString()).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v) || v <= 0) {
            m_BadScaleKey = keys[k];
            return false;
        }
        *values[k] = v;
    }
    return true;
}

// Works through a fixed sequence: sort into rows, pad, sort into rows again (padding leaves column
// order), and turn each row into control points. It then samples the model on an N x N field. Side
// example: range 100 with pitch 25 gives int(100 / 50) * 2 + 1 = 5.
void ManualHighCarlibrationData::ComputeTable(const QVector<BoxManualData>& pairs, int gridIndex, double kx,
                                              double ky, std::vector<CaliOffset>& table)
{
    const double pitch = GetInterval(gridIndex);
    m_IntervalX = m_IntervalY = pitch;
    const int n = static_cast<int>(m_RealArange / (2 * pitch)) * 2 + 1;
    m_ColCount = m_RowCount = n;
    m_CalcList = pairs;
    InitListData_Sort();
    InitListData_AddData();
    InitListData_Sort();
    InitListDataEx();

    // The field span shrinks as the scale grows; the table spans this span centred on zero.
    const double SX = 65535 / kx * 8192;
    const double SY = 65535 / ky * 8192;
    const int N = m_TableSize;
    const double stepX = SX / (N - 1);
    const double stepY = SY / (N - 1);
    qDebug("high-precision table: %d pairs, CaliKx %.6f CaliKy %.6f, field %.6f x %.6f, pitch %.6f",
           m_CalcList.size(), kx, ky, SX, SY, pitch);
    table.assign(static_cast<size_t>(N) * N, CaliOffset());
    QVector<QPointF> column(N);
    for (int r = 0; r < N; ++r) {
        // x runs from -SX/2 to +SX/2; with N = 257 the step is SX/256, and r = 128 gives x = 0.
        const double x = r * stepX - SX / 2;
        for (int c = 0; c < N; ++c)
            column[c] = QPointF(x, c * stepY - SY / 2);
        GetTrueCaDePoint(column);
        for (int c = 0; c < N; ++c) {
            const double y = c * stepY - SY / 2;
            // Index c * N + r: within the table, X varies fastest and each run of N records shares
            // one Y.
            CaliOffset& record = table[static_cast<size_t>(c) * N + r];
            // The record holds the ideal node minus the modeled landing; a sentinel point gets a
            // default record instead.
            if (column[c].x() < kNoEstimate && column[c].y() < kNoEstimate)
                record = CaliOffset();
            else
                record = CaliOffset{x - column[c].x(), y - column[c].y()};
        }
    }
}

// gridIndex must equal the stored m_Point and be a valid index. m_PointList, and entered if given,
// must hold exactly n * n points, and every coordinate must be finite.
bool ManualHighCarlibrationData::ListsFitGrid(int gridIndex, const QVector<QPointF>* entered) const
{
    if (gridIndex != m_Point || gridIndex < 0 || gridIndex >= m_GridSizes.size())
        return false;
    const int n = m_GridSizes[gridIndex];
    if (m_PointList.size() != n * n || (entered && entered->size() != n * n))
        return false;
    // One nan or infinity spreads through the splines to every record.
    const auto finite = [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    for (const BoxManualData& pair : m_PointList) {
        if (!finite(pair.m_IdealPoint) || !finite(pair.m_MeasuredPoint))
            return false;
    }
    return !entered || std::all_of(entered->begin(), entered->end(), finite);
}

bool ManualHighCarlibrationData::WriteTableFile(const std::vector<CaliOffset>& table, QString* failure)
{
    static_assert(sizeof(CaliOffset) == 16, "a table record is two binary64 values");
    // Any size other than TableBytes is refused, so the file always holds the fixed record count.
    // fromRawData wraps the records' bytes in memory order without copying them.
    const qint64 bytes = static_cast<qint64>(table.size() * sizeof(CaliOffset));
    if (bytes != TableBytes) {
        if (failure)
            *failure = QStringLiteral("the table has %1 bytes").arg(bytes);
        return false;
    }
    return WholeFile::Write(ProgramDir::filePath(QStringLiteral("/ini/HighPrecisionCali.cl")),
                            QByteArray::fromRawData(reinterpret_cast<const char*>(table.data()), int(bytes)),
                            WholeFile::Durability::OnStorage, failure);
}

// m_Table changes, and the card reloads its tables, only after the file has been written; any
// failure leaves m_Table as it was.
ManualHighCarlibrationData::CorrectionResult ManualHighCarlibrationData::SetCaloPBoxParaFile_Laser(int gridIndex)
{
    if (!ListsFitGrid(gridIndex))
        return CorrectionGridMismatch;
    double kx = 0, ky = 0;
    if (!ReadFieldScale(kx, ky))
        return CorrectionBadScale;
    std::vector<CaliOffset> table;
    ComputeTable(m_PointList, gridIndex, kx, ky, table);
    if (!WriteTableFile(table))
        return CorrectionWriteFailed;
    m_Table.swap(table);
    ReloadCardTables();
    return CorrectionDone;
}

ManualHighCarlibrationData::CorrectionResult ManualHighCarlibrationData::CalculateFormData(
    const QVector<QPointF>& points, int gridIndex)
{
    if (!ListsFitGrid(gridIndex, &points))
        return CorrectionGridMismatch;
    double kx = 0, ky = 0;
    if (!ReadFieldScale(kx, ky))
        return CorrectionBadScale;
    // The work is done on a copy, so m_PointList changes only once both files have been written.
    QVector<BoxManualData> folded = m_PointList;
    QVector<QPointF> measured;
    measured.reserve(folded.size());
    for (int k = 0; k < folded.size(); ++k) {
        BoxManualData& pair = folded[k];
        // Adds the entered point to the stored deviation. Example: ideal (10, 0), stored measured
        // (10.02, 0) and entered (10.01, 0.01) give (10.03, 0.01).
        pair.m_MeasuredPoint = points[k] + (pair.m_MeasuredPoint - pair.m_IdealPoint);
        measured << pair.m_MeasuredPoint;
    }
    std::vector<CaliOffset> table;
    ComputeTable(folded, gridIndex, kx, ky, table);

    // The point file is written first and put back if the table cannot be:
    // the next run must fold its deviations into what the card applies.
    const QVector<QPointF> previous = ReadText(m_Point, true);
    if (!WriteText(measured, m_Point, true))
        return CorrectionWriteFailed;
    QString failure;
    if (!WriteTableFile(table, &failure)) {
        const bool putBack = WriteText(previous, m_Point, true);
        MarkLog::Instance()->ShowError(
            QStringLiteral("HighPrecisionCali.cl cannot be written: %1; %2").arg(failure,
                putBack ? QStringLiteral("%1 was put back").arg(PointFileName(m_Point, true))
                        : QStringLiteral("%1 could not be put back and holds the new points")
                              .arg(PointFileName(m_Point, true))));
        return CorrectionWriteFailed;
    }
    // The stored pairs and the table are replaced together, and only after both writes have
    // succeeded.
    m_PointList.swap(folded);
    m_Table.swap(table);
    ReloadCardTables();
    return CorrectionDone;
}

bool ManualHighCarlibrationData::StoreTable(const std::vector<CaliOffset>& table, const QVector<QPointF>& points,
                                            int gridIndex)
{
    // Both files are written before the card takes the table, or neither is.
    const FileCheckpoint pointFile(PointFilePath(gridIndex, true));
    if (!WriteText(points, gridIndex, true))
        return false;
    if (!WriteTableFile(table)) {
        pointFile.PutBack();
        return false;
    }
    // Keeps a copy of the table.
    m_Table = table;
    ReloadCardTables();
    return true;
}

// Changes no stored data: it only fills the report and returns the points to show. Imported points
// are used only when their count equals the stored pair count. They are centred on their mean, and
// with m_ImportSort each ideal point takes the nearest centred point; one point can serve several
// ideal points.
QVector<QPointF> ManualHighCarlibrationData::CalculateImportData(const QVector<QPointF>& points,
                                                                 const QVector<int>& badLines, int badCount,
                                                                 int emptyCount, ImportReport& report) const
{
    const double pitch = GetInterval(m_Point);
    QVector<BoxManualData> work = m_PointList;
    const bool complete = points.size() == work.size();
    QPointF mean(0, 0);
    double minDX = 10000, minDY = 10000, maxDX = -10000, maxDY = -10000;
    int resorted = 0;
    QVector<int> outOfRange;
    if (complete) {
        for (const QPointF& p : points)
            mean += p;
        if (!points.isEmpty())
            mean /= points.size();
        for (int i = 0; i < work.size(); ++i) {
            int j = i;
            if (m_ImportSort && !points.isEmpty()) {
                double best = 10000000.0;
                for (int k = 0; k < points.size(); ++k) {
                    const QPointF d = points[k] - mean - work[i].m_IdealPoint;
                    const double distance = std::hypot(d.x(), d.y());
                    if (distance < best) {
                        best = distance;
                        j = k;
                    }
                }
                // Counts the ideal points whose nearest imported point is not the one at the same
                // position.
                if (j != i)
                    ++resorted;
            }
            BoxManualData& pair = work[i];
            pair.m_MeasuredPoint = points[j] - mean;
            const double dx = pair.m_MeasuredPoint.x() - pair.m_IdealPoint.x();
            const double dy = pair.m_MeasuredPoint.y() - pair.m_IdealPoint.y();
            minDX = std::min(minDX, dx);
            maxDX = std::max(maxDX, dx);
            minDY = std::min(minDY, dy);
            maxDY = std::max(maxDY, dy);
            // Example: with pitch 10, a dx of 5.1 puts the pair in outOfRange.
            if (std::fabs(dx) > pitch / 2 || std::fabs(dy) > pitch / 2)
                outOfRange << i;
        }
    }
    // Uses the same side formula as ComputeTable.
    const int side = static_cast<int>(m_RealArange / (2 * pitch)) * 2 + 1;
    report.rowColumn = QString::number(side) + QString::fromUtf8("行") + QString::number(side) + QString::fromUtf8("列");
    report.unknownErr = complete ? PositionsText(badLines) : QStringLiteral("0");
    report.outRows = complete ? PositionsText(outOfRange) : QStringLiteral("0");
    report.noDataRows = QString::number(emptyCount);
    report.lackData = QString::fromUtf8(badCount > 0 ? "是" : "否");
    report.centerOffset = QLatin1Char('(') + Fixed4(mean.x()) + QLatin1Char(',') + Fixed4(mean.y()) + QLatin1Char(')');
    report.errSortRows = QString::number(resorted);
    report.result = QString::fromUtf8(complete ? "成功" : "失败");
    if (complete) {
        // Takes the extreme with the larger magnitude and keeps its sign; a minimum of -0.3
        // against a maximum of 0.2 gives -0.3.
        const double DX = std::fabs(minDX) > std::fabs(maxDX) ? minDX : maxDX;
        const double DY = std::fabs(minDY) > std::fabs(maxDY) ? minDY : maxDY;
        report.maxDeviation = QLatin1Char('(') + Fixed4(DX) + QLatin1Char(',') + Fixed4(DY) + QLatin1Char(')');
    } else {
        report.maxDeviation = QStringLiteral("(0.0000,0.0000)");
    }
    // When the import is incomplete, these are the stored measured points, unchanged.
    QVector<QPointF> shown;
    shown.reserve(work.size());
    for (const BoxManualData& pair : work)
        shown << pair.m_MeasuredPoint;
    return shown;
}
