#pragma once

#include "LayerData.h"

#include <QWidget>

class FieldEdits;
class QRulerView;

namespace Ui {
class MarkLayerParamForm;
}

// The operator's view of the current document's 20 layers: a table of the
// layers in their colours, and the basic laser and scanner fields of the
// chosen layer, which "应用" writes back. Each operation reads the document
// through MainWindow::GetCurDoc(), and the widgets are the only edit buffer,
// so a field edited and not applied is gone once another layer is chosen;
// only the record last loaded into the fields is kept, so a field the
// operator left stores that record's value, not the one its box rounds it
// to. GUI thread only.
class MarkLayerParamForm : public QWidget
{
    Q_OBJECT
public:
    explicit MarkLayerParamForm(QWidget* parent = nullptr);
    ~MarkLayerParamForm() override;

    // Relabels and disables the rows the configured laser type does not use.
    void ResetUI();
    // Recolours the table from the document's layers; nothing for null.
    void DocChange(QRulerView* doc);
    // Any number outside the 20 layers shows layer 0.
    void SetLayerIndex(int n);
    // Shows the layer of the first selected object without asking about
    // moving objects.
    bool SelectObjChanged();
    // Loads the shown layer of the current document into the fields.
    bool ResetLayerData();
    void SetLayerData();
    void SetLayerDataDefault();
    // Stores the fields into the document's layer.
    void ApplyParam();
    // From the top of the layer-number row to the bottom of "应用".
    int GetWindowsHeight();
    void SetUIText();

private slots:
    void UpdateLayerData();
    void on_tableWidgetLayer_itemSelectionChanged();
    void on_comboBoxLayerIndex_currentIndexChanged(int index);
    void on_pushButtonSetLayerColor_clicked();
    void on_pushButtonSetDefault_clicked();
    void on_checkBoxUseDefault_toggled(bool checked);
    void on_pushButtonApply_clicked();
    void on_pushButtonAdvance_clicked();
    // Edits take effect only with "应用".
    void on_doubleSpinBoxPWM_valueChanged(double) {}
    void on_doubleSpinBoxFre_valueChanged(double) {}
    void on_doubleSpinBoxMarkSpeed_valueChanged(double) {}

private:
    // The current document and the shown layer index when both are usable.
    QRulerView* ShownDoc(int& index) const;
    void FillFields(const LayerData& layer);
    QColor CellColour(int row) const;
    void SetLabelColour(const QColor& colour);
    void SetCellColour(int row, const QColor& colour);

    Ui::MarkLayerParamForm* ui;
    // Cleared while the panel follows the canvas, so the canvas is not asked
    // to move the selection onto the layer it already has.
    bool m_bForwardLayerChange = true;
    // Cleared while a layer is loaded: the use-default box then only
    // enables the fields and stores nothing.
    bool m_bLoading = true;
    // The values the fields were filled with, as the layer (or the default)
    // holds them.
    LayerData m_shown;
    FieldEdits* m_pEdits = nullptr;
};
