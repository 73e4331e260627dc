/*
 * Declares a tool that is one marked position with its own dwell time. It keeps x, y and the time
 * as plain fields, and GetPos packs the coordinates into a QPointF. The overrides report it as a
 * point that has mark data and can be dissimilated.
 */
#pragma once

#include "IMarkToolBase.h"

// A single point marked with a dwell time (a spot weld).
class MarkToolPoint : public IMarkToolBase
{
public:
    MarkToolPoint();
    MarkToolPoint(double x, double y);
    MarkToolPoint(const MarkToolPoint& other);

    QPointF GetPos() const { return QPointF(m_dbX, m_dbY); }
    double GetPointTime() const { return m_dbPointTime; }
    // Dwell time in milliseconds; 0 or less takes the layer's own dot time.
    void SetPointTime(double ms) { m_dbPointTime = ms; }

    bool HasMarkData() override { return true; }
    QPointF GetFirstPoint() override;
    bool IsPoint() override { return true; }
    bool Dissimilation(IMarkToolBase** out, const DissimilationParam& param) override;
    bool CanDissimilation() override { return true; }
    IMarkToolBase* CloneSub() override;
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void DrawSub(QPainter& painter, QRulerView* view) override;
    // The angle hook does nothing, since a lone position has no shape for a turn to change.
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolPoint"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers,
                        const QVector<MarkTool*>& tools, int index) override;
    // The bound has zero width and height, so it is the position itself: a point at (3, 4) gives
    // QRectF(3, 4, 0, 0).
    QRectF BoundRectSub() override { return QRectF(m_dbX, m_dbY, 0, 0); }
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;

private:
    double m_dbX = 0;
    double m_dbY = 0;
    // Starts at 0, so a new point uses the layer's dot time until SetPointTime is called.
    double m_dbPointTime = 0;
};
