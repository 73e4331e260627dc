// The grid marking of high-precision calibration: a test figure at every
// point of the ideal grid, by the scanner or, with the platform, by moving
// the axes to each grid position and marking at the field centre; then the
// L-shaped corner that shows where the grid starts.
#include "ManualHighCarlibrationData.h"

#include "CalibrationMarking.h"
#include "IMarkCardBase.h"
#include "IMoveCardBase.h"
#include "MarkCardInstance.h"
#include "MoveCardManager.h"

#include <QtMath>
#include <cmath>
#include <optional>

namespace {

// The largest distance between the circle and its chords.
const double kChordError = 0.001;

DOT3 Dot(double x, double y)
{
    return DOT3{x, y, 0.0};
}

}

QVector<QVector<DOT3>> ManualHighCarlibrationData::GetXldList(QPointF centre, double length) const
{
    QVector<QVector<DOT3>> strokes;
    if (m_Graph != 0)
        return strokes;
    const double cx = centre.x();
    const double cy = centre.y();
    strokes << QVector<DOT3>{Dot(cx - length / 2, cy), Dot(cx + length / 2, cy)};
    strokes << QVector<DOT3>{Dot(cx, cy + length / 2), Dot(cx, cy - length / 2)};
    return strokes;
}

QVector<QVector<DOT3>> ManualHighCarlibrationData::GetCircleList(QPointF centre) const
{
    QVector<QVector<DOT3>> strokes;
    const double r = m_CircleRadius;
    if (!(r > 0))
        return strokes;
    const double cx = centre.x();
    const double cy = centre.y();
    // n chords of a circle stray r (1 - cos(pi / n)) from it at most.
    const double half = kChordError >= r ? M_PI / 2 : std::acos(1 - kChordError / r);
    const int n = std::max(8, static_cast<int>(std::ceil(M_PI / half)));
    QVector<DOT3> outline;
    outline.reserve(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        outline << Dot(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    strokes << outline;
    if (m_EnableHatch && m_HatchDis > 0) {
        // Lines symmetric about the centre line, inside the circle.
        const int lines = static_cast<int>(std::floor(r / m_HatchDis));
        for (int k = -lines; k <= lines; ++k) {
            const double dy = k * m_HatchDis;
            if (std::fabs(dy) >= r)
                continue;
            const double w = std::sqrt(r * r - dy * dy);
            strokes << QVector<DOT3>{Dot(cx - w, cy + dy), Dot(cx + w, cy + dy)};
        }
    }
    return strokes;
}

void ManualHighCarlibrationData::StopCarlib()
{
    m_StopRequested.store(true);
    MarkCardInstance::Instance()->StopMark();
    if (m_PlatformRun.load() && MoveCardManager::Instance())
        MoveCardManager::Instance()->StopAll();
}

// An axis stopped by a limit switch or a drive alarm ends the run like a stop.
bool ManualHighCarlibrationData::AxisFaulted(int axis) const
{
    double position = 0;
    int status = 0;
    MoveCardManager::Instance()->AxisGetInfo(axis, position, status);
    return IMoveCardBase::IsPositiveLimit(status) || IMoveCardBase::IsNegtiveLimit(status)
        || IMoveCardBase::IsDriverAlarm(status);
}

ManualHighCarlibrationData::GridRunClaim::GridRunClaim(ManualHighCarlibrationData& store) : m_store(store)
{
    ++m_store.m_Claims;
    m_store.m_StopRequested.store(false);
    m_registered = std::make_unique<CalibrationMarking::Guard>([&store] { store.m_StopRequested.store(true); },
                                                               [&store] { store.StopCarlib(); });
}

ManualHighCarlibrationData::GridRunClaim::~GridRunClaim()
{
    m_registered.reset();
    --m_store.m_Claims;
}

ManualHighCarlibrationData::GridRunResult ManualHighCarlibrationData::CarlibLaser(double range, int points, int layer,
                                                                                  double speed, double jumpSpeed)
{
    Q_UNUSED(speed);
    Q_UNUSED(jumpSpeed);
    MoveCardManager* motion = MoveCardManager::Instance();
    const bool platform = m_PlatformEnable;
    if (platform && !(motion && motion->IsCardOpened()))
        return GridRunNoMotionCard;

    // A claimed run keeps the flag its claim cleared: a stop that came since
    // ends it before it marks anything.
    std::optional<GridRunClaim> claimed;
    if (m_Claims.load() == 0)
        claimed.emplace(*this);
    if (Stopped())
        return GridRunStopped;
    m_PlatformRun.store(platform);
    IMarkCardBase* card = MarkCardInstance::Instance();
    CalibrationMarking::SetMainWindowBusy(true);
    card->SetMarkStaus(MarkStatus_Marking);
    // Marked with the laser, whatever mark type an earlier figure left.
    card->SetMarkType(MarkType_Work);

    const QVector<QPointF> grid = Calculate(QPointF(-range / 2, -range / 2), points);
    const int h = (points - 1) / 2;
    const int figure = m_Graph >= 0 && m_Graph < m_GraphTypes.size() ? m_GraphTypes[m_Graph] : -1;
    LayerData layerData;
    m_LayerParams.GetLayerData(layer, layerData);
    const double dotMs = layerData.SetPointTime / 1000.0;

    // The figure at a centre, queued into the open list.
    const auto queueFigure = [&](QPointF centre) {
        if (figure == 2) {
            card->AddMarkPoint(m_LayerParams, layer, Dot(centre.x(), centre.y()), dotMs);
            return;
        }
        QVector<QVector<DOT3>> strokes = figure == 1 ? GetCircleList(centre) : GetXldList(centre, m_CrossLength);
        for (QVector<DOT3>& stroke : strokes)
            card->AddList(stroke.data(), stroke.size(), layer);
    };
    const auto moveAndWait = [&](double x, double y) {
        if (Stopped())
            return false;
        motion->AxisMove2(0, x, m_MoveVel, m_MoveAcc);
        motion->AxisMove2(1, y, m_MoveVel, m_MoveAcc);
        motion->WaiAxisStop(0);
        motion->WaiAxisStop(1);
        if (AxisFaulted(0) || AxisFaulted(1))
            m_StopRequested.store(true);
        return !Stopped();
    };
    const auto openList = [&] {
        DownloadLayerParams();
        return CalibrationMarking::GoesOnInOpenList(card, Stopped());
    };

    QPointF start(0, 0);
    const double D = grid.size() > 1 ? grid[1].y() - grid[0].y() : 0.0;
    const QPointF first = grid.isEmpty() ? QPointF() : grid[0];
    if (!platform) {
        if (openList()) {
            for (const QPointF& p : grid) {
                if (Stopped())
                    break;
                queueFigure(p);
            }
            if (!Stopped()) {
                DOT3 corner[3] = {Dot(first.x() - D / 2, first.y() - D / 4),
                                  Dot(first.x() - D / 2, first.y() - D / 2), Dot(first.x(), first.y() - D / 2)};
                card->AddList(corner, 3, layer);
            }
            // Ends the list also after a stop, so the card is left without one open.
            card->StartMark();
        }
    } else {
        double sx = 0, sy = 0;
        motion->AxisGetAltPos(0, sx);
        motion->AxisGetAltPos(1, sy);
        start = QPointF(sx, sy);
        const double step = points > 1 ? (grid[0].x() - grid[grid.size() - 1].x()) / (points - 1) : 0.0;
        for (int i = -h; i <= points - h - 1 && !Stopped(); ++i) {
            for (int j = -h; j <= points - h - 1 && !Stopped(); ++j) {
                if (!moveAndWait(start.x() + i * step, start.y() + j * step) || !openList())
                    break;
                queueFigure(QPointF(0, 0));
                card->StartMark();
            }
        }
        if (moveAndWait(start.x() - h * D - D / 2, start.y() - h * D - D / 2) && openList()) {
            DOT3 corner[3] = {Dot(0, D / 4), Dot(0, 0), Dot(D / 2, 0)};
            card->AddList(corner, 3, layer);
            card->StartMark();
            moveAndWait(start.x(), start.y());
        }
    }

    m_PlatformRun.store(false);
    CalibrationMarking::SetMainWindowBusy(false);
    card->SetMarkStaus(MarkStatus_Stop);
    return Stopped() ? GridRunStopped : GridRunDone;
}
