#pragma once

#include "IMarkToolBase.h"

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <QVector>
#include <functional>

class MarkShapeContainer;
class MarkTool;
class QPainter;
class QRulerView;

// The field and the document's tools drawn once into an image and reused by
// the paints that follow while neither the view nor any tool has changed:
// every mouse move repaints the whole canvas, and a large document takes far
// longer to draw than to copy. Only documents made of built-in shapes are
// kept, since their drawing follows from inputs that can be compared; any
// other document is drawn at every paint. The image holds the very pixels the
// same drawing gives on the widget.
class DocumentImageCache
{
public:
    using Scene = std::function<void(QPainter&)>;

    // Draws the scene (the field, then the tools) with the painter's
    // transform through the image; false, drawing nothing, when the
    // document cannot be kept.
    bool Draw(QPainter& painter, QRulerView& view, MarkShapeContainer& doc, const QRectF& field,
              const Scene& scene);
    void Clear();

private:
    struct ViewState {
        QSize size;
        QTransform transform;
        QRectF field;
        QVector<QRgb> layerColours;
        bool operator==(const ViewState& other) const;
    };
    static ViewState StateOf(const QPainter& painter, QRulerView& view, const QRectF& field);
    bool Unchanged(const ViewState& state, MarkShapeContainer& doc) const;
    void Remember(const ViewState& state, MarkShapeContainer& doc);

    QImage m_image;
    ViewState m_state;
    QVector<const MarkTool*> m_records;
    QVector<const IMarkToolBase*> m_tools;
    QVector<IMarkToolBase::DrawingInputs> m_inputs;
};
