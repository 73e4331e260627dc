#pragma once

#include "ContourPathTool.h"

// Figure eights along contours, the one-pattern form of the line spiral. The
// factory does not make it: no document holds one.
class MarkToolLemniscate : public ContourPathTool
{
public:
    MarkToolLemniscate();
    MarkToolLemniscate(const MarkToolLemniscate& other);

    IMarkToolBase* CloneSub() override;
    bool SetSub(const QPointF&, bool, int, MarkShapeContainer*) override { return true; }
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("MarkToolLemniscate"); }
    QString GetToolModuleName() const override { return QStringLiteral("Cordane"); }
    // Reading is the only time the paths are generated.
    void ReadSub(QTextStream& stream) override;
    // The turned contours.
    QRectF BoundRectSub() override;
    // Contours and paths are mapped alike; nothing is regenerated.
    void TransformSub(const QMatrix& matrix) override;
};
