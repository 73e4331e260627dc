// The main window's editing panels in the right column: building them and
// the calls that keep them on the current document.

#include "MainWindow.h"

#include "MarkLayerParamForm.h"
#include "QRulerView.h"
#include "RightPanel.h"

void MainWindow::BuildEditingPanels()
{
    m_pLayerParamForm = new MarkLayerParamForm();
    m_pRightPanel->AddWnd(m_pLayerParamForm);
    m_pLayerParamForm->setEnabled(false);
}

void MainWindow::LayerIndexChanged(int layer)
{
    if (QRulerView* view = GetCurDoc())
        view->SetCurrentLayer(layer);
}
