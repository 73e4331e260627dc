#pragma once

#include <QDialog>

class FieldEdits;
class MarkShapeContainer;
class MarkToolCircle;
class QDoubleSpinBox;
class Ui_CricleSet;

// Edits the radii, segment count and angles of a circle; writes into the tool
// only on OK. Opened from the object list it can also add copies of the circle
// with the values shown.
class CricleSet : public QDialog
{
    Q_OBJECT
public:
    CricleSet(MarkToolCircle* tool, MarkShapeContainer* doc, QWidget* parent);
    CricleSet(MarkToolCircle* tool, QWidget* parent);
    ~CricleSet() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonCopyNewObj_clicked();

private:
    void SetUIText();
    // A field's value; a field the operator left keeps the tool's value,
    // also one the field cannot show (a mirrored circle's negative radius):
    // OK on what nobody touched changes nothing.
    double Field(const QDoubleSpinBox* box, double stored) const;
    double RadiusX() const;
    double RadiusY() const;
    int Segments() const;
    double StartAngle() const;
    double EndAngle() const;
    // Tells the operator when the values shown would make an arc of more
    // points than a circle may have.
    bool TooManyPoints();

    Ui_CricleSet* ui;
    MarkToolCircle* m_pTool;
    MarkShapeContainer* m_pDoc;
    FieldEdits* m_pEdits = nullptr;
};
