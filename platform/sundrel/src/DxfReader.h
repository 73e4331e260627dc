#pragma once

#include "VectorDrawing.h"

#include <dl_creationadapter.h>

#include <QPointF>
#include <QString>
#include <QVector>

#include <map>
#include <string>

// Collects the geometry of a DXF file as dxflib reports it: lines, polylines
// (with bulges), circles, arcs, ellipses, splines, points and block inserts.
// Text, hatches and dimensions are not marked and are skipped.
class DxfReader : public DL_CreationAdapter
{
public:
    explicit DxfReader(VectorDrawing& drawing) : m_drawing(drawing) {}

    // After dxflib has read the file: inserts are expanded, the units turned
    // into millimetres and everything added to the drawing. False with a
    // reason when a value was not finite or the drawing is too large.
    bool Finish(QString& error);

    // dxflib allocates the vertex and knot counts a file announces before it
    // reads them; a damaged count could exhaust memory. True when every such
    // count in the text stays within reason.
    static bool CountsAreSane(QByteArray const& text);

    // A DXF file ends with its EOF marker; without it the file was cut short
    // and part of the drawing would be lost without a word.
    static bool IsComplete(QByteArray const& text);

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

private:
    struct Shape {
        QVector<QPointF> points;
        std::string layer;
    };
    struct Insert {
        std::string block;
        std::string layer;
        DL_InsertData data;
    };
    struct Block {
        QPointF base;
        QVector<Shape> shapes;
        QVector<Insert> inserts;
    };
    struct Affine;
    // What a shape takes from the entity that drew it, captured when dxflib
    // reports the entity: a polyline is finished only when the next one begins.
    struct Style {
        std::string layer;
        bool mirrored = false;
        bool inPaperSpace = false;
    };

    Style CurrentStyle(bool planar);
    void FinishOpenEntity();
    void AddShape(QVector<QPointF> points, Style const& style);
    bool Emit(Block const& block, Affine const& transform, std::string const& insertLayer,
              int depth);
    bool EmitInsert(Insert const& insert, Affine const& transform, int depth);
    int LayerNumber(std::string const& name);
    QVector<QPointF> SplinePoints() const;
    void Fail(QString const& reason);

    VectorDrawing& m_drawing;
    Block m_model;
    std::map<std::string, Block> m_blocks;
    Block* m_current = &m_model;
    std::map<std::string, int> m_layerNumbers;
    double m_unitScale = 1.0;
    qint64 m_instances = 0;
    qint64 m_storedPoints = 0;

    // The polyline or spline being read vertex by vertex.
    enum class Open { None, Polyline, Spline } m_open = Open::None;
    Style m_openStyle;
    QVector<QPointF> m_vertices;
    QVector<double> m_bulges;
    bool m_closed = false;
    int m_degree = 0;
    QVector<QPointF> m_controls;
    QVector<double> m_weights;
    QVector<double> m_knots;
    QVector<QPointF> m_fits;

    bool m_ok = true;
    QString m_error;
};
