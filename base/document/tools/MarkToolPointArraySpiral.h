#pragma once

#include "IMarkToolBase.h"
#include "PointSprialArrayParam.h"

// Single dots laid along contours. The dots go to the card one by one; the
// common edge list stays empty.
class MarkToolPointArraySpiral : public IMarkToolBase
{
public:
    MarkToolPointArraySpiral();
    MarkToolPointArraySpiral(const QVector<QVector<QPointF>>& contours,
                             const PointSprialArrayParam& param, const QVector<QPointF>& points);

    const PointSprialArrayParam& GetParam() const { return m_Param; }
    const PolylineSet& GetSrcEdges() const { return m_SrcEdges; }
    // The dots as drawn, marked and split: turned by the tool angle.
    QVector<QPointF> GetRotPoints() const;

    bool HasMarkData() override { return true; }
    QPointF GetFirstPoint() override;
    bool Split(QVector<MarkTool*>& parts) override;
    bool CanSplit() override { return true; }
    bool IsPolygon() override { return false; }
    IMarkToolBase* CloneSub() override;
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void DrawSub(QPainter& painter, QRulerView* view) override;
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolPointArraySpiral"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers,
                        const QVector<MarkTool*>& tools, int index) override;
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;

private:
    // The dots of every contour again; a contour the generator refuses adds none.
    void Generate();

    PointSprialArrayParam m_Param;
    PolylineSet m_SrcEdges;
    PolylineSet m_RotEdges;
    QVector<QPointF> m_Points;
    QVector<QPointF> m_RotPoints;
};

// The dots of every path in order; false when the generator refuses one.
bool GenPointRows(const QVector<QVector<QPointF>>& paths, const PointSprialArrayParam& param,
                  QVector<QPointF>& dots);
