#pragma once

#include "ReplacementPage.h"

class Ui_DateVarSet;

// The page of a date part: year, month, week or day, and its replacement texts.
class DateVarSet : public ReplacementPage
{
    Q_OBJECT
public:
    explicit DateVarSet(QWidget* parent = nullptr);
    ~DateVarSet() override;

protected:
    Fields PartFields() override;

private:
    void SetUIText();

    Ui_DateVarSet* ui;
};
