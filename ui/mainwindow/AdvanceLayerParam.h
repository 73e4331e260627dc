#pragma once

#include "LayerData.h"

#include <QDialog>

class EditPower;
class FieldEdits;
class FormLYLaserWave;
class LayerParamEx;
class ListPFEdit;
class QResizeEvent;

namespace Ui {
class AdvanceLayerParam;
}

// The parameters of one layer that the layer panel does not show: delays,
// the single-point time, wobble, and the point and line power waveforms; and
// the document's table of Modbus laser waveforms. It edits a copy of the
// layer, which the caller takes after an accepted exec(); only the waveform
// table is written into the document directly, on "确认".
class AdvanceLayerParam : public QDialog
{
    Q_OBJECT
public:
    AdvanceLayerParam(const LayerData& layer, LayerParamEx* params, QWidget* parent = nullptr);
    ~AdvanceLayerParam() override;

    const LayerData& GetLayerData() const { return m_layer; }

private slots:
    void pushBtnClicked();
    void on_checkBoxEnableWob_stateChanged(int state);
    void tabPageChanged(int index);
    void on_AdvanceLayerParam_accepted() {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitUI();
    void SetUIText();
    QWidget* NewWavePage(ListPFEdit* list, EditPower* view);
    void SetUIPos();

    LayerData m_layer;
    LayerParamEx* m_pParams;
    Ui::AdvanceLayerParam* ui;
    ListPFEdit* m_pPointList = nullptr;
    ListPFEdit* m_pLineList = nullptr;
    EditPower* m_pPointView = nullptr;
    EditPower* m_pLineView = nullptr;
    FormLYLaserWave* m_pLaserWave = nullptr;
    FieldEdits* m_pEdits = nullptr;
};
