#pragma once

#include "ReplacementTables.h"
#include "TQTextProxy.h"
#include "TQTextVar.h"
#include "UpdateVarSetting.h"

#include <QVector>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

// What the date and the time page share: a kind chosen by radio buttons, the
// user-define switch, and the kind's replacement table listed as "key=text"
// lines, one of which the operator can give a new text. Works on a part of
// its own until the dialog takes it.
class ReplacementPage : public QWidget, public UpdateVarSetting
{
    Q_OBJECT
public:
    // Takes a copy of a part of the page's kind; other kinds are ignored.
    void SetTextVar(const TQTextProxy& part);
    const TQTextProxy& GetTextVar() const { return m_Part; }
    void ResetTextFromTQText();
    bool Update() override;

protected:
    struct Fields
    {
        int& kind;
        bool& userDefine;
        ReplacementTables& tables;
    };

    ReplacementPage(TQTextVar* part, QWidget* parent);
    // The form's controls, after setupUi; the key width of each kind's lines.
    void Bind(QCheckBox* userDefine, QListWidget* list, QLineEdit* edit,
              const QVector<QRadioButton*>& kinds, const QVector<int>& keyWidths);
    virtual Fields PartFields() = 0;

    TQTextProxy m_Part;

private slots:
    void on_checkBoxUserDefine_stateChanged(int state);
    void on_listWidget_currentTextChanged(const QString& line);
    void on_pushButtonUpdate_clicked();
    void KindToggled(bool checked);

private:
    void FillList(int kind);
    int CheckedKind() const;

    TextVarType m_Type;
    QCheckBox* m_pUserDefine = nullptr;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pEdit = nullptr;
    QVector<QRadioButton*> m_vKinds;
    QVector<int> m_vKeyWidths;
};
