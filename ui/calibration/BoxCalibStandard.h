#pragma once

#include "MarkBoxThread.h"
#include "OperatorEdits.h"
#include "StandardCalibParam.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

class QDoubleSpinBox;

namespace Ui {
class BoxCalibStandard;
}

// The standard box calibration values: edited here, handed to the card and
// saved, then checked with the test figure in red light or with the laser.
class BoxCalibStandard : public QDialog
{
    Q_OBJECT
public:
    BoxCalibStandard(int layer, double speed, double jumpSpeed, QWidget* parent = nullptr);
    ~BoxCalibStandard() override;

    void InitFromParam();
    void SetUIText();
    void SetUIStatus(bool marking);
    void MarkCalibRect(double size);
    bool IsMarking() const { return m_bMarking; }

public slots:
    void OnMarkFinish();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The operator's close and Esc wait for the figure's end; a hide by the
    // program, which cannot wait, ends the figure.
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

public:
    // What storing a record came to.
    struct StoreOutcome {
        // The card library's code: 0, or 1 without a card, took the record.
        int code = 0;
        // Files that could not be written: the card was not asked.
        QStringList unwritten;
        // The field size changed under a high-precision table.
        bool tableStale = false;
        bool Stored() const { return unwritten.isEmpty() && (code == 0 || code == 1); }
    };
    // Saves the record with the field scale keys, then hands it to the card;
    // the record in use takes it only when both are done. A failure at any
    // step leaves the files, the card and the record in use as they were.
    // Any thread (the host's task uses it).
    static StoreOutcome StoreRecord(const StandardCalibParam& record);

private:
    // A number field and the record's value it edits.
    struct NumberField {
        QDoubleSpinBox* box;
        double StandardCalibParam::*value;
    };
    QVector<NumberField> NumberFields() const;
    // The record with the operator's edits; a field not edited keeps the
    // record's value, which its box may show rounded or clamped.
    StandardCalibParam RecordFromWidgets() const;
    void OpenScaleCalculator(QDoubleSpinBox* scale, double StandardCalibParam::*stored);
    // Hands the record to the card and saves it with the field scale keys;
    // false (with a box) when the card library refused it.
    bool ApplyRecord(const StandardCalibParam& record);

    Ui::BoxCalibStandard* ui;
    OperatorEdits m_Edits;
    MarkBoxThread m_MarkThread;
    bool m_bMarking = false;
    int m_Layer;
    double m_Speed;
    double m_JumpSpeed;
};
