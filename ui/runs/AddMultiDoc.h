#pragma once

#include "TQDialog.h"

#include <QVector>

class QCheckBox;
struct TrigerDoc;

namespace Ui {
class AddMultiDoc;
}

// The editor of one job entry: the document it marks and its input pattern,
// as a row of 32 mask boxes (the inputs that take part) over a row of 32
// value boxes (the values they must have). Ten inputs can be chosen. The
// entry is written only when OK succeeds.
class AddMultiDoc : public TQDialog
{
    Q_OBJECT
public:
    // `edit`: the entry keeps its document and only its pattern changes.
    AddMultiDoc(TrigerDoc* doc, bool edit, QWidget* parent = nullptr);
    ~AddMultiDoc() override;

    void InitUI();
    void SetUIText();
    // The documents of "MarkFile", by their names less ".mkf".
    void LoadFiles();

public slots:
    void OnCheckStateChange(int nState);
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void Refuse(const char* text);

    TrigerDoc* m_pDoc;
    Ui::AddMultiDoc* form;
    QVector<QCheckBox*> m_vecMask;
    QVector<QCheckBox*> m_vecValue;
};
