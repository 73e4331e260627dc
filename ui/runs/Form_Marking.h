#pragma once

#include "MarkingThread.h"
#include "TQDialog.h"

#include <QDateTime>
#include <QTimer>

class QRulerView;

namespace Ui {
class FormMarking;
}

// The run box: the operator marks the current document from here, as a work
// run, a red-light or a border preview, once or looped, and pauses, resumes
// and stops it. It shows the run's state, the time of the last pass and a
// counter of passes kept in "ini/Marking.ini". One box per process, a child
// of the main window.
class Form_Marking : public TQDialog
{
    Q_OBJECT
public:
    static void InitWindow(QWidget* parent);
    static void ShowWindow(QWidget* parent);
    static Form_Marking* Instance() { return m_pFormMarking; }

    explicit Form_Marking(QWidget* parent = nullptr);
    ~Form_Marking() override;

    // A run request (run input, F6); `redLoopFlag`: it interrupts a red-light
    // loop preview, which starts again when the work run has ended.
    void StartMark(bool redLoopFlag);
    // A red-light preview with the box's own choices; returns at once.
    void StartMarkPreview();
    // A looped preview from the red-light loop window; returns at once. True
    // when the box runs that preview now (started, resumed, or already
    // running); false when refused beside another run, the box's own
    // other runs included.
    bool StartMarkPreview(bool selectedOnly, bool loop, int delayMs, MarkType type);
    void PauseMark();
    void ReStartMark();
    void StopMark();
    // Shutdown has begun: no run starts from now on, kept starts included.
    void CloseRun();
    // Stops a run and waits for the worker, processing events (shutdown).
    void EndRun();

    // This box's own looped red-light preview runs (a marking of another
    // source on the card is none).
    bool IsRedLoopRun();
    // The worker runs a looped red-light preview, or the work pass of a run
    // request that interrupted one and leads back into it; no stop was asked.
    bool RunsRedLoop() const;
    void SetRunSelection(int markType, bool loop);
    void ChangeFormSize();
    bool IsMarkSelect() const;
    bool IsRedView() const;
    // The worker runs: host commands are refused meanwhile.
    bool IsRunning() const { return m_thread.isRunning(); }
    int RunCount() const { return m_nRunCnt; }
    MarkingThread& Thread() { return m_thread; }
    // Where each pass takes its document; the main window's current one by default.
    void SetDocumentSource(MarkingThread::DocumentSource source);

signals:
    void SendRunData();

public slots:
    void OnMarkStart();
    void OnReMarkStart();
    void OnMarkPause();
    void OnMarkFinish(bool bLoopMark, QDateTime dt);
    void OnMarkFinishUI();
    void SetMarkingUI();
    void update();
    void OnMarkRunSpecial();
    void on_pushButtonCancel_clicked();
    void on_pushButtonStart_clicked();
    void on_pushButtonStop_clicked();
    void on_pushButtonStopAxis_clicked();
    void OnUpPressed();
    void OnDownPressed();
    void OnUpReleased();
    void OnDownReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ConnectedSingnal();
    void SetUIText();
    void SetRunControlsEnabled(bool enable);
    // False when the counter file could not be written.
    bool SaveRunCount();
    // The status line: the run's state, and the files the last pass could
    // not write.
    void ShowStatus(const QString& style, const QString& text);
    void RefreshStatus();
    // Another run marks on the card: nothing starts beside it.
    bool RefusedBesideAnotherRun();
    MarkType SelectedType() const;
    void MoveZ(bool up);
    void ReleaseZ();

    static Form_Marking* m_pFormMarking;

    Ui::FormMarking* form;
    bool m_bCloseAllowed = true;
    MarkingThread m_thread;
    int m_nRunCnt = 0;
    qint64 m_nRunTime = 0;
    QDateTime m_dtPassStart;
    QTimer m_timer;
    QString m_strStatusStyle;
    QString m_strStatus;
    QStringList m_unsaved;
};
