#pragma once

#include <QDialog>

class MarkTool;
class Ui_RenameMarkTool;

// Edits the display name of the tool a document record holds; OK writes the
// text (an empty one included) as one line, and refuses a line that frames
// the document's records.
class RenameMarkTool : public QDialog
{
    Q_OBJECT
public:
    RenameMarkTool(MarkTool* record, QWidget* parent);
    ~RenameMarkTool() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();

    Ui_RenameMarkTool* ui;
    MarkTool* m_pRecord;
};
