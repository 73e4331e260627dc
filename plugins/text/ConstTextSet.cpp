/*
 * Shows a constant part's text in one line edit for the operator to change, and reads it back.
 */
#include "ConstTextSet.h"

#include "TQTextProxy.h"
#include "TQTextVar.h"
#include "ui_ConstTextSet.h"

ConstTextSet::ConstTextSet(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_ConstTextSet)
{
    ui->setupUi(this);
}

ConstTextSet::~ConstTextSet()
{
    delete ui;
}

void ConstTextSet::SetTextVar(const TQTextProxy& part)
{
    const bool constant = !part.IsEmpty() && part->VarType() == TextVarType_Const;
    // An empty proxy or a part of another type shows "Text" instead.
    ui->lineEditText->setText(constant ? part->GetCurText(nullptr) : QStringLiteral("Text"));
}

QString ConstTextSet::GetVarText() const
{
    return ui->lineEditText->text();
}
