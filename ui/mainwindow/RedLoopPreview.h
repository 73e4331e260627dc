#pragma once

#include <QDialog>

class QRulerView;

namespace Ui {
class RedLoopPreview;
}

// A small window that keeps a red-light preview of the selected objects
// looping while it is open, with four arrow buttons that nudge the selection,
// so the operator aligns the job to the workpiece by watching the pointer.
// The run box runs the preview and the canvas moves the objects; the window
// only starts, stops and asks. GUI thread only.
class RedLoopPreview : public QDialog
{
    Q_OBJECT
public:
    explicit RedLoopPreview(QWidget* parent = nullptr);
    ~RedLoopPreview() override;

protected:
    // The preview runs from each show to the window's end, whichever way it
    // ends: its close, Esc, reject() and a hide by the program all hide it.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_pushButtonUp_clicked();
    void on_pushButtonDown_clicked();
    void on_pushButtonLeft_clicked();
    void on_pushButtonRight_clicked();

private:
    // dx and dy in units of the canvas's key move distance, as shown on the
    // screen; an inverted Y axis turns both round.
    void Nudge(int dx, int dy);
    // Stops the preview this window runs, if it still runs; another run
    // of the box (one started after a stop ended the preview) goes on.
    void EndPreview();

    Ui::RedLoopPreview* ui;
    QRulerView* m_pDoc = nullptr;
    // The run box runs this window's preview (the box refuses it beside
    // another run, and the window then goes).
    bool m_bPreviewing = false;
};
