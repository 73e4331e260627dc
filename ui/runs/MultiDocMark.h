#pragma once

#include "MultiDocJob.h"
#include "MultiMarkThread.h"
#include "TQDialog.h"

#include <QDateTime>
#include <QTimer>
#include <mutex>

class QListWidgetItem;
class QToolBar;

namespace Ui {
class MultiDocMark;
}

// The job window: a multi-document job marks, one after the other, the
// documents whose input patterns newly appear on the card's inputs. The main
// window hands it every polled input word while it is the shown run window.
// The operator edits the job here and keeps it in job files; the window
// shows the job's state, the time of the current document and a run count.
// One window per process, a child of the main window.
class MultiDocMark : public TQDialog
{
    Q_OBJECT
public:
    static void InitWindow(QWidget* parent);
    static MultiDocMark* Instance() { return m_pMulDocMarking; }

    explicit MultiDocMark(QWidget* parent = nullptr);
    ~MultiDocMark() override;

    // The trigger rule, for every polled input word.
    void InputChange(unsigned int in);
    // Starts the job unless it runs already or another run marks on the card.
    void StartMark();
    // Stops the current document and empties the queue; the job goes on.
    void StopMark();
    // Reopens the job the "recent" file names.
    void ReadRecent();
    // Shutdown has begun: nothing is queued or started from now on.
    void CloseJob();
    // Ends the job and waits for its worker, processing events (shutdown).
    void EndJob();

    bool HasFile() const { return !m_strJobName.isEmpty(); }
    void SetMarkStatus(MultiMarkStatus status);
    MultiMarkStatus GetMarkStatus() const;
    // The job runs, or its worker has not ended yet: nothing else may start.
    bool IsRunning() const;
    // False, after telling the operator, when the file was not written.
    bool SaveDoc(QString name);
    bool OpenDoc(QString path);
    void SetCurMultiMarkFile(QString name);
    void AddDoc(TrigerDoc& doc);
    void RemoveDoc(int index);
    void ClearDocs();
    void ChangeIndex(int from, int to);
    // Opens every entry's document in the main window, in list order.
    void LoadFiles();
    void SetUI(bool running);
    void SetUIEnable();
    void UpDateWindowText();
    void SetUIText();

    QString JobName() const { return m_strJobName; }
    QVector<TrigerDoc> Docs() const { return m_vecDocs; }
    int RunCount() const { return m_nRunCount; }
    MultiMarkThread& Thread() { return m_thread; }

signals:
    void SendRunData();

public slots:
    void OnNew();
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnMangerFile();
    void OnMarkstatusChange(int markStatus, QString str);
    void update();
    void on_pushButtonAdd_clicked();
    void on_pushButtonEdit_clicked();
    void on_pushButtonDel_clicked();
    void on_pushButtonMoveUp_clicked();
    void on_pushButtonMoveDown_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_pushButtonRun_clicked();
    void on_pushButtonStop_clicked();
    void on_pushButtonStopMark_clicked();
    void on_pushButtonTriger0_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildFileMenu();
    // The save question of New and Open; Yes saves the open job.
    void AskSaveCurrent();
    void WriteReadyOff();
    void SetStatusColour(const QColor& colour);
    // The state, its dots and, once a step's save ended the job, the document.
    void ShowStatusText();
    static void Sync();

    static MultiDocMark* m_pMulDocMarking;

    unsigned int m_nLastInput = 0;
    Ui::MultiDocMark* form;
    QToolBar* m_pFileToolBar = nullptr;
    MultiMarkThread m_thread;
    QString m_strJobName;
    QVector<TrigerDoc> m_vecDocs;
    QTimer m_timerDoc;
    QDateTime m_dtDocStart;
    qint64 m_nDocTime = 0;
    int m_nStatusTimer = 0;
    int m_nDots = 0;
    MultiMarkStatus m_eStatus = MultiMark_Idle;
    mutable std::mutex m_mutexStatus;
    int m_nRunCount = 0;
    // The document whose save ended the last job run.
    QString m_strUnsaved;
};
