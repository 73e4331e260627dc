#pragma once

#include "IMarkToolBase.h"

// A circle, ellipse or arc. Its edges are built on first need.
class MarkToolCircle : public IMarkToolBase
{
public:
    static const int DefaultSegments = 72;
    // More points than any real arc needs; an arc asking for more (a damaged
    // record) gets an empty outline rather than exhausting memory.
    static const int MaxEdgePoints = 10000000;

    MarkToolCircle();
    MarkToolCircle(QPointF centre, double radiusX, double radiusY, double start, double end);
    MarkToolCircle(QPointF centre, double radiusX, double radiusY, int segments, double start,
                   double end);
    MarkToolCircle(const MarkToolCircle& other);

    QPointF GetCenter() const { return QPointF(m_dbCenterX, m_dbCenterY); }
    double GetRadiusX() const { return m_dbRadiusX; }
    double GetRadiusY() const { return m_dbRadiusY; }
    double GetStartAngle() const { return m_dbStartAngle; }
    double GetEndAngle() const { return m_dbEndAngle; }
    int GetSegments() const { return m_nSegments; }
    // The shape without the position; edges are rebuilt by the caller.
    void SetShape(double radiusX, double radiusY, int segments, double start, double end);

    bool CanWobb() override { return true; }
    bool HasMarkData() override { return true; }
    bool IsPolygon() override { return true; }
    bool CanDissimilation() override { return true; }
    bool CanFill() override { return true; }
    IMarkToolBase* CloneSub() override;
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void DrawSub(QPainter& painter, QRulerView* view) override;
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolCircle"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;

private:
    void EnsureEdges();
    Polyline ArcPoints() const;

    double m_dbRadiusX = 0;
    double m_dbRadiusY = 0;
    double m_dbStartAngle = 0;
    double m_dbEndAngle = 360;
    int m_nSegments = DefaultSegments;
    double m_dbCenterX = 0;
    double m_dbCenterY = 0;
};
