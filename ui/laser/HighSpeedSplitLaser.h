#pragma once

#include <QDialog>
#include <QPixmap>

class OperatorEdits;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QTimer;

namespace Ui {
class HighSpeedSplitLaser;
}

// Settings of the beam-split card beside the marking card: the switching
// parameters (sent in one command and kept in group "HighSPeedS" of
// "ini/GlassSystemPara.ini"), the galvo position of each of the four light
// paths, jogging, a live view of the card's state every 200 ms, and two
// tests. Only marking card number 0 may change anything. Enter in a field
// saves, as "保存" is the dialog's OK; it never presses another button, each
// of which acts on the beam-split card.
class HighSpeedSplitLaser : public QDialog
{
    Q_OBJECT
public:
    // The beam-split card's control commands, as the marking card takes them.
    enum Command : unsigned short {
        SetPara = 0x4855,
        GetState = 0x4955,
        MoveScan = 0x4A55,
        SetLightPos = 0x4B55,
    };

    struct Settings {
        int Para_Delay = 10;
        int Para_Vel = 30;
        int Para_WaitLaserEnd = 0;
        int Para_WaitGratingRunEnd = 0;
        int Para_SelLaserType = 0;
        int Para_GlassClosedloop = 0;
        int Para_SpectralMode = 0;
        int Para_AnswerType = 0;

        bool operator==(const Settings& other) const;
        bool operator!=(const Settings& other) const { return !(*this == other); }
    };

    explicit HighSpeedSplitLaser(QWidget* parent = nullptr);
    ~HighSpeedSplitLaser() override;

    // The parameter word of the set command; the speed takes bits 0-7.
    static unsigned int ParameterWord(const Settings& settings);

    void SetUIText();
    void ReadParaFormINI();
    // Writes the eight keys and syncs; false when the file could not be written.
    bool WriteParaToINI();
    // Applies the split system in memory to the check boxes; modes 0 and 1
    // force their flags and save when the stored ones differ.
    void UpdataShowSpectralMode();

    bool IsRefused() const { return m_bRefused; }

protected:
    // The live view runs while the dialog is shown: every way it ends stops
    // it, so an ended dialog sends the card nothing more.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_pushButtonSave_clicked();
    void on_checkBoxWaitShut_stateChanged(int);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void OnUpdate();
    void on_pushButtonSetPos1_clicked() { SetPathPosition(1); }
    void on_pushButtonSetPos2_clicked() { SetPathPosition(2); }
    void on_pushButtonSetPos3_clicked() { SetPathPosition(3); }
    void on_pushButtonSetPos4_clicked() { SetPathPosition(4); }
    void on_pushButtonMovePos1_clicked() { MoveToPath(1); }
    void on_pushButtonMovePos2_clicked() { MoveToPath(2); }
    void on_pushButtonMovePos3_clicked() { MoveToPath(3); }
    void on_pushButtonMovePos4_clicked() { MoveToPath(4); }
    void on_radioButtonVKN_clicked();
    void on_radioButtonCommon_clicked();
    void on_radioButtonCustom_clicked();
    void on_pushButtonShutTimeTest_clicked();
    void on_pushButtonTest_clicked();

private:
    // Sends one command to the beam-split card; the replies start cleared.
    void Send(unsigned short command, unsigned int p1, unsigned int p2, unsigned int* r1 = nullptr,
              unsigned int* r2 = nullptr);
    unsigned int CurrentPosition();
    void SetPathPosition(int path);
    void MoveToPath(int path);
    void Jog(int direction);
    void SaveSettings();
    // The flag of a check box as a save takes it.
    int FlagToSave(const QCheckBox* box, int inMemory) const;
    void SetLamp(QLabel* lamp, bool red);

    Ui::HighSpeedSplitLaser* ui;
    Settings m_settings;
    // What the file holds, as read or last written.
    Settings m_stored;
    OperatorEdits* m_pEdits = nullptr;
    QButtonGroup* m_pSystemGroup = nullptr;
    QButtonGroup* m_pAnswerGroup = nullptr;
    QTimer* m_pTimer = nullptr;
    QPixmap m_pixGreen;
    QPixmap m_pixRed;
    bool m_bRefused = false;
};
