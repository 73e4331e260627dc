/*
 * Sets up the designer form when built and deletes it when destroyed.
 */
#include "LogView.h"
#include "ui_LogView.h"

LogView::LogView(QWidget* parent) : QWidget(parent), ui(new Ui::LogView)
{
    ui->setupUi(this);
}

LogView::~LogView()
{
    delete ui;
}
