#pragma once

#include <QPointF>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QResizeEvent;

// The 20 points of a layer's power waveform as a column of spin boxes: per
// row the time increment (ms, or mm for a line whose X axis is a distance)
// and the power in percent. A line waveform holds the ramp-in in rows 0 to 9
// and the ramp-out in rows 10 to 19; their first rows are fixed by the stored
// profile and take no input. Every edit reports the whole list.
class ListPFEdit : public QWidget
{
    Q_OBJECT
public:
    static const int PointCount = 20;

    // Reads 20 points from `points`, which it never writes.
    ListPFEdit(bool isLine, bool enabled, bool xIsDistance, const QPointF* points, QWidget* parent = nullptr);

    void GetPowerStatus(bool& enabled, bool& xIsDistance) const;
    const QVector<QPointF>& Points() const { return m_points; }
    bool IsLine() const { return m_bLine; }

signals:
    void PowerChanged(const QVector<QPointF>& values);

public slots:
    void EditPowerChanged(double value);
    void CheckBoxStateChanged(int state);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUIPos();
    QLineEdit* NewCell(const QString& text);

    bool m_bLine;
    bool m_bEnabled;
    bool m_bXIsDistance;
    QVector<QPointF> m_points;
    QCheckBox* m_pEnableBox = nullptr;
    QCheckBox* m_pDistanceBox = nullptr;
    // [0] the time boxes, [1] the power boxes, one per row.
    QVector<QVector<QDoubleSpinBox*>> m_spinBoxes;
    QVector<QLineEdit*> m_rowNumbers;
    QVector<QLineEdit*> m_headers;
    // The captions that stand in for the fixed rows of a line.
    QVector<QLineEdit*> m_captions;
    bool m_bInitialised = false;
};
