#pragma once

#include "IMarkToolBase.h"

// A drawing brought in from a vector file, or curves joined into one object:
// polylines in millimetres, each with a layer of its own.
class MarkToolImportVectorFile : public IMarkToolBase
{
public:
    MarkToolImportVectorFile();
    MarkToolImportVectorFile(const QVector<QVector<QPointF>>& polylines, const QVector<int>& layers);

    const PolylineSet& GetPolylines() const { return m_vPolylines; }
    const QVector<int>& GetLayers() const { return m_vLayers; }
    // Gives every polyline the same layer.
    void SetLayers(int layer);

    bool CanWobb() override { return true; }
    bool HasMarkData() override { return true; }
    bool Split(QVector<MarkTool*>& parts) override;
    bool CanSplit() override { return true; }
    bool IsPolygon() override { return true; }
    bool CanFill() override { return true; }
    IMarkToolBase* CloneSub() override;
    // There is no parameter dialog: editing changes nothing.
    bool SetSub(const QPointF&, bool, int, MarkShapeContainer*) override { return false; }
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolImportVectorFile"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override;

private:
    // A missing entry (an importer may give fewer layers than polylines) is 0.
    int LayerOf(int polyline) const { return m_vLayers.value(polyline, 0); }

    PolylineSet m_vPolylines;
    QVector<int> m_vLayers;
};

double DistanceP(double x1, double y1, double x2, double y2);
