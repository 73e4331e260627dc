#pragma once

#include <QWidget>

class TQTextProxy;
class Ui_ConstTextSet;

// The constant page of the part dialog: one line of text.
class ConstTextSet : public QWidget
{
    Q_OBJECT
public:
    explicit ConstTextSet(QWidget* parent);
    ~ConstTextSet() override;

    void SetTextVar(const TQTextProxy& part);
    QString GetVarText() const;

private:
    Ui_ConstTextSet* ui;
};
