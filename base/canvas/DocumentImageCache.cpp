/*
 * Caches the canvas as an image. Draw first checks that every tool draws from comparable inputs.
 * It then compares the view state and each record's pointer, tool and inputs with those
 * remembered. Only on a difference is the scene redrawn into a fresh image and the state
 * remembered again. The image is then copied at the widget's origin with the transform reset.
 */
#include "DocumentImageCache.h"

#include "LayerParamEx.h"
#include "MarkShapeContainer.h"
#include "QRulerView.h"

#include <QPainter>

bool DocumentImageCache::ViewState::operator==(const ViewState& other) const
{
    return size == other.size && transform == other.transform && field == other.field
        && layerColours == other.layerColours;
}

DocumentImageCache::ViewState DocumentImageCache::StateOf(const QPainter& painter, QRulerView& view,
                                                          const QRectF& field)
{
    ViewState state;
    // The size is in device pixels: a 400 by 300 view at ratio 2 gives an 800 by 600 image, which
    // the image's pixel ratio maps back to the view's size.
    state.size = view.size() * view.devicePixelRatioF();
    state.transform = painter.worldTransform();
    state.field = field;
    for (int layer = 0; layer < LayerParamEx::LayerCount; ++layer) {
        LayerData* data = nullptr;
        view.GetLayerParams()->GetLayerData(layer, data);
        state.layerColours << qRgb(data->ColorR, data->ColorG, data->ColorB);
    }
    return state;
}

bool DocumentImageCache::Unchanged(const ViewState& state, MarkShapeContainer& doc) const
{
    // A null image covers the first paint and any paint after Clear.
    if (m_image.isNull() || !(state == m_state) || doc.Size() != m_records.size())
        return false;
    for (int i = 0; i < doc.Size(); ++i) {
        const MarkTool* record = doc[i];
        if (record != m_records[i] || record->GetTool() != m_tools[i]
            || !record->GetTool()->TakeDrawingInputs().SameAs(m_inputs[i]))
            return false;
    }
    return true;
}

void DocumentImageCache::Remember(const ViewState& state, MarkShapeContainer& doc)
{
    m_state = state;
    m_records.clear();
    m_tools.clear();
    m_inputs.clear();
    for (int i = 0; i < doc.Size(); ++i) {
        m_records << doc[i];
        m_tools << doc[i]->GetTool();
        m_inputs << doc[i]->GetTool()->TakeDrawingInputs();
    }
}

bool DocumentImageCache::Draw(QPainter& painter, QRulerView& view, MarkShapeContainer& doc,
                              const QRectF& field, const Scene& scene)
{
    for (int i = 0; i < doc.Size(); ++i) {
        // A missing tool, or one that does not draw from inputs, drops the whole cache, so a later
        // return to built-in shapes never reuses a stale image.
        if (!doc[i]->GetTool() || !doc[i]->GetTool()->DrawsFromInputs()) {
            Clear();
            return false;
        }
    }
    const ViewState state = StateOf(painter, view, field);
    if (!Unchanged(state, doc)) {
        m_image = QImage(state.size, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(view.devicePixelRatioF());
        m_image.fill(view.palette().color(QPalette::Window));
        QPainter image(&m_image);
        image.setRenderHints(painter.renderHints());
        image.setTransform(painter.worldTransform());
        image.setFont(painter.font());
        scene(image);
        image.end();
        // Taken after drawing: a circle builds its edges when first drawn.
        Remember(state, doc);
    }
    painter.save();
    // The image already carries the transform, so it is drawn untransformed at the origin.
    painter.resetTransform();
    painter.drawImage(0, 0, m_image);
    painter.restore();
    return true;
}

void DocumentImageCache::Clear()
{
    m_image = QImage();
    m_records.clear();
    m_tools.clear();
    m_inputs.clear();
}
