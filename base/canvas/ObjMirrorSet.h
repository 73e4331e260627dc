#pragma once

#include "MirrorType.h"

#include <QDialog>

class FieldEdits;
class Ui_ObjMirrorSet;

// How to mirror the selection: in place, or as copies mapped beside it at a
// distance, in the family (up/down or left/right) of the type it opens with.
// After OK the caller reads the chosen type and distance.
class ObjMirrorSet : public QDialog
{
    Q_OBJECT
public:
    ObjMirrorSet(MirrorType type, double distance, QWidget* parent);
    ~ObjMirrorSet() override;

    MirrorType m_nMirrorType;
    double m_dbDistance;

private slots:
    void on_pushButtonOK_clicked();
    void on_radioButtonMirror_clicked();
    void on_radioButtonMirrorUp_clicked();
    void on_radioButtonMirrorDonw_clicked();

private:
    bool IsLeftRight() const;
    void SetUI();
    void EnableDistance();

    Ui_ObjMirrorSet* ui;
    FieldEdits* m_pEdits = nullptr;
};
