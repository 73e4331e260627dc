#pragma once

#include "DebugInfoType.h"

#include <QFrame>
#include <QModelIndex>
#include <QString>

class QEvent;
class QLabel;

namespace Ui {
class StatuseView;
}

// The upper block of the left column: four buttons that move the selected
// objects of the current document in the marking order, a hidden strip with
// the protective-gas and red-pointer outputs, and the status list, whose
// lines the rest of the system writes through the main window's status sink.
// GUI thread only.
class StatuseView : public QFrame
{
    Q_OBJECT
public:
    explicit StatuseView(QWidget* parent = nullptr);
    ~StatuseView() override;

    // Appends a line; every type looks the same.
    void ShowText(const QString& text, DebugInfoType type);
    void ClearText();

    // Caption and state of an output; a negative output number is not
    // assigned: the indicator is disabled and keeps its picture.
    void SetRedLight(int output, const QString& name);
    void SetProtectGas(int output, const QString& name);
    QLabel* RedLabel() const;
    QLabel* GasLabel() const;

    // A press on one of the two indicators, when the view watches them,
    // switches that output; the press goes on to the indicator.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_listWidget_doubleClicked(const QModelIndex& index);
    void on_pushButtonMoveUp_clicked();
    void on_pushButtonMoveTop_clicked();
    void on_pushButtonMoveDown_clicked();
    void on_pushButtonMoveBotton_clicked();

private:
    void ShowOutput(QLabel* indicator, bool on);

    Ui::StatuseView* ui;
};
