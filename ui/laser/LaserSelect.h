#pragma once

#include <QDialog>
#include <QList>

class OperatorEdits;
class QRadioButton;

namespace Ui {
class LaserSelect;
}

// Chooses the laser/card type, the fibre sub-type and whether the card type
// is taken from the card itself; "确认" saves the choice at once. A stored
// type without an entry (shown blank) or an automatic switch stored as
// another value than 0 or 1 stays as stored unless the operator changes it.
class LaserSelect : public QDialog
{
    Q_OBJECT
public:
    explicit LaserSelect(QWidget* parent = nullptr);
    ~LaserSelect() override;

    void SetUIText();
    // The fibre sub-types show only for the fibre type.
    void LaserTypeChanged();
    // Stores and saves the choice; nothing is written when it is the stored
    // one. False when the file could not be written: the choice in use
    // stays as the file holds it.
    bool ApllyLaser();

    // The type index the card's version word names: 4 x bit 7 + bits 5-6.
    static int DetectedTypeIndex(unsigned int word);

private slots:
    void on_checkBox_stateChanged(int state);
    void on_pushButton_clicked();
    void on_comboBoxLaserType_currentIndexChanged(int index);

private:
    Ui::LaserSelect* ui;
    QList<QRadioButton*> m_radioButtons;
    OperatorEdits* m_pEdits = nullptr;
    // The type entry shown on opening (-1: the stored type has none).
    int m_nShownType = -1;
};
