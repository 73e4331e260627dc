/*
 * Hosts the added panels in the designer's vertical layout and forwards every resize as a signal,
 * so the window can place them itself.
 */
#include "RightPanel.h"
#include "ui_RightPanel.h"

RightPanel::RightPanel(QWidget* parent) : QWidget(parent), ui(new Ui::RightPanel)
{
    ui->setupUi(this);
}

RightPanel::~RightPanel()
{
    delete ui;
}

void RightPanel::AddWnd(QWidget* widget)
{
    ui->verticalLayout->addWidget(widget);
}

void RightPanel::resizeEvent(QResizeEvent* event)
{
    emit SizeChanged(event);
}
