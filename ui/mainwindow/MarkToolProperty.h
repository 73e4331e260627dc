#pragma once

#include "QRulerView.h"

#include <QFrame>
#include <QString>

class CenterType;
class QDoubleSpinBox;

namespace Ui {
class MarkToolProperty;
}

// The object property panel at the top of the right column: position of the
// selection's reference point, its size and angle, the work flag, the fill
// settings and the nudge step. It keeps no copy of the document: every change
// goes through the current canvas, which records the undo copy and reports
// the new selection back, and the panel shows that report.
class MarkToolProperty : public QFrame
{
    Q_OBJECT
public:
    explicit MarkToolProperty(QWidget* parent = nullptr);
    ~MarkToolProperty() override;

    // Shows the canvas (null: none) and follows its selection reports.
    void SetRulerView(QRulerView* view);
    QRulerView* GetRulerView() const { return m_pRulerView; }
    CenterType* GetCenterType() const { return m_pCenterType; }

    void SetUIText();
    void SetUIPos();

public slots:
    void SelectObjChange(double dbX, double dbY, double dbW, double dbH, double dbAngle, int nWorkType,
                         int nSelectedCnt);
    void SelectObjChange();
    void BasePointChanged(BasePoint bp);
    void Move2Center();
    void ChangePosX(double dbPosx);
    void ChangePosY(double dbPosY);
    void ChangeWidth(double dbWidht);
    void ChangeHeight(double dbHeight);
    void ChangeAngle(double dbAngle);
    // The width box's value, also while the panel fills its own fields.
    void ChangeWidth();
    void MoveDistChanged(QString str);

private slots:
    void on_pushButtonApply_clicked();
    void on_pushButtonFill_clicked();
    void on_comboBoxWorkType_currentIndexChanged(int index);

private:
    // The selection of the shown canvas when a change may be made now: not
    // while the panel fills its fields, with a canvas, a selection and the
    // right to edit objects.
    bool EditableSelection(double& x, double& y, double& w, double& h, double& angle) const;
    bool MayEdit() const;
    void ShowSelection(double x, double y, double w, double h, double angle);
    void ShowWorkTypeAndFill(int workType);
    void ScaleWidth(double width, double x, double y, double w);
    // Type-7 note: "工具", the selected indexes, then the text.
    void NoteChange(const QString& text);
    void NoteChange(const char* phrase, double value);

    Ui::MarkToolProperty* ui;
    CenterType* m_pCenterType = nullptr;
    QRulerView* m_pRulerView = nullptr;
    QMetaObject::Connection m_connSelect;
    // False only while the panel writes the selection into its own fields.
    bool m_bUpdate = true;
};
