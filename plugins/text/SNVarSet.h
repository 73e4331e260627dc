#pragma once

#include "KeptValue.h"
#include "TQTextProxy.h"
#include "UpdateVarSetting.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QTimeEdit;
class SerialNumberVar;
class Ui_SNVarSet;

// The serial-number page of the part dialog: every setting of a serial
// number, on a part of its own until the dialog takes it.
class SNVarSet : public QWidget, public UpdateVarSetting
{
    Q_OBJECT
public:
    explicit SNVarSet(QWidget* parent = nullptr);
    ~SNVarSet() override;

    // Takes a copy of a serial-number part; other kinds are ignored.
    void SetTextVar(const TQTextProxy& part);
    bool Update() override;
    const TQTextProxy& GetTextVar() const { return m_Part; }
    // Shows start, end and current in the chosen number system.
    void FormatSN();
    // A number typed in the chosen number system; 0 when it does not parse.
    // A number beyond signed 64 bits also gives 0, and inRange false.
    qint64 SNFromFormatStr(const QString& text, bool* inRange = nullptr) const;

private slots:
    void on_lineEditStartSn_editingFinished();
    void on_lineEditEndSN_editingFinished();
    void on_comboBoxNumType_currentIndexChanged(int index);
    void on_comboBoxNumType_activated(int index);
    void on_checkBoxFixSize_stateChanged(int state);
    void on_spinBoxFixSize_valueChanged(int value);
    void on_pushButtonSetType_clicked();
    void on_checkBoxIgnoreSN_stateChanged(int state);
    void on_checkBoxReset1_stateChanged(int state);
    void on_checkBoxReset2_stateChanged(int state);
    void on_checkBoxReset3_stateChanged(int state);
    void on_pushButtonAdd_clicked();
    void on_pushButtonDel_clicked();

private:
    void SetUIText();
    void ResetTextFromTQText();
    SerialNumberVar& Part();
    // The value as the fields show it: number system, digits, fixed length.
    QString Shown(qint64 value) const;
    // The number a field holds: what it showed when the operator left it
    // alone (the display may be cut to the fixed length), else what was
    // typed, even when that is the text shown.
    qint64 FieldValue(QLineEdit* field, qint64 shown, bool* inRange) const;
    void ShowOutOfRange();
    void EnableResetSlot(int slot);

    bool m_bReady = false;
    Ui_SNVarSet* ui;
    TQTextProxy m_Part;
    QVector<QCheckBox*> m_vResetBoxes;
    QVector<QTimeEdit*> m_vResetTimes;
    qint64 m_nStart = 0;
    qint64 m_nEnd = 0;
    qint64 m_nCurrent = 0;
    int m_nNumberSystem = 0;
    QStringList m_SkipPatterns;
    QMap<int, QString> m_DigitTable;
    int m_nDigitCount = 16;
    KeptIntValue m_Step;
    KeptIntValue m_MarkCount;
    KeptIntValue m_FixLength;
};
