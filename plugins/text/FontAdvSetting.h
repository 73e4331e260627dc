/*
 * Declares the advanced font dialog, which reads and writes the owner's FontAdv values through
 * ToolTextSet::AdvValues.
 */
#pragma once

#include "KeptValue.h"
#include "ToolTextSet.h"

#include <QDialog>

class QAbstractButton;
class Ui_FontAdvSetting;

// Alignment, bold, italic and the arc settings of the text dialog's copies.
class FontAdvSetting : public QDialog
{
    Q_OBJECT
public:
    explicit FontAdvSetting(ToolTextSet* owner, QWidget* parent = nullptr);
    ~FontAdvSetting() override;

private slots:
    void on_pushButtonAlignLeft_clicked();
    void on_pushButtonAlignCenter_clicked();
    void on_pushButtonAlignRight_clicked();
    void on_checkBoxEnableCircleText_stateChanged(int state);
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void AlignClicked(QAbstractButton* button);
    QVector<bool> AlignState() const;
    void EnableArcSettings(bool enable);

    Ui_FontAdvSetting* ui;
    // False during construction and while AlignClicked unchecks buttons.
    bool m_bReady = false;
    ToolTextSet* m_pOwner;
    // Left, center and right checked states as first shown; OK compares against them.
    QVector<bool> m_vShownAlign;
    // Give back the stored radius and base angle while their boxes are unchanged.
    KeptValue m_Radius;
    KeptValue m_BaseAngle;
};
