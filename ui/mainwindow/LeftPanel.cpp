/*
 * Wraps the designer form. The accessors hand out the three area frames to be used as parents, and
 * each Add method appends a widget to one of the form's layouts.
 */
#include "LeftPanel.h"
#include "ui_LeftPanel.h"

LeftPanel::LeftPanel(QWidget* parent) : QFrame(parent), ui(new Ui::LeftPanel)
{
    ui->setupUi(this);
}

LeftPanel::~LeftPanel()
{
    // The form object is created in the constructor and freed here with the panel.
    delete ui;
}

QWidget* LeftPanel::ObjList() const
{
    return ui->frameObjList;
}

QWidget* LeftPanel::StatusView() const
{
    return ui->frameStatus;
}

QWidget* LeftPanel::FileList() const
{
    return ui->frameFileList;
}

void LeftPanel::AddListWidget(QWidget* widget)
{
    ui->verticalLayout->addWidget(widget);
}

void LeftPanel::AddStatusWidged(QWidget* widget)
{
    ui->verticalLayout_4->addWidget(widget);
}

void LeftPanel::AddFileWidged(QWidget* widget)
{
    ui->verticalLayout_2->addWidget(widget);
}
