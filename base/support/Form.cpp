/*
 * Builds the designer layout into the widget and frees it on destruction.
 */
#include "Form.h"
#include "ui_Form.h"

Form::Form(QWidget* parent) : QWidget(parent), ui(new Ui::Form)
{
    ui->setupUi(this);
}

Form::~Form()
{
    delete ui;
}
