#pragma once

#include "IMarkToolBase.h"

// A circle, ellipse or arc. Its edges are built on first need.
class MarkToolCircle : public IMarkToolBase
{
public:
    static const int DefaultSegments = 72;
    // More points than any real arc needs (the dialog allows 2,000 turns at
    // 1,000 segments a turn). An arc asking for more is refused: its record
    // is damaged, the dialog does not take it, and it never builds an outline.
    static const int MaxArcPoints = 1000000;

    // Whether angles and segments per turn make an outline at all: not with
    // fewer than 1 segment or an angle that is not a finite number.
    static bool CanBuildArc(double start, double end, int segments);
    // The points an arc generates from its angles and segments per turn:
    // turns times segments (the outline holds one more, its start); 0 when
    // it makes no outline.
    static double ArcPointCount(double start, double end, int segments);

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
