#pragma once

#include "LayerParamEx.h"

#include <QMutex>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QWidget>

class MarkShapeContainer;
class MarkTool;
class QWheelEvent;

// The reference point of the selection box, row by row in window terms.
enum BasePoint : int {
    BasePointTopLeft = 0,
    BasePointTop = 1,
    BasePointTopRight = 2,
    BasePointLeft = 3,
    BasePointCenter = 4,
    BasePointRight = 5,
    BasePointBottomLeft = 6,
    BasePointBottom = 7,
    BasePointBottomRight = 8,
};

// The canvas's editing mode; 1 to 9 are the handle codes of the selection frame.
enum OperatorOnView : int {
    OperatorSelect = 0,
    OperatorMoveSelection = 1,
    OperatorPlaceTool = 10,
    OperatorPoint = 11,
    OperatorRectangle = 12,
    OperatorTeach = 13,
    OperatorSort = 14,
    OperatorLine = 15,
    OperatorCircle = 16,
    OperatorTeachCircle = 17,
    OperatorTeachArc = 18,
    OperatorZoomRegion = 19,
    OperatorText = 20,
    OperatorCross = 21,
};

// The canvas of one document: it owns the document and its 20 layers, maps
// document millimetres to widget pixels (with zoom, pan and the axis
// inversion of the settings), and reads and writes the document file
// "MarkFile/<name>.mkf" of the program directory.
class QRulerView : public QWidget
{
    Q_OBJECT
public:
    explicit QRulerView(QWidget* parent = nullptr);
    ~QRulerView() override;

    // View.
    void ResetView();
    void Enlarge(bool zoomIn);
    void Enlarge(bool zoomIn, QPointF windowPoint);
    void EnlargeRectangle(QRectF rect);
    void ScaleSelectObjRegion();
    double GetScale() const { return m_dbScale; }
    QPointF GetPan() const { return QPointF(m_dbPanX, m_dbPanY); }
    int GetZoomCount() const { return m_nZoomCount; }
    double GetLabelStep() const { return m_dbLabelStep; }
    double GetTickSpacing() const { return m_dbTickSpacing; }
    bool IsInvertX() const { return m_bInvertX; }
    bool IsInvertY() const { return m_bInvertY; }

    // Mapping between millimetres and widget pixels.
    QPointF WindPos2MirrorPos(const QPointF& point) const;
    QPointF MirrorPos2WindPos(const QPointF& point) const;
    QSizeF MirrorSizeToDevice(const QSizeF& size) const;
    QRectF MirrorRect2WindRect(const QRectF& rect) const;
    QRectF WindRect2MirrorRect(const QRectF& rect) const;
    static bool EqulaPt(const QPointF& a, const QPointF& b);
    static int DecimalPlaces(double value);

    // Repaint from any thread.
    void UpdateRect();
    void UpdateRect(const QRegion& region);

    QString GetFileName() const { return m_strFileName; }
    void SetFileName(const QString& name);
    LayerParamEx* GetLayerParams() { return &m_LayerParams; }
    MarkShapeContainer* GetMarkTools() const { return m_pMarkTools; }
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    bool IsReadOnly() const { return m_bReadOnly; }
    BasePoint GetBasePoint() const { return m_nBasePoint; }
    void SetBasePoint(BasePoint point) { m_nBasePoint = point; }
    int GetCurrentLayer() const { return m_nCurrentLayer; }
    void SetCurrentLayerWithOutChangeLayer(int layer) { m_nCurrentLayer = layer; }
    OperatorOnView GetOperatorOnView() const { return m_nOperatorOnView; }
    int GetSelectedToolCnt() const;
    // The selection's position at the base point, its size and common angle;
    // false when nothing is selected.
    bool GetSelectObjPos(double& x, double& y, double& width, double& height, double& angle) const;
    void GetSelectMarkToolPro(QRectF& box, double& angle) const;

    // Held for a whole paint; a looping preview takes it between objects.
    QMutex* GetPaintLock() { return &m_mutexPaint; }

    // Takes over a new record with the current layer, as the only selected tool.
    void AddMarkTool(MarkTool* record);

    // Writes the document file; false when it was not written (no name, a
    // name that is not a plain file name, or a failed write). The old file
    // stays whole when a write fails.
    bool SaveDoc();
    bool SaveDocAs();
    // False when the file does not exist.
    bool ReadDoc();
    // A document handed over as text (by a host); false for a name that is
    // empty or not a plain file name.
    bool ReadDoc(QString text, QString name);
    // The document file of a name in the program directory.
    static QString DocFilePath(const QString& name);
    static bool IsPlainFileName(const QString& name);

signals:
    void UpdateClientRect();
    void UpdateClientRect(const QRegion& region);

protected:
    void wheelEvent(QWheelEvent* event) override;

private slots:
    void OnUpdateClientRect();
    void OnUpdateClientRect(const QRegion& region);

private:
    QPointF Reference() const;
    double SignX() const { return m_bInvertX ? -1.0 : 1.0; }
    double SignY() const { return m_bInvertY ? -1.0 : 1.0; }
    void LabelStepDown();
    void LabelStepUp();
    void LoadText(const QString& text);

    QMutex m_mutexPaint;
    int m_nCurrentLayer = 0;
    LayerParamEx m_LayerParams;
    QString m_strFileName;
    BasePoint m_nBasePoint = BasePointCenter;
    OperatorOnView m_nOperatorOnView = OperatorSelect;
    MarkShapeContainer* m_pMarkTools = nullptr;
    double m_dbScale = 1.0;
    bool m_bInvertX = false;
    bool m_bInvertY = false;
    double m_dbPanX = 0;
    double m_dbPanY = 0;
    double m_dbZoomDivisor = 10.0;
    int m_nZoomInLimit = 65;
    int m_nZoomOutLimit = -41;
    int m_nZoomCount = 0;
    double m_dbTickSpacing = 6.0;
    double m_dbLabelStep = 10.0;
    double m_dbRulerWidth = 24.0;
    double m_dbRulerHeight = 24.0;
    QRectF m_rectField = QRectF(-50, -50, 100, 100);
    int m_nLabelStepState = 0;
    bool m_bReadOnly = false;
};
