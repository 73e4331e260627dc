#pragma once

#include <QDialog>

class FieldEdits;
class MarkToolPoint;
class Ui_MarkPointSet;

// Edits the dwell time of a point tool; writes into the tool only on OK.
class MarkPointSet : public QDialog
{
    Q_OBJECT
public:
    MarkPointSet(MarkToolPoint* tool, QWidget* parent);
    ~MarkPointSet() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();

    Ui_MarkPointSet* ui;
    MarkToolPoint* m_pTool;
    FieldEdits* m_pEdits = nullptr;
};
