#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

class FieldEdits;
class QDoubleSpinBox;
class QRulerView;
class SystemParam;

namespace Ui {
class SystemSet;
}

// The machine-wide settings: canvas, custom interface, main control values,
// user management and automatic log-out, the Modbus laser, the log types,
// the work mode and its features, the card library's buffers, the camera
// link and the static address, the second host port, the duplicate check and
// three run behaviours. Values are read once when the dialog is built;
// "确认" writes, saves and applies all of them and leaves the dialog open.
class SystemSet : public QDialog
{
    Q_OBJECT
public:
    explicit SystemSet(QWidget* parent = nullptr);
    ~SystemSet() override;

    // In weld and custom mode without "缓升缓降" the point and line
    // waveforms of every layer of the document are switched off (in memory,
    // without an undo step); otherwise, or without a document, nothing.
    static void ApplyWaveformSwitch(QRulerView* document);

public slots:
    void OnCCDClientChange();
    void SetAndSaveData();

private slots:
    void on_pushButtonOK_clicked();
    void on_checkBoxEnableUser_clicked(bool checked);
    void on_pushButtonExportLog_clicked();
    void on_comboBoxCustomType_currentIndexChanged(int index);
    void on_radioButtonCustomMode_toggled(bool checked);

private:
    void SetUIText();
    void LoadValues();
    void ShowWorkMode();
    void UpdateCustomUI();
    void SetFeatureBoxesVisible(bool visible);
    // The dialog's values into a settings object (memory only); the object
    // holds the stored values, which untouched fields keep.
    void TakeValues(SystemParam* settings) const;
    void TakeCanvas(SystemParam* settings) const;
    // Stores and applies a changed static address; an address that is not
    // complete is refused and the stored one kept. A file not written is
    // added to failed and the network is left alone.
    void ApplyStaticIP(QStringList& failed);

    Ui::SystemSet* ui;
    QTimer m_timerCCD;
    // Which number fields the operator has edited: the others keep their
    // stored values, held to the field's range.
    FieldEdits* m_pEdits = nullptr;
};
