/*
 * Runs a maintenance job on a worker thread behind a frameless modal dialog whose label animates a
 * translated waiting text from a timer. A subclass builds its form, calls StartWaiting, then calls
 * Finish once the outcome is shown. Until Finish sets the flag, reject and closeEvent refuse to
 * close the dialog.
 */
#include "MaintenanceWait.h"

#include "LanguageManager.h"

#include <QCloseEvent>
#include <QLabel>
#include <QThread>

namespace {
const int kAnimationMs = 200;
const int kDotSteps = 6;
const int kFewestDots = 3;
}

MaintenanceWait::MaintenanceWait(QWidget* parent) : QDialog(parent) {}

MaintenanceWait::~MaintenanceWait()
{
    if (m_pWorker)
        m_pWorker->wait();
}

void MaintenanceWait::StartWaiting(QLabel* label, const char* waitingText, QThread* worker)
{
    m_pLabel = label;
    m_strText = LanguageManager::GetLanText(waitingText);
    // The dialog takes ownership here, and the destructor's wait keeps the thread object alive
    // until its run has ended.
    m_pWorker.reset(worker);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    connect(&m_timer, &QTimer::timeout, this, &MaintenanceWait::UpdateUI);
    m_timer.start(kAnimationMs);
    m_nDots = kFewestDots;
    m_pWorker->start();
}

void MaintenanceWait::ShowWaitingText()
{
    m_pLabel->setText(m_strText + QString(m_nDots + kFewestDots, QLatin1Char('.')));
}

void MaintenanceWait::UpdateUI()
{
    ShowWaitingText();
    m_nDots = (m_nDots + 1) % kDotSteps;
}

void MaintenanceWait::Finish()
{
    m_bFinished = true;
    m_timer.stop();
    accept();
}

void MaintenanceWait::reject()
{
    if (m_bFinished)
        QDialog::reject();
}

void MaintenanceWait::closeEvent(QCloseEvent* event)
{
    if (m_bFinished)
        event->accept();
    else
        event->ignore();
}
