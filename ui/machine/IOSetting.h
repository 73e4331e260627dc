#pragma once

#include "IOFuncList.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <QVector>
#include <functional>

class IOOutputSet;
class OperatorEdits;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class IOSetting;
}

// Everything that ties the machine to the card's 32 inputs and 32 outputs:
// a live view of them with output, wave and red-light tests and editable
// names (tab 0), the IO functions with their input and output patterns
// (tab 1) and the output signals: finish signal, tower lights, ready signal,
// protective gas, inversion and the safety response (tab 2). One dialog per
// main window, a child of it, shown without blocking and kept on top; the
// tabs save independently and the names are stored as they are typed.
// However the dialog ends (closed, Esc, rejected, hidden by the program or
// destroyed with the main window) its live view stops and every output its
// tests switched goes back to the level it had before. Its buttons switch
// outputs or save, and it has no OK: Enter in a field presses none of them.
class IOSetting : public QDialog
{
    Q_OBJECT
public:
    // The dialog, created on first use with the given parent, or without one
    // the main window.
    static IOSetting* Instance(QWidget* parent = nullptr);
    ~IOSetting() override;
    // Refreshes the signal captions, then shows the dialog.
    static void ShowWindow();
    // bit taken modulo 32.
    static unsigned int SetBitValue(unsigned int& word, unsigned int bit, unsigned int on);

    // The refresh of the names: every name from "IOName.ini" again, then the
    // captions of the outputs and inputs the laser type uses.
    void ChangeIOTextShow();
    void SetInputStatus(unsigned int inputs);
    void SetOutputStatus(unsigned int outputs);
    // The view timer's id, -1 while no view timer runs.
    int ViewTimerId() const { return m_nTimerId; }

    static IOSetting* m_pIOSettingInstance;
    // The waveform number the wave test puts out next.
    static int nWave;

signals:
    // The output signals were saved.
    void UpdateValues();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_checkBoxSetIOName_stateChanged(int state);
    void on_checkBoxEnableInput_stateChanged(int state);
    void on_checkBoxEnableOutput_stateChanged(int state);
    void on_comboBoxSignalName_currentIndexChanged(int index);
    void on_pushButtonSave_clicked();
    void on_pushButtonSaveOut_clicked();
    void on_comboBoxClearType_currentIndexChanged(int index);
    void on_checkBoxEnableEndSignal_stateChanged(int state);
    void on_checkBoxDelay_stateChanged(int state);
    void on_spinBoxDelayTime_valueChanged(int value);
    void on_pushButton_clicked();
    void on_pushButtonRedCtrl_clicked();

private:
    // Connected explicitly, never by name (a widget of the form is called
    // "checkBox" and is no name-edit switch).
    void on_checkBox_stateChanged(int state);
    void on_textChanged(const QString& text);
    void on_SetOutputClick();
    void on_checkBoxIOFunc_stateChanged(int state);

    explicit IOSetting(QWidget* parent);

    void InitUI();
    void InitOutput();
    void SetUIText();
    void SetOutSignalUI();
    void LoadIONames();
    void FillOutputFields();
    // From here on a changed output field counts as the operator's.
    void WatchOutputFields();
    // The output tab's values into a store (memory only).
    void TakeOutputFields(IOOutputSet& outputs) const;
    void StopViewTimer();
    // Runs one of the tests that switch outputs, noting the level each output
    // it changed had before the dialog first changed it.
    void SwitchOutputs(const std::function<void()>& test);
    // Every output the tests changed back to that level.
    void PutOutputsBack();
    // The red-light button's caption and next level for the output's level.
    void ShowRedLight(bool on);
    // The record the function editor shows, or null.
    IOFuncList* CurrentFunction();
    static void EnableBoxes(const QVector<QCheckBox*>& boxes, bool enable);
    static void PaintLamps(const QVector<QPushButton*>& lamps, unsigned int litBits, unsigned int& shown,
                           bool& painted, const QIcon& lit, const QIcon& dark);

    Ui::IOSetting* ui;
    QVector<QLineEdit*> m_vecOutNameEdit;
    QStringList m_vecOutName;
    QVector<QPushButton*> m_vecOutLamp;
    QVector<QLineEdit*> m_vecInNameEdit;
    QVector<QPushButton*> m_vecInLamp;
    QStringList m_vecInName;
    QString m_strIONamePath;
    int m_nTimerId = -1;
    QIcon m_iconLit;
    QIcon m_iconDark;
    QVector<QLabel*> m_vecInLabel;
    QVector<QCheckBox*> m_vecInMask;
    QVector<QCheckBox*> m_vecInValue;
    QVector<QLabel*> m_vecOutLabel;
    QVector<QCheckBox*> m_vecOutMask;
    QVector<QCheckBox*> m_vecOutValue;
    QVector<IOFuncList> m_vecFunc;
    // Which output fields the operator has edited.
    OperatorEdits* m_pEdits = nullptr;
    // False while a record is copied into the editor: edits are then not taken.
    bool m_bInit = true;
    bool m_bRedNext = false;
    // The card's outputs (as the pins stand) the tests changed, and the levels
    // they had before.
    unsigned int m_nSwitchedOutputs = 0;
    unsigned int m_nLevelsBefore = 0;
    // The last name typed could not be written (the operator was told).
    bool m_bNamesUnwritten = false;
    // The lit bits the lamps show; repainted only where they change.
    unsigned int m_nShownInputs = 0;
    unsigned int m_nShownOutputs = 0;
    bool m_bInputsPainted = false;
    bool m_bOutputsPainted = false;
};
