#pragma once

#include "VectorDrawing.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QVector>

// HP-GL plot files: pen moves (PU, PD, PA, PR), pen selection (SP, the layer
// is the pen number less one), circles (CI) and arcs (AA, AR). Settings are
// skipped, labels (LB) with their text up to the terminator DT sets. A file
// cut short, user scaling or a drawing command of another kind makes the
// whole file unreadable rather than drawn in part. Coordinates are plotter
// units of 0.025 mm.
class PltReader
{
public:
    static constexpr double kMillimetresPerUnit = 0.025;

    explicit PltReader(VectorDrawing& drawing) : m_drawing(drawing) {}

    // Adds the file's drawing in millimetres. False with a reason when a number
    // is not finite or the drawing is too large.
    bool Read(QByteArray const& text, QString& error);

private:
    void Command(QByteArray const& name, QVector<double> const& params);
    void Points(QVector<double> const& params);
    void Arc(QPointF const& centre, double sweepDegrees);
    void Circle(double radius);
    void MoveTo(QPointF const& target);
    void DrawTo(QPointF const& target);
    void Flush();
    void AddScaled(QVector<QPointF> polyline);
    void Fail(QString const& reason);

    VectorDrawing& m_drawing;
    QVector<QPointF> m_current;
    QPointF m_position;
    int m_layer = 0;
    bool m_penDown = false;
    bool m_relative = false;
    bool m_ok = true;
    QString m_error;
};
