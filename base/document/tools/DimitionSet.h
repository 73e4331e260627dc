#pragma once

#include "DissimilationParam.h"

#include <QDialog>
#include <QPixmap>
#include <QVector>

class PointArraySprials;
class PointSpirals;
class SprialLineSet;
class Ui_DimitionSet;

// The choice of a path pattern and its parameters. With the type choice it
// is the dissimilation dialog of a selection; without it, the parameter
// editor of one generated object. The point spiral may take its values from,
// and save them to, "ini/DefaultPointSpiralsParam.ini".
class DimitionSet : public QDialog
{
    Q_OBJECT
public:
    DimitionSet(bool offerType, QWidget* parent, bool offerDefaults);
    ~DimitionSet() override;

    void SetPointSpiralPamra(const PointSpiralParam& param, int);
    // Types 3, 4 and 5 select themselves; any other value selects type 1.
    void SetLineSpiralPamra(const PointSpiralParam& param, int type);
    void SetPointsArraySpiralPamra(const PointSprialArrayParam& param, int);
    void GetPointSpiralParam(PointSpiralParam& param) const { param = m_Param.m_PointSpiralParam; }
    void GetLineSpiralParam(PointSpiralParam& param) const { param = m_Param.m_LineSpiralParam; }
    void GetPointsArraySpiralPamra(PointSprialArrayParam& param) const
    {
        param = m_Param.m_PointArrayParam;
    }
    void GetDimitionParam(DissimilationParam& param) const { param = m_Param; }

    void ReadDefaultPointSpiralParam();
    // False when the file could not be written (it keeps what it held).
    bool WriteDefaultPointSpiralParam();
    static QString DefaultsFilePath();

private slots:
    void on_comboBoxType_currentIndexChanged(int index);
    void on_comboBoxType_activated(const QString&) {}
    void on_checkBoxPoints_stateChanged(int state);
    void on_checkBoxUseDefault_stateChanged(int state);
    void on_pushButtonSetDefaultPara_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButton_clicked();

private:
    void ShowDefaultsControls(bool shown);
    // Shows the record of the type in its panel.
    void ReloadPanel(int type);
    bool StoreDefaults(const PointSpiralParam& defaults);
    bool StoreUseDefaults(bool use);
    // "保存失败" with the defaults file's name.
    void ShowSaveFailed();
    // The defaults into the point-spiral record, which the panel then shows.
    void UseDefaults();

    Ui_DimitionSet* ui;
    DissimilationParam m_Param;
    PointSpiralParam m_DefaultParam;
    bool m_bUseDefault = true;
    bool m_bOfferDefaults = false;
    bool m_bBuilding = true;
    QVector<QPixmap> m_Pictures;
    QVector<QWidget*> m_Panels;
    PointSpirals* m_pPointSpirals = nullptr;
    PointArraySprials* m_pPointArray = nullptr;
    PointArraySprials* m_pToPointArray = nullptr;
};
