#pragma once

#include <QDialog>
#include <climits>

class FieldEdits;
class Ui_ArrayObjects;

// The rows, columns and spacings of a rectangular array of copies of the
// selection. The circular array's fields are kept but hidden: the operator
// always edits a rectangular array. OK refuses a request for more copies
// than the document can take, and the dialog stays open.
class ArrayObjects : public QDialog
{
    Q_OBJECT
public:
    ArrayObjects(int rows, int columns, double rowSpacing, double columnSpacing, QWidget* parent);
    ~ArrayObjects() override;

    // 0 rectangular, 1 circular.
    int GetType() const { return m_nType; }
    void GetArrayParam(int& rows, int& columns, double& rowSpacing, double& columnSpacing) const;
    void GetArrayParam(int& count, double& radius, double& startAngle, double& angleIncrement,
                       bool& rotateCopies) const;
    // The most copies OK lets through (no limit until set).
    void SetMaxCopies(int copies) { m_nMaxCopies = copies; }
    // Copies the values taken at OK ask for, besides the selection itself.
    qint64 RequestedCopies() const;

private slots:
    void on_pushButtonOK_clicked();
    void on_radioButtonRect_toggled(bool checked);

private:
    void SetUIText();
    void SetEnabled();

    Ui_ArrayObjects* ui;
    int m_nRows;
    int m_nColumns;
    double m_dbRowSpacing;
    double m_dbColumnSpacing;
    int m_nType = 0;
    int m_nCount = 5;
    double m_dbRadius = 10.0;
    double m_dbStartAngle = 0.0;
    double m_dbAngleIncrement = 30.0;
    bool m_bRotate = false;
    int m_nMaxCopies = INT_MAX;
    FieldEdits* m_pEdits = nullptr;
};
