// The main window's editing panels in the right column: building them and
// the calls that keep them on the current document.

#include "MainWindow.h"

#include "MarkLayerParamForm.h"
#include "QRulerView.h"

void MainWindow::LayerIndexChanged(int layer)
{
    if (QRulerView* view = GetCurDoc())
        view->SetCurrentLayer(layer);
}
