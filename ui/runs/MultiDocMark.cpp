/*
 * Keeps the multi-document job window: the entry list, the open job's name and the controls that
 * edit, save and run it. Each polled input word goes through InputChange, which queues the open
 * document of the first entry whose pattern newly appears into the worker thread. The worker's
 * status reports arrive in OnMarkstatusChange on the GUI thread and set the status, the
 * per-document timer, the run count and, on its final report, unlock the controls. StartMark must
 * open the documents and read the input baseline before the worker starts. Job files are written
 * whole and read back through MultiDocJob, and the "recent" file reopens the last job at
 * construction.
 */
#include "MultiDocMark.h"
#include "ui_MultiDocMark.h"

#include "ActiveRuns.h"
#include "AddMultiDoc.h"
#include "AuthorityManager.h"
#include "FileManager.h"
#include "IMarkCardBase.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "ShowDebugIno.h"
#include "SystemActions.h"
#include "UserMessage.h"
#include "WholeFile.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QFile>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// The single window. InitWindow sets it, and the destructor clears it only when it still points to
// the window being destroyed.
MultiDocMark* MultiDocMark::m_pMulDocMarking = nullptr;

namespace {
const int kStatusRefreshMs = 500;
// The interval of the document-time timer. Each tick runs update(), which adds the time since the
// previous tick.
const int kDocTimeRefreshMs = 31;
// An input change counts once a second reading after this long agrees.
const unsigned long kInputSettleMs = 10;
// How long the Stop Run button waits before it asks the main window to stop its IO run.
const int kStopMarkDelayMs = 1000;
const QSize kItemSize(100, 32);

QString Tr(const char* text)
{
    return LanguageManager::GetLanText(text);
}

// True only when a main window exists and its alarm check fails. Without a main window, no alarm
// is pending.
bool AlarmPending()
{
    MainWindow* window = MainWindow::Instance();
    return window && !window->CheckAlarmStatus();
}

// Null when there is no main window or when GetDoc finds no open document of that name.
QRulerView* OpenDocument(const QString& name)
{
    MainWindow* window = MainWindow::Instance();
    return window ? window->GetDoc(name) : nullptr;
}

// Upper-case hexadecimal without a prefix, for example 255 gives "FF".
QString Hex(unsigned int value)
{
    return QString::number(value, 16).toUpper();
}
}

// A later call with another parent keeps the first window.
void MultiDocMark::InitWindow(QWidget* parent)
{
    if (!m_pMulDocMarking)
        m_pMulDocMarking = new MultiDocMark(parent);
}

MultiDocMark::MultiDocMark(QWidget* parent) : TQDialog(parent), form(new Ui::MultiDocMark), m_thread(this)
{
    form->setupUi(this);
    setModal(false);
    BuildFileMenu();
    SetUIText();
    form->pushButtonStop->setEnabled(false);
    // The worker emits from its own thread, so Qt queues these reports and the slot runs on the
    // GUI thread.
    connect(&m_thread, &MultiMarkThread::markstatusChange, this, &MultiDocMark::OnMarkstatusChange);
    connect(&m_timerDoc, &QTimer::timeout, this, &MultiDocMark::update);
    // The recent job is read before the controls are set. With a job name, SetUI(false) unlocks
    // everything. Without one, SetUIEnable leaves editing and Run off.
    ReadRecent();
    if (HasFile())
        SetUI(false);
    else
        SetUIEnable();
    // The id is kept so that timerEvent can tell this timer from others, such as those of the base
    // class.
    m_nStatusTimer = startTimer(kStatusRefreshMs, Qt::CoarseTimer);
    form->labelRunCount->setMouseTracking(true);
    form->labelRunCount->installEventFilter(this);
    // Other run windows ask ActiveRuns whether this one runs, through this callback.
    ActiveRuns::Register(this, [this] { return IsRunning(); });
}

MultiDocMark::~MultiDocMark()
{
    ActiveRuns::Unregister(this);
    // The window is going: the worker's last reports are not for it.
    disconnect(&m_thread, nullptr, this, nullptr);
    // Processes events until the worker returns, so this can last as long as the document now on
    // the card.
    EndJob();
    if (m_pMulDocMarking == this)
        m_pMulDocMarking = nullptr;
    delete form;
}

void MultiDocMark::BuildFileMenu()
{
    m_pFileToolBar = new QToolBar(this);
    auto* button = new QToolButton(m_pFileToolBar);
    button->setText(Tr("文件"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setStyleSheet(QStringLiteral("QToolButton {background-color: #6495ED;color: white;}"));
    auto* menu = new QMenu(button);
    menu->addAction(Tr("新建"), this, &MultiDocMark::OnNew);
    menu->addAction(Tr("打开"), this, &MultiDocMark::OnOpen);
    menu->addAction(Tr("保存"), this, &MultiDocMark::OnSave);
    menu->addAction(Tr("另存为"), this, &MultiDocMark::OnSaveAs);
    menu->addAction(Tr("文件管理"), this, &MultiDocMark::OnMangerFile);
    button->setMenu(menu);
    m_pFileToolBar->addWidget(button);
    form->horizontalLayoutMenu->addWidget(m_pFileToolBar);
}

void MultiDocMark::SetUIText()
{
    UpDateWindowText();
    form->pushButtonTriger0->setText(Tr("手动触发"));
    form->labelStatusText->setText(Tr("状态"));
    form->labelTimeText->setText(Tr("单个时间"));
    form->pushButtonAdd->setText(Tr("添加"));
    form->pushButtonDel->setText(Tr("删除"));
    form->pushButtonMoveUp->setText(Tr("上移"));
    form->pushButtonMoveDown->setText(Tr("下移"));
    form->pushButtonRun->setText(Tr("运行") + QStringLiteral("(F6)"));
    form->pushButtonStop->setText(Tr("停止") + QStringLiteral("(F8)"));
    form->pushButtonEdit->setText(Tr("编辑"));
    form->pushButtonStopMark->setText(Tr("停止运行"));
    form->checkBoxRed->setText(Tr("红光预览"));
    form->labelRunCountText->setText(Tr("运行次数"));
}

void MultiDocMark::UpDateWindowText()
{
    setWindowTitle(Tr("多文档运行") + QStringLiteral("V0:") + m_strJobName);
    SetUIEnable();
}

void MultiDocMark::SetUIEnable()
{
    // Editing and Run need a job name. Stop and the file toolbar are not touched here.
    const bool open = HasFile();
    for (QWidget* w : {form->pushButtonAdd, form->pushButtonDel, form->pushButtonEdit, form->pushButtonMoveUp,
                       form->pushButtonMoveDown, form->pushButtonRun})
        w->setEnabled(open);
}

void MultiDocMark::SetUI(bool running)
{
    // Running locks every editing control, the file toolbar and the list. Stop gets the opposite
    // state.
    for (QWidget* w : {static_cast<QWidget*>(m_pFileToolBar), static_cast<QWidget*>(form->pushButtonAdd),
                       static_cast<QWidget*>(form->pushButtonDel), static_cast<QWidget*>(form->pushButtonRun),
                       static_cast<QWidget*>(form->pushButtonEdit), static_cast<QWidget*>(form->pushButtonMoveUp),
                       static_cast<QWidget*>(form->pushButtonMoveDown), static_cast<QWidget*>(form->listWidget),
                       static_cast<QWidget*>(form->checkBoxRed)})
        w->setEnabled(!running);
    form->pushButtonStop->setEnabled(running);
    if (MainWindow* window = MainWindow::Instance())
        window->SetMarkStatus(running);
}

void MultiDocMark::SetMarkStatus(MultiMarkStatus status)
{
    // The GUI slot writes the status, and IsRunning, ShowStatusText and the ActiveRuns callback
    // read it. The lock keeps each access whole.
    std::lock_guard<std::mutex> locker(m_mutexStatus);
    m_eStatus = status;
}

MultiMarkStatus MultiDocMark::GetMarkStatus() const
{
    std::lock_guard<std::mutex> locker(m_mutexStatus);
    return m_eStatus;
}

bool MultiDocMark::IsRunning() const
{
    // Between StartJob and the worker's first report the status is still Idle. The thread check
    // covers that gap.
    return GetMarkStatus() != MultiMark_Idle || m_thread.isRunning();
}

// Example: an entry with mask 0x3 and level 0x1, last 0x0, input 0x1. The masked input is 1, equal
// to the masked level and unlike the masked last 0, so the entry fires. A later input of 0x5 masks
// to 1 again and does not fire.
void MultiDocMark::InputChange(unsigned int in)
{
    // An unchanged word does nothing, so a held pattern fires once.
    if (in == m_nLastInput)
        return;
    // During an alarm the baseline stays as it was, so the same word counts as a change once the
    // alarm has cleared.
    if (AlarmPending())
        return;
    // A change that does not hold for a moment is judged again at the next poll.
    QThread::msleep(kInputSettleMs);
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Without a card the second reading is skipped and the change is taken as it is.
    if (card && card->GetInput() != in)
        return;
    const unsigned int last = m_nLastInput;
    MarkLog::Instance()->ShowNode(NoteType::Other, QStringLiteral("MultDocMark Triger File Input:Last->%1,Input->%2")
                                                       .arg(Hex(last), Hex(in)));
    // While the job is idle only the baseline moves.
    if (GetMarkStatus() != MultiMark_Idle) {
        for (int n = 0; n < m_vecDocs.size(); ++n) {
            const TrigerDoc& entry = m_vecDocs[n];
            if (!entry.Fires(in, last))
                continue;
            // Only the first entry that fires counts, whether its document is open or not.
            if (QRulerView* doc = OpenDocument(entry.file)) {
                // Logged in this order: entry index, masked input, masked last, masked level, raw
                // last, raw input, mask and level, followed by the document name.
                const QList<int> values{n,
                                        int(in & entry.mask),
                                        int(last & entry.mask),
                                        int(entry.level & entry.mask),
                                        int(last),
                                        int(in),
                                        int(entry.mask),
                                        int(entry.level)};
                QString line = QStringLiteral("MultDocMark Triger File: ");
                for (int value : values)
                    line += QString::number(value) + QLatin1Char(',');
                MarkLog::Instance()->ShowNode(NoteType::Other, line + entry.file);
                // The worker refuses a name that is current or already queued, so a repeated
                // trigger does not mark twice.
                m_thread.AddMarkFile(doc);
            }
            break;
        }
    }
    // The baseline moves on every accepted word, whether an entry fired or not.
    m_nLastInput = in;
}

void MultiDocMark::StartMark()
{
    // After CloseJob no run can start.
    if (IsRunning() || m_thread.IsClosed())
        return;
    if (ActiveRuns::AnotherActive(this)) {
        ShowDebugIno::ShowText(Tr("文档正在运行中"), DebugInfoStatus);
        return;
    }
    // Every entry's document is opened first, so that OpenDocument can find it when a trigger
    // comes.
    LoadFiles();
    // Clears the last run's save failure from the status text.
    m_strUnsaved.clear();
    SetUI(true);
    IMarkCardBase* card = MarkCardInstance::Instance();
    // A pattern already present at the start does not fire.
    m_nLastInput = card ? card->GetInput() : 0;
    // Drops documents left from manual triggers before the worker starts.
    m_thread.ClearMarkFile();
    // The preview box is read once, so the mark type holds for the whole run.
    m_thread.SetMarkType(form->checkBoxRed->isChecked() ? MarkType_RedLight : MarkType_Work);
    m_thread.StartJob();
}

void MultiDocMark::StopMark()
{
    // The queue is emptied before the card stops, so no queued document follows the stopped one.
    // Triggers after this still queue, because the job runs on.
    m_thread.ClearMarkFile();
    m_thread.StopMark();
}

void MultiDocMark::CloseJob()
{
    m_thread.Close();
}

void MultiDocMark::EndJob()
{
    m_thread.EndAndJoin();
}

void MultiDocMark::OnMarkstatusChange(int markStatus, QString str)
{
    SetMarkStatus(static_cast<MultiMarkStatus>(markStatus));
    switch (markStatus) {
    case MultiMark_Waiting:
        SetStatusColour(Qt::yellow);
        m_timerDoc.stop();
        update();
        // An invalid start makes update() do nothing, so the time label keeps the last document's
        // value.
        m_dtDocStart = QDateTime();
        // SendRunData is sent only if the worker still reports running when this queued slot runs.
        if (m_thread.GetRunning())
            emit SendRunData();
        break;
    case MultiMark_Marking: {
        for (int row = 0; row < form->listWidget->count(); ++row) {
            // Selects the first row whose text equals the reported document name.
            if (form->listWidget->item(row)->text() == str) {
                form->listWidget->setCurrentRow(row);
                break;
            }
        }
        m_dtDocStart = QDateTime::currentDateTime();
        m_nDocTime = 0;
        m_timerDoc.start(kDocTimeRefreshMs);
        SetStatusColour(Qt::red);
        // Counts each document the worker takes, whether or not it marks.
        ++m_nRunCount;
        form->labelRunCount->setText(QString::number(m_nRunCount));
        break;
    }
    // Idle, the worker's final report.
    default:
        m_timerDoc.stop();
        SetStatusColour(Qt::black);
        // That was the worker's last report; it returns from its run now.
        m_thread.wait();
        SetUI(false);
        SetUIEnable();
        // Taking the name clears the worker's copy, so a failure is shown for one run only.
        m_strUnsaved = m_thread.TakeUnsavedDocument();
        ShowStatusText();
        break;
    }
}

void MultiDocMark::SetStatusColour(const QColor& colour)
{
    QPalette palette = form->labelStatus->palette();
    palette.setColor(QPalette::WindowText, colour);
    form->labelStatus->setPalette(palette);
}

void MultiDocMark::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nStatusTimer) {
        TQDialog::timerEvent(event);
        return;
    }
    // The dots cycle through 0 to 5.
    m_nDots = (m_nDots + 1) % 6;
    ShowStatusText();
}

void MultiDocMark::ShowStatusText()
{
    static const char* const texts[] = {"等待中", "打标中", "空闲中"};
    // The status values 0 to 2 index the three texts.
    QString text = Tr(texts[GetMarkStatus()]) + QString(m_nDots, QLatin1Char('.'));
    // Why the job ended, until the next start.
    if (!m_strUnsaved.isEmpty())
        text += QLatin1Char(' ') + Tr("保存失败") + QLatin1Char(':') + m_strUnsaved;
    form->labelStatus->setText(text);
}

// Adds the time since the previous tick and moves the start to now, so each interval counts once.
// Ticks at 31 and 62 ms show 31 and then 62.
void MultiDocMark::update()
{
    if (!m_dtDocStart.isValid())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    m_nDocTime += m_dtDocStart.msecsTo(now);
    m_dtDocStart = now;
    form->labelTime->setText(QString::number(m_nDocTime));
}

void MultiDocMark::on_pushButtonRun_clicked()
{
    StartMark();
}

void MultiDocMark::on_pushButtonStop_clicked()
{
    // The controls unlock when the worker reports its end.
    m_thread.EndThread();
}

// Tied to this window as context, so the call is dropped if the window is gone before the delay
// ends.
void MultiDocMark::on_pushButtonStopMark_clicked()
{
    QTimer::singleShot(kStopMarkDelayMs, this, [] {
        if (MainWindow* window = MainWindow::Instance())
            window->IOStopRun();
    });
}

// Queues the entry chosen by the spin box without any input pattern. Ignored while the job is idle
// or an alarm is pending.
void MultiDocMark::on_pushButtonTriger0_clicked()
{
    if (GetMarkStatus() == MultiMark_Idle || AlarmPending())
        return;
    const int index = form->spinBoxTrigerIndex->value();
    if (index < 0 || index >= m_vecDocs.size())
        return;
    if (QRulerView* doc = OpenDocument(m_vecDocs[index].file))
        m_thread.AddMarkFile(doc);
}

// --- job files ---

void MultiDocMark::Sync()
{
    SystemActions::Instance().Sync();
}

bool MultiDocMark::SaveDoc(QString name)
{
    // The whole list is written under the given name, and the open job's name is not changed here.
    if (WholeFile::Write(MultiDocJob::JobPath(name), MultiDocJob::Text(m_vecDocs)))
        return true;
    ShowUserMessage(this, QMessageBox::Warning, "保存", Tr("保存失败") + QLatin1Char(':') + name);
    return false;
}

void MultiDocMark::SetCurMultiMarkFile(QString name)
{
    m_strJobName = name;
    // A failed write is reported, but the job name is set anyway.
    if (!WholeFile::Write(MultiDocJob::RecentPath(), name.toUtf8() + '\n'))
        ShowUserMessage(this, QMessageBox::Warning, "保存", Tr("保存失败") + QLatin1Char(':') + QStringLiteral("recent"));
    UpDateWindowText();
}

bool MultiDocMark::OpenDoc(QString path)
{
    // The list is cleared first, so a file that cannot be opened leaves an empty list and false.
    ClearDocs();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList skipped;
    QVector<TrigerDoc> entries = MultiDocJob::Parse(file.readAll(), &skipped);
    for (const QString& name : skipped)
        MarkLog::Instance()->ShowNote_Error(QStringLiteral("MultDocMark Skipped Entry:") + name + QStringLiteral(" in ") + path);
    for (TrigerDoc& entry : entries)
        AddDoc(entry);
    return true;
}

void MultiDocMark::ReadRecent()
{
    QFile recent(MultiDocJob::RecentPath());
    if (!recent.open(QIODevice::ReadOnly))
        return;
    const QString name = MultiDocJob::FirstLine(recent.readAll());
    // Only a plain file name is used. An empty line is skipped without a log entry.
    if (!QRulerView::IsPlainFileName(name)) {
        if (!name.isEmpty())
            MarkLog::Instance()->ShowNote_Error(QStringLiteral("MultDocMark Skipped Recent Job:") + name);
        return;
    }
    const QString path = MultiDocJob::JobPath(name);
    if (!QFile::exists(path))
        return;
    OpenDoc(path);
    // The name is set directly, so the recent file is not rewritten.
    m_strJobName = name;
    UpDateWindowText();
}

void MultiDocMark::AskSaveCurrent()
{
    // Without save rights the question is not asked and nothing is saved.
    if (!AuthorityManager::CanSaveFile() || !HasFile())
        return;
    if (ModalSeam::AskYesNo(Tr("是否保存"), Tr("是否保存当前多文档"), this))
        SaveDoc(m_strJobName);
}

void MultiDocMark::OnNew()
{
    if (!AuthorityManager::CanNewFile())
        return;
    // The question comes before the dialog, so a save made here stays even if the dialog is then
    // cancelled.
    AskSaveCurrent();
    FileManager dialog(this, FileManagerNew, MarkFileMultiDoc);
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted) {
        const QString name = dialog.GetFileName();
        // The empty job is on disk before the open one is dropped.
        if (WholeFile::Write(MultiDocJob::JobPath(name), MultiDocJob::Text({}))) {
            ClearDocs();
            SetCurMultiMarkFile(name);
        } else {
            ShowUserMessage(this, QMessageBox::Warning, "保存", Tr("保存失败") + QLatin1Char(':') + name);
        }
    }
    // Runs even when the dialog was cancelled.
    Sync();
}

void MultiDocMark::OnOpen()
{
    if (!AuthorityManager::CanOpenFile())
        return;
    FileManager dialog(this, FileManagerOpen, MarkFileMultiDoc);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.GetFileName();
    // Choosing the open job again does nothing, so its unsaved edits are kept and not reloaded
    // from disk.
    if (name == m_strJobName)
        return;
    const QString path = MultiDocJob::JobPath(name);
    if (!QFile::exists(path)) {
        ShowUserMessage(this, QMessageBox::Information, "打开失败", Tr("文件不存在"));
        return;
    }
    // Asked only once the chosen file is known to exist.
    AskSaveCurrent();
    OpenDoc(path);
    SetCurMultiMarkFile(name);
    Sync();
}

void MultiDocMark::OnSave()
{
    if (!AuthorityManager::CanSaveFile() || !HasFile())
        return;
    SaveDoc(m_strJobName);
    Sync();
}

void MultiDocMark::OnSaveAs()
{
    if (!AuthorityManager::CanSaveFile() || !HasFile())
        return;
    FileManager dialog(this, FileManagerSaveAs, MarkFileMultiDoc);
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted) {
        const QString name = dialog.GetFileName();
        // The job switches to the new name only when the write succeeded.
        if (SaveDoc(name))
            SetCurMultiMarkFile(name);
    }
    Sync();
}

void MultiDocMark::OnMangerFile()
{
    if (!AuthorityManager::CanSaveFile() || !HasFile())
        return;
    FileManager dialog(this, FileManagerManage, MarkFileMultiDoc);
    ModalSeam::ExecDialog(dialog);
}

// --- entries ---

void MultiDocMark::AddDoc(TrigerDoc& doc)
{
    // The entry is appended and its row added, so row n always shows entry n. RemoveDoc, ClearDocs
    // and ChangeIndex keep this alignment.
    m_vecDocs.append(doc);
    auto* item = new QListWidgetItem(doc.file, form->listWidget);
    item->setSizeHint(kItemSize);
}

void MultiDocMark::RemoveDoc(int index)
{
    if (index < 0 || index >= m_vecDocs.size())
        return;
    m_vecDocs.remove(index);
    delete form->listWidget->takeItem(index);
}

void MultiDocMark::ClearDocs()
{
    m_vecDocs.clear();
    form->listWidget->clear();
}

void MultiDocMark::ChangeIndex(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_vecDocs.size() || to >= m_vecDocs.size())
        return;
    // Entries are swapped and both row texts rewritten in place, so rows stay aligned with the
    // list without moving items.
    std::swap(m_vecDocs[from], m_vecDocs[to]);
    form->listWidget->item(from)->setText(m_vecDocs[from].file);
    form->listWidget->item(to)->setText(m_vecDocs[to].file);
}

void MultiDocMark::LoadFiles()
{
    MainWindow* window = MainWindow::Instance();
    if (!window)
        return;
    for (const TrigerDoc& entry : m_vecDocs)
        window->OpenFile(entry.file);
}

void MultiDocMark::on_pushButtonAdd_clicked()
{
    if (!AuthorityManager::CanAddMarkShape())
        return;
    TrigerDoc entry;
    AddMultiDoc dialog(&entry, false, this);
    // The dialog fills the local entry, which is appended only on acceptance.
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted)
        AddDoc(entry);
}

void MultiDocMark::on_pushButtonEdit_clicked()
{
    if (!AuthorityManager::CanAddMarkShape())
        return;
    const int row = form->listWidget->currentRow();
    if (row < 0 || row >= m_vecDocs.size())
        return;
    // The dialog edits the stored entry through the pointer.
    AddMultiDoc dialog(&m_vecDocs[row], true, this);
    ModalSeam::ExecDialog(dialog);
}

void MultiDocMark::on_pushButtonDel_clicked()
{
    if (!AuthorityManager::CanDeleteFile())
        return;
    const int row = form->listWidget->currentRow();
    if (row < 0 || row >= m_vecDocs.size())
        return;
    if (ModalSeam::AskYesNo(Tr("是否删除"), Tr("是否删除指定文档"), this))
        RemoveDoc(row);
}

void MultiDocMark::on_pushButtonMoveUp_clicked()
{
    if (!AuthorityManager::CanEditMarkTool())
        return;
    const int row = form->listWidget->currentRow();
    // Row 0 cannot move up.
    if (row <= 0 || row >= m_vecDocs.size())
        return;
    ChangeIndex(row, row - 1);
    form->listWidget->setCurrentRow(row - 1);
}

void MultiDocMark::on_pushButtonMoveDown_clicked()
{
    if (!AuthorityManager::CanEditMarkTool())
        return;
    const int row = form->listWidget->currentRow();
    // The last row cannot move down. With 3 entries, only rows 0 and 1 can.
    if (row < 0 || row >= m_vecDocs.size() - 1)
        return;
    ChangeIndex(row, row + 1);
    form->listWidget->setCurrentRow(row + 1);
}

void MultiDocMark::on_listWidget_itemDoubleClicked(QListWidgetItem* item)
{
    MainWindow* window = MainWindow::Instance();
    const int row = form->listWidget->row(item);
    if (window && row >= 0 && row < m_vecDocs.size())
        window->OpenFile(m_vecDocs[row].file);
}

// --- run count, closing ---

bool MultiDocMark::eventFilter(QObject* watched, QEvent* event)
{
    // Only double clicks on the run count label are handled here. All other events go to the base
    // class.
    if (watched != form->labelRunCount || event->type() != QEvent::MouseButtonDblClick)
        return TQDialog::eventFilter(watched, event);
    // The reset is offered only while no document is marking, but the double click is consumed
    // either way.
    if (GetMarkStatus() != MultiMark_Marking) {
        // Shown untranslated.
        if (ModalSeam::AskYesNo(QString::fromUtf8("提示"), QString::fromUtf8("是否将运行次数清零"), this,
                                QMessageBox::Yes, QMessageBox::Information)) {
            m_nRunCount = 0;
            form->labelRunCount->setText(QStringLiteral("0"));
        }
    }
    return true;
}

void MultiDocMark::WriteReadyOff()
{
    // The line learns that the machine no longer waits for triggers.
    IOOutputSet* outputs = IOOutputSet::Instance();
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Written only when the ready output is enabled and a card exists.
    if (outputs->EnableReadyOut() && card)
        card->SetOutputBit(outputs->GetReadyOut(), 0);
}

// Every way the window ends acts as its close: the ready output goes to 0,
// and the window stays while the job runs (the output stays 0 then). Esc and
// reject() hide it without a close event, a hide by the program with
// neither: the hide itself writes the output.
void MultiDocMark::closeEvent(QCloseEvent* event)
{
    if (!IsRunning()) {
        event->accept();
        return;
    }
    // While the job runs the window stays, and only the output is written.
    WriteReadyOff();
    event->ignore();
}

void MultiDocMark::reject()
{
    // While the job runs the dialog stays open.
    if (!IsRunning()) {
        TQDialog::reject();
        return;
    }
    WriteReadyOff();
}

void MultiDocMark::hideEvent(QHideEvent* event)
{
    // The base class handles the event first.
    TQDialog::hideEvent(event);
    // Not the window system's own hide (a minimise): the window is still there.
    if (!event->spontaneous())
        WriteReadyOff();
}
