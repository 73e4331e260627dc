#pragma once

#include <QPointF>
#include <QVector>
#include <QWidget>

class ListPFEdit;
class QPainter;

// Draws a layer's power waveform over accumulated time: a single-point
// waveform as one curve, a line waveform as ramp-in, a plateau standing for
// the line's middle, and ramp-out. The wheel zooms, the middle button pans.
// It also forms the profile that is stored: a line's ramp-in starts from zero
// power and its ramp-out from where the ramp-in ended.
class EditPower : public QWidget
{
    Q_OBJECT
public:
    static const int PointCount = 20;
    static const int Margin = 40;
    static const int ZoomInLimit = 40;
    static const int ZoomOutLimit = -30;
    // The drawn width of a line's plateau, in the units of the time axis.
    static const int PlateauWidth = 40;

    // Copies 20 points: all into curve A, or for a line the ramp-in into A
    // and the ramp-out into B.
    EditPower(bool isLine, const QPointF* points, QWidget* parent = nullptr);

    void SetPFEdit(ListPFEdit* edit);
    QVector<QPointF> GetPower() const;
    // The power of the last ramp-in point that advances time; 0 without one.
    double GetLastPowerStart() const;
    // Widget pixel of a profile point for the given scale factors.
    QPointF GetPowerPoint(double x, double y, double sx, double sy) const;
    void Enlarge(bool zoomIn, QPoint at);
    int ZoomLevel() const { return m_nZoom; }
    double Scale() const { return m_dbScale; }
    QPointF Pan() const { return QPointF(m_dbPanX, m_dbPanY); }

public slots:
    // Takes only a full list of 20 points.
    void PowerChanged(const QVector<QPointF>& powers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void SetPoints(const QPointF* points);
    void DrawZeros(QPainter* painter);
    void DrawPower(QPainter* painter);
    void DrawPowerPoint(QPainter* painter, bool partOfLine);
    void DrawPowerLine(QPainter* painter);
    // The time axis's extent: truncated partial sums, for a line with the
    // plateau and the ramp-out.
    int TotalTime() const;
    double XFactor() const;
    double YFactor() const;
    // Draws the segment from `from` to `to` with its guides to both axes.
    void DrawSegment(QPainter* painter, QPointF from, QPointF to, Qt::PenStyle style);
    // The solid segments of a curve from the point `from` at `startTime` on.
    void DrawCurve(QPainter* painter, const QVector<QPointF>& curve, int startTime, QPointF from);
    void DrawLabels(QPainter* painter, const QVector<QPointF>& curve, double startTime);

    bool m_bLine;
    QVector<QPointF> m_curveA;
    QVector<QPointF> m_curveB;
    double m_dbScale = 0.8;
    double m_dbPanX = 0;
    double m_dbPanY = 0;
    int m_nLastX = 0;
    int m_nLastY = 0;
    int m_nZoom = 0;
};
