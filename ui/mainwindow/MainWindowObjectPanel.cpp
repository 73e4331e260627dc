// The main window's share of the right column: the property panel, the
// motion jog panel and the layer panel, where the window places them, and
// the enabling of the property panel by document and right.

#include "MainWindow.h"

#include "AuthorityManager.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MarkLayerParamForm.h"
#include "MarkToolProperty.h"
#include "MotionWidget.h"
#include "MoveCardManager.h"
#include "RightPanel.h"

#include <QLayout>
#include <QResizeEvent>

#include <algorithm>

namespace {
// The property panel's share of the column's top.
const int kPropertyPanelHeight = 185;
}

void MainWindow::BuildObjectPanels()
{
    m_pMarkToolProperty = new MarkToolProperty();
    m_pRightPanel->AddWnd(m_pMarkToolProperty);
    const IMarkCardBase* card = MarkCardInstance::Instance();
    if (card && card->HasMotion() && MoveCardManager::IsEnableMoveCard()) {
        m_pMotionWidget = new MotionWidget();
        m_pRightPanel->AddWnd(m_pMotionWidget);
    }
    m_pLayerParamForm = new MarkLayerParamForm();
    m_pRightPanel->AddWnd(m_pLayerParamForm);

    // The column's layout would move the panels back at its next activation:
    // the window places them itself whenever the column's size changes.
    m_pRightPanel->layout()->setEnabled(false);
    connect(m_pRightPanel, &RightPanel::SizeChanged, this, &MainWindow::on_rightWigetSizeChange);
    m_pMarkToolProperty->setEnabled(false);
    m_pLayerParamForm->setEnabled(false);
}

void MainWindow::on_rightWigetSizeChange(QResizeEvent* event)
{
    if (!m_pMarkToolProperty || !m_pLayerParamForm)
        return;
    const QSize column = event ? event->size() : m_pRightPanel->size();
    m_pMarkToolProperty->setGeometry(0, 0, column.width(), kPropertyPanelHeight);
    int layerTop = kPropertyPanelHeight;
    if (m_pMotionWidget) {
        const int height = m_pMotionWidget->height();
        m_pMotionWidget->setGeometry(0, layerTop, column.width(), height);
        layerTop += height;
    }
    m_pLayerParamForm->setGeometry(0, layerTop, column.width(), std::max(0, column.height() - layerTop));
}
