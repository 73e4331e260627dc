#pragma once

#include "ManualHighCarlibrationData.h"

#include <QDialog>

namespace Ui {
class Form_ShowImportInfo;
}

// The outcome of an import of measured points: a window of its own that
// stays on top, blocks nothing (the dialog that imported may go, and the host
// is not kept out meanwhile) and is deleted when the operator closes it.
class Form_ShowImportInfo : public QDialog
{
    Q_OBJECT
public:
    Form_ShowImportInfo(QWidget* parent, QString rowColumn, QString unknownErr, QString outRows,
                        QString noDataRows, QString lackData, QString centerOffset, QString errSortRows,
                        QString result, QString maxDeviation);
    ~Form_ShowImportInfo() override;

    // Builds and opens the window for a report.
    static Form_ShowImportInfo* Open(const ImportReport& report);
    void SetUIText();

protected:
    // Esc, reject and a hide by the program end the window as its close
    // does: it is deleted.
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_pushButton_OK_clicked();

private:
    Ui::Form_ShowImportInfo* ui;
};
