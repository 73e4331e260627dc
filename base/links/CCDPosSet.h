#pragma once

#include <QDialog>
#include <QPointF>
#include <QVector>

namespace Ui {
class CCDPosSet;
}

// Editor of the camera's photo positions: pick one, type its X and Y or take
// them from the canvas with F6 in teaching mode, move the galvo there, save.
// The main window shows one shared, modeless instance; the camera step's
// dialog opens a modal one of its own. Edits stay in the dialog until saved.
class CCDPosSet : public QDialog
{
    Q_OBJECT
public:
    explicit CCDPosSet(QWidget* parent = nullptr);
    ~CCDPosSet() override;

    // Creates the shared instance on first use and shows it when hidden, with
    // the positions as they are stored now.
    static void ShowCCDPosSet(QWidget* parent);
    // Replaces the shared instance with a new one under this parent.
    static void InitCCDPosSet(QWidget* parent);
    static bool IsVisible();
    // The canvas's F6 in teaching mode: the point goes into the shared
    // instance's X and Y when it is visible.
    static void SetCurrentPos(QPointF p);
    // Closes a visible shared instance as accepted.
    static void HideCCDPos();

    static CCDPosSet* m_pCCDPosInstance;

public slots:
    void SetUIText();

private slots:
    void on_comboBoxCCDPos_currentIndexChanged(int index);
    void on_comboBoxCCDPos_activated(const QString& text);
    void on_doubleSpinBoxXPos_valueChanged(double value);
    void on_doubleSpinBoxYPos_valueChanged(double value);
    void on_pushButtonMove2_clicked();
    void on_pushButton_clicked();

private:
    void LoadStoredPositions();
    void ShowPosition(int index);

    Ui::CCDPosSet* ui;
    QVector<QPointF> m_positions;
    bool m_bReady = false;
};
