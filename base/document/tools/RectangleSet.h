#pragma once

#include <QDialog>

class FieldEdits;
class MarkToolRectangle;
class Ui_RectangleSet;

// Edits the rounded corners of a rectangle; writes into the tool only on OK.
class RectangleSet : public QDialog
{
    Q_OBJECT
public:
    RectangleSet(MarkToolRectangle* tool, QWidget* parent);
    ~RectangleSet() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();
    void on_checkBoxRound_stateChanged(int state);

private:
    Ui_RectangleSet* ui;
    MarkToolRectangle* m_pTool;
    FieldEdits* m_pEdits = nullptr;
};
