/*
 * Declares a rectangle tool that can have rounded corners. It is kept as a minimum corner, a size,
 * a rounding flag and a radius, with a per-corner segment count for the arcs. The outline itself
 * lives in the base edge list and is rebuilt from these fields.
 */
#pragma once

#include "IMarkToolBase.h"

// An axis-aligned rectangle, optionally with rounded corners.
class MarkToolRectangle : public IMarkToolBase
{
public:
    // With 72 points per quarter arc, a rounded outline has 288 points plus its closing point.
    static const int DefaultCornerSegments = 72;

    MarkToolRectangle();
    MarkToolRectangle(double x, double y, double width, double height);
    MarkToolRectangle(const MarkToolRectangle& other);

    QRectF GetRect() const { return QRectF(m_dbX, m_dbY, m_dbWidth, m_dbHeight); }
    bool IsRound() const { return m_bRound; }
    double GetRoundRadius() const { return m_dbRadius; }
    // The radius is stored without clamping; DrawnRadius clamps it when the outline is built.
    void SetRound(bool round, double radius);

    // One quarter arc of a rounded corner, quadrant 1 to 4.
    static void GetArc(QVector<QPointF>& out, QPointF& centre, double radius, int quadrant,
                       int count, bool reverse);

    bool CanWobb() override { return true; }
    bool HasMarkData() override { return true; }
    bool IsPolygon() override { return true; }
    bool CanDissimilation() override { return true; }
    bool CanFill() override { return true; }
    IMarkToolBase* CloneSub() override;
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    // The angle hook does nothing; ResetEdges reads m_dbAngle directly.
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolRectangle"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;

private:
    // The corner radius as drawn: at most half the smaller side.
    double DrawnRadius() const;

    // x and y are the minimum corner, and TransformSub leaves the width and height non-negative.
    double m_dbX = 0;
    double m_dbY = 0;
    double m_dbWidth = 0;
    double m_dbHeight = 0;
    bool m_bRound = false;
    double m_dbRadius = 0;
    // Not written to records, so a read tool keeps its current value.
    int m_nCornerSegments = DefaultCornerSegments;
};
