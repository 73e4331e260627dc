#pragma once

#include "ContourPathTool.h"

// A spiral (type 0), figure eight (1), horizontal figure eight (2) or sine
// path (3) along each contour of a source shape, regenerated whenever the
// contours or the parameters change.
class MarkToolLineSpiral : public ContourPathTool
{
public:
    MarkToolLineSpiral();
    MarkToolLineSpiral(const QVector<QVector<QPointF>>& contours, const PointSpiralParam& param,
                       const QVector<QVector<QPointF>>& paths);
    MarkToolLineSpiral(const MarkToolLineSpiral& other);

    int GetToolType() const { return m_nToolType; }
    // Types 0 to 3 bring their display name and icon; another value is only stored.
    void SetToolType(int type);
    // The paths again from the contours; a contour the generator refuses has none.
    void GenSpriral();

    bool CanWobb() override { return true; }
    IMarkToolBase* CloneSub() override;
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply) override;
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolLineSpiral"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    void ReadSub(QTextStream& stream) override;
    // The unturned contours.
    QRectF BoundRectSub() override;
    // The parameters stay: a scaled object keeps its radii and spacing.
    void TransformSub(const QMatrix& matrix) override;

private:
    int m_nToolType = 0;
};
