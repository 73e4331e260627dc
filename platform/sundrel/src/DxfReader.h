#pragma once

#include "VectorDrawing.h"

#include <dl_creationadapter.h>

#include <QPointF>
#include <QString>
#include <QVector>

#include <map>
#include <string>
#include <deque>
#include <vector>

// Collects the geometry of a DXF file as dxflib reports it: lines, polylines
// (with bulges), circles, arcs, ellipses, splines, points and block inserts,
// in file order with each insert's contents at its place. Curves are kept as
// the file gives them and flattened only once their place is known, so the
// chord tolerance holds in the result after units and insert scales.
class DxfReader : public DL_CreationAdapter
{
public:
    explicit DxfReader(VectorDrawing& drawing) : m_drawing(drawing) {}

    // After dxflib has read the file: inserts are expanded, everything is
    // placed in millimetres and added to the drawing. False with a reason
    // when the file cannot be drawn whole.
    bool Finish(QString& error);

    // Curves too degenerate to draw, counted by entity type.
    std::map<std::string, int> const& Degenerate() const { return m_degenerate; }

    void addLayer(const DL_LayerData&) override {}
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;
    void addPoint(const DL_PointData& data) override;
    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addEllipse(const DL_EllipseData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void endSequence() override;
    void addSpline(const DL_SplineData& data) override;
    void addControlPoint(const DL_ControlPointData& data) override;
    void addKnot(const DL_KnotData& data) override;
    void addFitPoint(const DL_FitPointData& data) override;
    void addInsert(const DL_InsertData& data) override;
    void setVariableInt(const std::string& key, int value, int code) override;

    // A 2-D affine map (x, y) -> (m11 x + m12 y + dx, m21 x + m22 y + dy).
    struct Affine {
        double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
        QPointF Map(QPointF const& p) const;
        // This map applied after other.
        Affine operator*(Affine const& other) const;
        // The largest stretch of a length.
        double MaxScale() const;
        static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
        static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
        static Affine Rotate(double degrees);
        // An entity's own coordinate system turned into world X and Y by the
        // arbitrary-axis rule: extrusion (0, 0, -1) mirrors X.
        static Affine FromExtrusion(const double* direction, double elevation);
    };

private:
    struct Curve {
        enum class Kind { Points, Polyline, Arc, Spline } kind = Kind::Points;
        QVector<QPointF> points;  // points, vertices, control or fit points
        QVector<double> values;   // bulges or knots
        QVector<double> weights;
        bool closed = false;
        int degree = 0;
        double rx = 0, ry = 0, rotation = 0, start = 0, sweep = 0; // an arc about points[0]
        Affine ocs;
        std::string layer;
    };
    struct Insert {
        std::string block;
        std::string layer;
        DL_InsertData data;
        Affine ocs;
    };
    struct Block {
        QPointF base;
        std::deque<Curve> curves; // never moved once read
        std::vector<Insert> inserts;
        // File order: an index into curves, or -1 - an index into inserts.
        std::vector<int> order;
    };

    bool Skip();
    // A curve on the layer of the entity dxflib reports now.
    Curve NewCurve();
    void Add(Curve curve);
    void FinishOpenEntity();
    bool Emit(Block const& block, Affine const& transform, std::string const& insertLayer,
              int depth);
    bool EmitInsert(Insert const& insert, Affine const& transform, int depth);
    bool Place(Curve const& curve, Affine const& transform, QVector<QPointF>& out);
    bool SplinePoints(Curve const& curve, Affine const& full, double tolerance,
                      QVector<QPointF>& out);
    int LayerNumber(std::string const& name);
    void Fail(QString const& reason);

    VectorDrawing& m_drawing;
    Block m_model;
    std::map<std::string, Block> m_blocks;
    Block* m_current = &m_model;
    std::map<std::string, int> m_layerNumbers;
    std::map<std::string, int> m_degenerate;
    double m_unitScale = 1.0;
    qint64 m_instances = 0;
    qint64 m_storedPoints = 0;

    // The polyline or spline being read vertex by vertex.
    bool m_open = false;
    Curve m_openCurve;
    QVector<QPointF> m_fits;

    bool m_ok = true;
    QString m_error;
};
