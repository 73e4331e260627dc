#pragma once

#include "ReplacementPage.h"

class Ui_TimeVarSet;

// The page of a time part: hour, minute or second, and its replacement texts.
class TimeVarSet : public ReplacementPage
{
    Q_OBJECT
public:
    explicit TimeVarSet(QWidget* parent = nullptr);
    ~TimeVarSet() override;

protected:
    Fields PartFields() override;

private:
    void SetUIText();

    Ui_TimeVarSet* ui;
};
