#pragma once

#include "TQTextProxy.h"
#include "TQTextVar.h"

#include <QDialog>

class ConstTextSet;
class DateVarSet;
class MarkShapeContainer;
class PreTextSet;
class SNVarSet;
class SockVarSet;
class TimeVarSet;
class Ui_TextVarSet;

// Creates or edits one part of a variable text: a kind and its page. The
// caller takes the result after an accepted run.
class TextVarSet : public QDialog
{
    Q_OBJECT
public:
    TextVarSet(const TQTextProxy& part, MarkShapeContainer* doc, int position, QWidget* parent);
    ~TextVarSet() override;

    void SetVarType(TextVarType type);
    // Writes the chosen page into the result; false when its page cannot
    // give a part.
    bool Update();
    const TQTextProxy& GetResult() const { return m_Result; }

private slots:
    void on_radioButtonConstText_clicked();
    void on_radioButtonSN_clicked();
    void on_radioButtonDateText_clicked();
    void on_radioButtonTime_clicked();
    void on_radioButtonPrevText_toggled(bool checked);
    void on_radioButtonSocketText_toggled(bool checked);
    void on_pushButtonOK_clicked();
    void on_pushButton_clicked();

private:
    void InitFromInstance(const TQTextProxy& part);
    void SetUIText();
    // The text lines the chosen page would store.
    QStringList StoredTexts() const;

    Ui_TextVarSet* ui;
    MarkShapeContainer* m_pDoc;
    int m_nPosition;
    TQTextProxy m_Result;
    ConstTextSet* m_pConstPage = nullptr;
    SNVarSet* m_pSNPage = nullptr;
    DateVarSet* m_pDatePage = nullptr;
    TimeVarSet* m_pTimePage = nullptr;
    PreTextSet* m_pPrevPage = nullptr;
    SockVarSet* m_pSockPage = nullptr;
};
