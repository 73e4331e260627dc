/*
 * Passes the parent on to QDialog and adds no behaviour of its own.
 */
#include "TQDialog.h"

TQDialog::TQDialog(QWidget* parent) : QDialog(parent)
{
}

TQDialog::~TQDialog() = default;
