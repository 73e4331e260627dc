#pragma once

#include "IMarkToolBase.h"
#include "PointSpiralParam.h"

// A spiral path generated around a point, marked as one polyline.
class MarkToolPointSpiral : public IMarkToolBase
{
public:
    MarkToolPointSpiral();
    MarkToolPointSpiral(double x, double y, const PointSpiralParam& param,
                        const QVector<QPointF>& points);
    MarkToolPointSpiral(const MarkToolPointSpiral& other);

    const PointSpiralParam& GetParam() const { return m_Param; }
    QPointF GetCenter() const { return m_Center; }
    const QVector<QPointF>& GetPoints() const { return m_Points; }

    bool HasMarkData() override { return true; }
    bool IsPolygon() override { return true; }
    IMarkToolBase* CloneSub() override;
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void DrawSub(QPainter& painter, QRulerView* view) override;
    // A turn of the tool does not turn the spiral.
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolPointSpiral"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    QRectF BoundRectSub() override;
    // Only the move of the centre reaches the path.
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;

private:
    void Generate();

    PointSpiralParam m_Param;
    QPointF m_Center;
    QVector<QPointF> m_Points;
};
