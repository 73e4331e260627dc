#include "Form_Marking.h"
#include "PoolStart.h"
#include "ui_FormMarking.h"

#include "ActiveRuns.h"
#include "Class_CardPara.h"
#include "IMarkCardBase.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "ModalSeam.h"
#include "MoveCardManager.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "ShowDebugInfo.h"
#include "ShowDebugIno.h"
#include "SystemParam.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSettings>

Form_Marking* Form_Marking::m_pFormMarking = nullptr;

namespace {
const QSize kNarrowSize(300, 320);
const QSize kWideSize(440, 320);
const int kPassRefreshMs = 51;
const int kResumeRefreshMs = 91;
// Below this the Z buttons jog instead of stepping.
const double kMinStep = 0.01;
const char* const kStopAxisStyle =
    "QPushButton{border:5px solid #fff;border-radius:8px;padding:1px 5px;color:white;"
    "background-color:#dc3545;}QPushButton:hover{background-color:#bb2d3b;}"
    "QPushButton:pressed{border:4px solid #f0a9b0}";

QString CounterFile()
{
    return ProgramDir::filePath(QStringLiteral("/ini/Marking.ini"));
}

QString Tr(const char* text)
{
    return LanguageManager::GetLanText(text);
}

bool NoAlarm()
{
    MainWindow* window = MainWindow::Instance();
    return !window || window->CheckAlarmStatus();
}

void SetRedView(bool on)
{
    if (MainWindow* window = MainWindow::Instance())
        window->SetRedVie(on);
}

void SetWindowMarkStatus(bool running)
{
    if (MainWindow* window = MainWindow::Instance())
        window->SetMarkStatus(running);
}
}

void Form_Marking::InitWindow(QWidget* parent)
{
    if (!m_pFormMarking)
        m_pFormMarking = new Form_Marking(parent);
}

void Form_Marking::ShowWindow(QWidget* parent)
{
    InitWindow(parent);
    m_pFormMarking->show();
}

Form_Marking::Form_Marking(QWidget* parent)
    : TQDialog(parent), form(new Ui::FormMarking), m_thread(this)
{
    form->setupUi(this);
    setModal(false);
    SetUIText();
    form->radioButtonRun->setChecked(true);
    ConnectedSingnal();
    ChangeFormSize();
    m_nRunCnt = QSettings(CounterFile(), QSettings::IniFormat).value(QStringLiteral("MarkCnt"), 0).toInt();
    form->labelRunCnt->setText(QString::number(m_nRunCnt));
    connect(&m_timer, &QTimer::timeout, this, &Form_Marking::update);
    form->labelRunCnt->installEventFilter(this);
    form->pushButtonStopAxis->setStyleSheet(QString::fromLatin1(kStopAxisStyle));
    SetDocumentSource([]() -> QRulerView* {
        MainWindow* window = MainWindow::Instance();
        return window ? window->GetCurDoc() : nullptr;
    });
    ActiveRuns::Register(this, [this] { return m_thread.isRunning(); });
}

Form_Marking::~Form_Marking()
{
    ActiveRuns::Unregister(this);
    EndRun();
    if (m_pFormMarking == this)
        m_pFormMarking = nullptr;
    delete form;
}

void Form_Marking::SetDocumentSource(MarkingThread::DocumentSource source)
{
    m_thread.SetDocumentSource(std::move(source));
}

void Form_Marking::ConnectedSingnal()
{
    connect(&m_thread, &MarkingThread::markstart, this, &Form_Marking::OnMarkStart);
    connect(&m_thread, &MarkingThread::markfinish, this, &Form_Marking::OnMarkFinish);
    connect(&m_thread, &MarkingThread::markFinishUI, this, &Form_Marking::OnMarkFinishUI);
    connect(&m_thread, &MarkingThread::markpause, this, &Form_Marking::OnMarkPause);
    connect(&m_thread, &MarkingThread::markRestart, this, &Form_Marking::OnReMarkStart);
    connect(&m_thread, &MarkingThread::markrunspecial, this, &Form_Marking::OnMarkRunSpecial);
    connect(form->pushButtonMoveUp, &QPushButton::pressed, this, &Form_Marking::OnUpPressed);
    connect(form->pushButtonMoveDown, &QPushButton::pressed, this, &Form_Marking::OnDownPressed);
    connect(form->pushButtonMoveUp, &QPushButton::released, this, &Form_Marking::OnUpReleased);
    connect(form->pushButtonMoveDown, &QPushButton::released, this, &Form_Marking::OnDownReleased);
}

void Form_Marking::SetUIText()
{
    const QString f6 = QStringLiteral("(F6)");
    setWindowTitle(Tr("运行框"));
    form->labelLoopDelay->setText(Tr("循环间隔"));
    form->labelRunCntText->setText(Tr("执行次数"));
    form->labelRunTimeText->setText(Tr("执行时间"));
    form->radioButtonRun->setText(Tr("工作") + f6);
    form->radioButtonRedPre->setText(Tr("红光预览") + QStringLiteral("(F7)"));
    form->radioButtonBox->setText(Tr("边框预览"));
    form->checkBoxSelectMarking->setText(Tr("选中工作"));
    form->checkBoxLoopMark->setText(Tr("循环工作"));
    form->pushButtonStart->setText(Tr("开始") + f6);
    form->pushButtonStop->setText(Tr("终止") + QStringLiteral("(F8)"));
    form->pushButtonCancel->setText(Tr("退出") + QStringLiteral("(Esc)"));
}

void Form_Marking::ChangeFormSize()
{
    const bool debug = SystemParam::Instance() && SystemParam::Instance()->GetMarkDebugMode();
    for (QWidget* w : {static_cast<QWidget*>(form->pushButtonMoveUp), static_cast<QWidget*>(form->pushButtonMoveDown),
                       static_cast<QWidget*>(form->doubleSpinBoxStep), static_cast<QWidget*>(form->pushButtonStopAxis)})
        w->setVisible(debug);
    setFixedSize(debug ? kWideSize : kNarrowSize);
}

MarkType Form_Marking::SelectedType() const
{
    if (form->radioButtonRedPre->isChecked())
        return MarkType_RedLight;
    if (form->radioButtonBox->isChecked())
        return MarkType_Border;
    return MarkType_Work;
}

bool Form_Marking::RefusedBesideAnotherRun()
{
    if (!ActiveRuns::AnotherActive(this))
        return false;
    ShowDebugIno::ShowText(Tr("文档正在运行中"), DebugInfoStatus);
    return true;
}

void Form_Marking::on_pushButtonStart_clicked()
{
    if (!NoAlarm())
        return;
    // Pausing and resuming one's own run is always allowed.
    if (!m_thread.isRunning() && RefusedBesideAnotherRun())
        return;
    m_thread.RunTriger(form->checkBoxSelectMarking->isChecked(), form->checkBoxLoopMark->isChecked(),
                       form->spinBox->value(), SelectedType());
}

void Form_Marking::StartMark(bool redLoopFlag)
{
    if (MainWindow* window = MainWindow::Instance())
        window->MoveMarkWindowToCenter(false);
    if (!NoAlarm())
        return;
    if (!m_thread.isRunning() && RefusedBesideAnotherRun())
        return;
    form->radioButtonRun->setChecked(true);
    m_thread.RunTrigerOnly(form->checkBoxSelectMarking->isChecked(), form->checkBoxLoopMark->isChecked(),
                           form->spinBox->value(), MarkType_Work, redLoopFlag);
}

void Form_Marking::StartMarkPreview()
{
    if (!m_thread.isRunning() && RefusedBesideAnotherRun())
        return;
    form->radioButtonRedPre->setChecked(true);
    m_thread.RunTrigerOnly(form->checkBoxSelectMarking->isChecked(), form->checkBoxLoopMark->isChecked(),
                           form->spinBox->value(), MarkType_RedLight, false);
}

bool Form_Marking::StartMarkPreview(bool selectedOnly, bool loop, int delayMs, MarkType type)
{
    if (!m_thread.isRunning() && RefusedBesideAnotherRun())
        return false;
    // A run of the box's own that is no looped preview is left alone: a
    // paused one is not resumed, nor does a running one come to look like
    // a loop that a run request interrupts (or that the loop window stops).
    // A stopped one is ending: the preview starts once it has.
    if (m_thread.isRunning() && !m_thread.StopAsked() && !RunsRedLoop()) {
        ShowDebugIno::ShowText(Tr("文档正在运行中"), DebugInfoStatus);
        return false;
    }
    form->radioButtonRedPre->setChecked(true);
    form->checkBoxSelectMarking->setChecked(true);
    form->checkBoxLoopMark->setChecked(true);
    form->spinBox->setValue(delayMs);
    m_thread.RunTrigerOnly(selectedOnly, loop, delayMs, type, false);
    return true;
}

void Form_Marking::PauseMark()
{
    m_thread.PauseTriger();
}

void Form_Marking::ReStartMark()
{
    m_thread.ReStartTriger();
}

void Form_Marking::StopMark()
{
    // The flag that leads a work run back into the preview goes before the
    // card is told: the card's stop may release the pass, and its worker
    // end, before the card's stop returns here.
    m_thread.SetEnableTriggerWhenRedLoop(false);
    m_thread.StopTriger();
}

void Form_Marking::CloseRun()
{
    m_thread.Close();
}

void Form_Marking::EndRun()
{
    m_thread.SetEnableTriggerWhenRedLoop(false);
    m_thread.EndAndJoin();
}

bool Form_Marking::RunsRedLoop() const
{
    if (!m_thread.isRunning() || m_thread.StopAsked())
        return false;
    // The work pass of a run request that interrupted the loop leads back into it.
    if (m_thread.GetEnableTriggerWhenRedLoop())
        return true;
    return m_thread.RunType() == MarkType_RedLight && m_thread.Loops();
}

bool Form_Marking::IsRedLoopRun()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    // What the worker runs, not only what the boxes show: a work run started
    // with them ticked is no preview.
    return m_thread.isRunning() && m_thread.RunType() == MarkType_RedLight && m_thread.Loops()
           && !m_thread.StopAsked() && form->checkBoxLoopMark->isChecked() && form->radioButtonRedPre->isChecked()
           && card && card->GetMarkStatus() != MarkStatus_Stop;
}

void Form_Marking::SetRunSelection(int markType, bool loop)
{
    if (markType == MarkType_Work)
        form->radioButtonRun->setChecked(true);
    else if (markType == MarkType_RedLight)
        form->radioButtonRedPre->setChecked(true);
    else
        form->radioButtonBox->setChecked(true);
    form->checkBoxLoopMark->setChecked(loop);
}

bool Form_Marking::IsMarkSelect() const
{
    return form->checkBoxSelectMarking->isChecked();
}

bool Form_Marking::IsRedView() const
{
    return form->radioButtonRedPre->isChecked() || form->radioButtonBox->isChecked();
}

void Form_Marking::OnMarkStart()
{
    SetRedView(IsRedView());
    IOOutputSet::Instance()->SetGreen(MarkCardInstance::Instance());
    SetWindowMarkStatus(true);
    m_bCloseAllowed = false;
    m_nRunTime = 0;
    m_dtPassStart = QDateTime::currentDateTime();
    m_timer.start(kPassRefreshMs);
    SetMarkingUI();
}

void Form_Marking::OnMarkPause()
{
    SetRedView(false);
    IMarkCardBase* card = MarkCardInstance::Instance();
    IOOutputSet::Instance()->SetGreenYellow(card);
    if (card)
        card->PauseMark();
    m_timer.stop();
    update();
    m_dtPassStart = QDateTime();
    ShowStatus(QStringLiteral("background:yellow"), Tr("用户暂停") + QStringLiteral("..."));
    form->pushButtonStart->setText(Tr("开始") + QStringLiteral("(F6)"));
}

void Form_Marking::OnReMarkStart()
{
    SetRedView(IsRedView());
    IMarkCardBase* card = MarkCardInstance::Instance();
    IOOutputSet::Instance()->SetGreen(card);
    if (card) {
        card->SetMarkStaus(MarkStatus_Marking);
        card->ReStartMark();
    }
    m_dtPassStart = QDateTime::currentDateTime();
    m_timer.start(kResumeRefreshMs);
    SetMarkingUI();
}

void Form_Marking::SetRunControlsEnabled(bool enable)
{
    for (QWidget* w : {static_cast<QWidget*>(form->radioButtonRun), static_cast<QWidget*>(form->radioButtonRedPre),
                       static_cast<QWidget*>(form->radioButtonBox), static_cast<QWidget*>(form->checkBoxLoopMark),
                       static_cast<QWidget*>(form->checkBoxSelectMarking), static_cast<QWidget*>(form->spinBox),
                       static_cast<QWidget*>(form->labelLoopDelay), static_cast<QWidget*>(form->pushButtonCancel)})
        w->setEnabled(enable);
}

void Form_Marking::SetMarkingUI()
{
    ShowStatus(QStringLiteral("background:green"), Tr("运行开始") + QStringLiteral("..."));
    SetRunControlsEnabled(false);
    form->pushButtonStart->setText(Tr("暂停") + QStringLiteral("(F6)"));
}

void Form_Marking::update()
{
    if (!m_dtPassStart.isValid())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    m_nRunTime += m_dtPassStart.msecsTo(now);
    m_dtPassStart = now;
    form->labelRunTime->setText(QString::number(m_nRunTime));
}

void Form_Marking::OnMarkFinish(bool bLoopMark, QDateTime dt)
{
    Q_UNUSED(bLoopMark);
    m_timer.stop();
    if (MainWindow* window = MainWindow::Instance())
        window->UpdateMarkBTTime();
    if (m_dtPassStart.isValid()) {
        m_nRunTime += m_dtPassStart.msecsTo(dt);
        form->labelRunTime->setText(QString::number(m_nRunTime));
    }
    // The pass was made, so it counts, stored or not; an unstored count is
    // stored with the next pass. What the pass could not write (the counter,
    // a document a text object saves after its step) is shown on the
    // status line; each failure has its line in the error log.
    ++m_nRunCnt;
    form->labelRunCnt->setText(QString::number(m_nRunCnt));
    m_unsaved.clear();
    if (!SaveRunCount())
        m_unsaved << QFileInfo(CounterFile()).fileName();
    const QString document = m_thread.TakeUnsavedDocument();
    if (!document.isEmpty())
        m_unsaved << document;
    RefreshStatus();
    emit SendRunData();
}

void Form_Marking::ShowStatus(const QString& style, const QString& text)
{
    m_strStatusStyle = style;
    m_strStatus = text;
    RefreshStatus();
}

void Form_Marking::RefreshStatus()
{
    QString text = m_strStatus;
    if (!m_unsaved.isEmpty())
        text += QLatin1Char(' ') + Tr("保存失败") + QLatin1Char(':') + m_unsaved.join(QLatin1Char(','));
    form->labelStatus->setStyleSheet(m_strStatusStyle);
    form->labelStatus->setText(text);
}

bool Form_Marking::SaveRunCount()
{
    ProfIniFile counter(CounterFile());
    return counter.WriteInt(QString(), QStringLiteral("MarkCnt"), m_nRunCnt);
}

void Form_Marking::OnMarkFinishUI()
{
    SetRedView(false);
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->SetMarkStaus(MarkStatus_Stop);
    ShowStatus(QStringLiteral("background:gray"), Tr("完成或终止运行") + QStringLiteral("..."));
    SetRunControlsEnabled(true);
    form->pushButtonStart->setText(Tr("开始") + QStringLiteral("(F6)"));
    m_bCloseAllowed = true;
    SetWindowMarkStatus(false);
    IOOutputSet::Instance()->SetYellow(MarkCardInstance::Instance());
}

void Form_Marking::OnMarkRunSpecial()
{
    ShowDebugInfo::Instance()->AddShowText(
        QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QString::fromUtf8(":红光循环时触发运行完成"),
        DebugInfoDebug);
    // A stop asked during the work run, or just as it ended, is final: the
    // run ends as any stopped run does and the preview does not come back.
    if (m_thread.StopAsked() || m_thread.IsClosed()) {
        OnMarkFinishUI();
        return;
    }
    form->radioButtonRedPre->setChecked(true);
    form->checkBoxLoopMark->setChecked(true);
    // The worker that sent this is ending: the start is carried out once it has.
    m_thread.RunTrigerOnly(form->checkBoxSelectMarking->isChecked(), true, form->spinBox->value(),
                           MarkType_RedLight, false);
}

void Form_Marking::on_pushButtonCancel_clicked()
{
    close();
}

void Form_Marking::on_pushButtonStop_clicked()
{
    // The box's Stop is the operator's stop of the machine: it ends every
    // run, whoever started it, as the stop input and F8 do.
    if (MainWindow* window = MainWindow::Instance())
        window->IOStopRun();
    else
        StopMark();
}

void Form_Marking::on_pushButtonStopAxis_clicked()
{
    if (MoveCardManager* moves = MoveCardManager::Instance())
        moves->StopAll();
}

void Form_Marking::OnUpPressed()
{
    MoveZ(true);
}

void Form_Marking::OnDownPressed()
{
    MoveZ(false);
}

void Form_Marking::OnUpReleased()
{
    ReleaseZ();
}

void Form_Marking::OnDownReleased()
{
    ReleaseZ();
}

void Form_Marking::MoveZ(bool up)
{
    MarkLog::Instance()->ShowNode(NoteType::Operator,
                                  QString::fromUtf8(up ? "运行框轴上移按钮" : "运行框轴下移按钮"));
    MoveCardManager* moves = MoveCardManager::Instance();
    if (!moves || !moves->IsCardOpened())
        return;
    const int logical = SystemParam::Instance()->GetZAxisnum();
    Class_CardPara* config = Class_CardPara::Instance();
    if (logical < 1 || logical > Class_CardPara::AxisParaCount || config->m_AxisCount < logical)
        return;
    const int axis = logical - 1;
    const double speed = qAbs(config->m_AxisPara[axis].PtoPMoveLVel);
    const double acc = qAbs(config->m_AxisPara[axis].PtoPMoveLAcc);
    const double step = form->doubleSpinBoxStep->value();
    if (step < kMinStep) {
        moves->AxisMove2Jog(axis, up ? speed : -speed, acc);
        return;
    }
    double position = 0;
    moves->AxisGetAltPos(axis, position);
    const double target = up ? position + step : position - step;
    // The move and its wait run beside the GUI thread.
    StartOnPool([moves, axis, target, speed, acc] {
        moves->AxisMove2(axis, target, speed, acc);
        moves->WaiAxisStop(axis);
    });
}

void Form_Marking::ReleaseZ()
{
    MoveCardManager* moves = MoveCardManager::Instance();
    if (moves && form->doubleSpinBoxStep->value() < kMinStep)
        moves->StopAll();
}

bool Form_Marking::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form->labelRunCnt && event->type() == QEvent::MouseButtonDblClick && !m_thread.isRunning()) {
        if (ModalSeam::AskYesNo(Tr("提示"), Tr("是否清空运行个数计数?"), this)) {
            // The count in use follows the file: a reset that could not be
            // stored is shown and undone.
            const int before = m_nRunCnt;
            m_nRunCnt = 0;
            if (SaveRunCount()) {
                form->labelRunCnt->setText(QStringLiteral("0"));
            } else {
                m_nRunCnt = before;
                MachineBox::ShowSaveFailed({QFileInfo(CounterFile()).fileName()}, this);
            }
        }
    }
    return TQDialog::eventFilter(watched, event);
}

void Form_Marking::keyPressEvent(QKeyEvent* event)
{
    // Esc is the box's own, refused by reject() while a run is active. Other
    // keys pressed in the box are the main window's (F5 to F8 reach it): the
    // dialog's own handling would have Return press the start button.
    if (event->matches(QKeySequence::Cancel))
        reject();
}

void Form_Marking::focusInEvent(QFocusEvent* event)
{
    Q_UNUSED(event);
}

void Form_Marking::closeEvent(QCloseEvent* event)
{
    if (m_bCloseAllowed)
        event->accept();
    else
        event->ignore();
}

void Form_Marking::reject()
{
    if (m_bCloseAllowed)
        TQDialog::reject();
}
