#include "WaitAxisStop.h"

#include "LanguageManager.h"
#include "ModalSeam.h"
#include "MoveCardManager.h"
#include "ui_WaitAxisStop.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <algorithm>

namespace {
const int kAnimationMs = 100;
const int kMaxDots = 6;
}

WaitAxisStop::WaitAxisStop(bool homing, QVector<AxisMoveStruct>& list, QWidget* parent, Class_CardPara* config)
    : QDialog(parent),
      ui(std::make_unique<Ui::WaitAxisStop>()),
      m_bHoming(homing),
      m_Worker(homing, list, config)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(LanguageManager::GetLanText("等待运动完成"));
    ui->pushButtonStop->setText(LanguageManager::GetLanText("停止"));
    m_strText = LanguageManager::GetLanText(homing ? "等待回原点结束" : "等待运动完成");
    connect(&m_Timer, &QTimer::timeout, this, &WaitAxisStop::OnUpdate);
    m_Timer.start(kAnimationMs);
    ui->labelText->setText(m_strText);
    connect(&m_Worker, &MotionMoveThread::workFinished, this, &WaitAxisStop::OnFinish, Qt::QueuedConnection);
    m_Worker.start();
}

WaitAxisStop::~WaitAxisStop()
{
    // Still showing: its owner goes (the program ends) while the axes move.
    if (isVisible() && !m_bFinished)
        on_pushButtonStop_clicked();
    m_Worker.wait();
}

void WaitAxisStop::SearchHome(QVector<AxisMoveStruct>& list, Class_CardPara* config, QWidget* parent)
{
    std::stable_sort(list.begin(), list.end());
    WaitAxisStop dialog(true, list, parent, config);
    ModalSeam::ExecDialog(dialog);
}

void WaitAxisStop::OnUpdate()
{
    if (++m_nDots > kMaxDots)
        m_nDots = 1;
    ui->labelText->setText(m_strText + QString(m_nDots, QLatin1Char('.')));
}

void WaitAxisStop::OnFinish()
{
    m_bFinished = true;
    m_bWorkDone = true;
    accept();
}

void WaitAxisStop::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The worker may have ended before the dialog was shown; its accept then
    // came too early to end the modal loop.
    if (m_bWorkDone)
        QTimer::singleShot(0, this, &QDialog::accept);
}

void WaitAxisStop::hideEvent(QHideEvent* event)
{
    // Hidden by the program before the axes stand: nobody could press Stop
    // any more, so the motion ends with the window.
    if (!m_bFinished && !event->spontaneous())
        on_pushButtonStop_clicked();
    QDialog::hideEvent(event);
}

void WaitAxisStop::on_pushButtonStop_clicked()
{
    m_bFinished = true;
    m_Worker.StopRun();
    if (m_bHoming)
        MoveCardManager::Instance()->StopSearchHome();
    else
        MoveCardManager::Instance()->StopAll();
}

void WaitAxisStop::reject()
{
    if (m_bFinished)
        QDialog::reject();
}

void WaitAxisStop::closeEvent(QCloseEvent* event)
{
    if (m_bFinished)
        event->accept();
    else
        event->ignore();
}
