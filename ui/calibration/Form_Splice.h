#pragma once

#include "LayerParamEx.h"
#include "MarkCardTypes.h"
#include "OperatorEdits.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

// The splice test square on the card: the layers sent, the list opened, the
// square of `size` moved by the splice and marked once, unless `stopped`
// says the marking was stopped by the time the list is open. Worker thread.
void MarkSpliceSquare(LayerParamEx& table, MarkType type, int layer, double size,
                      const std::function<bool()>& stopped);

namespace Ui {
class Form_Splice;
}

// The splice compensation: a global shift and rotation of everything marked,
// saved at once and checked with a test square.
class Form_Splice : public QDialog
{
    Q_OBJECT
public:
    Form_Splice(int layer, double speed, double jumpSpeed, QWidget* parent = nullptr);
    ~Form_Splice() override;

    bool IsRunning() const { return m_bRunning; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The operator's close and Esc wait for the square's end; a hide by the
    // program, which cannot wait, ends the square.
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonStop_clicked();

private:
    void SetControlsEnabled(bool enabled);
    // Ends the square under way: its flag, then the card.
    void StopSquare();

    Ui::Form_Splice* ui;
    OperatorEdits m_Edits;
    double m_Layer = 0;
    double m_Speed = 200;
    double m_JumpSpeed = 2000;
    bool m_bRunning = false;
    // The stop flag of the square under way, kept by its worker.
    std::shared_ptr<std::atomic<bool>> m_SquareStop = std::make_shared<std::atomic<bool>>(false);
};
