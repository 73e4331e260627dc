#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>

class QLabel;
class QThread;

// The frameless modal wait of a maintenance job (network time, log backup):
// a one-shot worker thread runs the job while a waiting text is animated
// every 200 ms. Close requests and Escape are refused until the job's outcome
// has been shown; then the dialog closes as accepted. Destruction waits for
// the worker.
class MaintenanceWait : public QDialog
{
    Q_OBJECT
public:
    ~MaintenanceWait() override;

    bool IsFinished() const { return m_bFinished; }

public slots:
    // Advances the waiting text: the text and 6, 7, 8, 3, 4, 5, 6 ... dots.
    void UpdateUI();
    void reject() override;

protected:
    explicit MaintenanceWait(QWidget* parent);

    // After the form is built: frameless window, the animation, then the
    // worker (owned from here on; its end signal is already connected).
    void StartWaiting(QLabel* label, const char* waitingText, QThread* worker);
    // Shows the waiting text at once, before the first tick.
    void ShowWaitingText();
    // After the outcome has been shown: stops the animation and closes.
    void Finish();

    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_pLabel = nullptr;
    QString m_strText;
    QTimer m_timer;
    int m_nDots = 3;
    bool m_bFinished = false;
    std::unique_ptr<QThread> m_pWorker;
};
