/*
 * Declares the open-polyline tool. Its stored points are changed by editing or moving, and a
 * single derived edge is rebuilt by ResetEdges with the angle applied.
 */
#pragma once

#include "IMarkToolBase.h"

// An open polyline.
class MarkToolLine : public IMarkToolBase
{
public:
    MarkToolLine();
    explicit MarkToolLine(const QVector<QPointF>& points);
    MarkToolLine(const MarkToolLine& other);

    const QVector<QPointF>& GetPoints() const { return m_vPoints; }

    bool CanWobb() override { return true; }
    // Replaces every point and rebuilds the edge at once.
    void SetParam(const QVector<QPointF>& points) override;
    bool HasMarkData() override { return true; }
    bool IsPolygon() override { return true; }
    bool CanDissimilation() override { return true; }
    bool CanFill() override { return true; }
    IMarkToolBase* CloneSub() override;
    // Nothing to ask: a line is edited by its points on the canvas.
    bool SetSub(const QPointF&, bool, int, MarkShapeContainer*) override { return true; }
    // Turning needs no work here, because ResetEdges applies m_dbAngle when it rebuilds the edge.
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolLine"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;

private:
    QVector<QPointF> m_vPoints;
};
