#pragma once

#include "IMarkToolBase.h"

#include <QPointF>
#include <QString>

class IMarkCardBase;
class QDialog;

// What the machine steps share: a place on the canvas (the anchor, which no
// step uses when marking), the module name, an icon drawn at the anchor at
// the same size whatever the zoom, and no geometry of their own. A step's
// body in a document starts with the anchor; each step class writes its own
// fields after it.
class StepTool : public IMarkToolBase
{
public:
    static const char* const ModuleName;

    QPointF Anchor() const;
    void SetAnchor(const QPointF& anchor);

    bool HasMarkData() override { return false; }
    void DrawSub(QPainter& painter, QRulerView* view) override;
    void SetToolAngleSub(double) override {}
    QString GetToolModuleName() const override { return QString::fromLatin1(ModuleName); }
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override {}

protected:
    // name: shown in the object list; imagePath: the icon in the plug-in's
    // resources; writeVersion: the record version written with the base lines.
    StepTool(const QString& name, const char* imagePath, int writeVersion);
    // The anchor; the image is loaded again from the class's path.
    StepTool(const StepTool& other);

    void SaveAnchor(QTextStream& stream) const;
    void ReadAnchor(QTextStream& stream);
    // Runs the step's dialog modally; on OK a placing call moves the anchor
    // to the clicked point. True when the dialog was accepted.
    bool RunDialog(QDialog& dialog, const QPointF& point, bool place);
    // Draws the class icon, 20 x 20 pixels, centred on the mapped anchor,
    // and a 4 x 4 marker with the painter's own pen and brush.
    void DrawIcon(QPainter& painter, QRulerView* view) const;

    // A new card list after an immediate step, with the settings' end-point type.
    static void ReopenList(IMarkCardBase* card);
    // A pause of ms milliseconds in the open card list. The card takes at
    // most 32 bits of microseconds per entry, so a longer pause is queued as
    // entries of at most MaxDelayEntryUs that add up to it; a negative one
    // queues nothing.
    static void QueueDelay(IMarkCardBase* card, qint64 ms);
    static constexpr unsigned int MaxDelayEntryUs = 4294967000u;

    // Record lines: an unsigned decimal, an int, a real, a flag; a line
    // that is not such a number reads as 0.
    static unsigned int ReadUnsigned(QTextStream& stream);
    static bool ReadFlag(QTextStream& stream) { return ReadInt(stream) != 0; }

private:
    const char* m_imagePath;
    double m_X = 0;
    double m_Y = 0;
};
