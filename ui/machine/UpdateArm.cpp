/*
 * Lists firmware images from the media root and from the download server's list, then hands the
 * chosen one to a DownloadThread worker. The worker reports progress and its result through queued
 * signals, which move the bar and unlock the controls. While it runs, m_bRunning makes reject and
 * the close event do nothing, so the dialog cannot be dismissed in the middle of a write.
 * m_vecPath and the combo box entries are built in the same order, so a combo index selects its
 * path. Server entries carry DownloadThread::kWebPrefix in both lists, and the worker receives
 * that prefixed text as its file path.
 */
#include "UpdateArm.h"
#include "ui_UpdateArm.h"

#include "DownloadThread.h"
#include "DriveSearch.h"
#include "EnterKey.h"
#include "FirmwareSource.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "QRulerView.h"
#include "SystemActions.h"

#include <QCloseEvent>
#include <QDir>

void SearchMCSFiles(QString folder, QVector<QString>& paths, QVector<QString>& names)
{
    const QString extension = FirmwareSource::Extension();
    DriveSearch::VisitFiles(folder, [&](const QFileInfo& file) {
        // An extension in another case matches too.
        if (file.fileName().endsWith(extension, Qt::CaseInsensitive)) {
            // Both lists grow by one entry for each match, so an index means the same file in
            // each.
            paths << file.absoluteFilePath();
            names << file.fileName();
        }
        return true;
    });
}

UpdateArm::UpdateArm(QWidget* parent) : QDialog(parent), ui(new Ui::UpdateArm), m_pWorker(new DownloadThread())
{
    ui->setupUi(this);
    SetUIText();
    ui->progressBar->setValue(0);
    // The worker emits from its own thread; queuing runs these slots on the dialog's thread, where
    // widgets may be touched.
    connect(m_pWorker.get(), &DownloadThread::downLoadFinish, this, &UpdateArm::DownLoadFinish,
            Qt::QueuedConnection);
    connect(m_pWorker.get(), &DownloadThread::updateProcess, this, &UpdateArm::UpdateProcess,
            Qt::QueuedConnection);
    SetUIStatus(false);
    // The list is filled before the dialog is shown, so it opens with the first entry selected, if
    // there is one.
    SearchArm();
    // Enter confirms; it never starts an update or a search.
    EnterKey::PressesOnly(*this, ui->pushButtonOK);
}

UpdateArm::~UpdateArm()
{
    // Blocks until the worker's run has returned; the unique_ptr destroys the thread object only
    // after this body, and Qt forbids destroying a QThread that is still running.
    m_pWorker->wait();
    delete ui;
}

void UpdateArm::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("更新固件"));
    ui->pushButtonUpdate->setText(LanguageManager::GetLanText("更新"));
    ui->pushButtonSearchArm->setText(LanguageManager::GetLanText("查找"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->label->setText(LanguageManager::GetLanText("固件"));
    ui->textEdit->setText(LanguageManager::GetLanText("更新时候请确保文件正确,以及请勿断电关机,否则需要返厂维修"));
}

QVector<QString> UpdateArm::ParseServerList(const QByteArray& body)
{
    const QString extension = FirmwareSource::Extension();
    // The text ends at the first zero byte; with no zero byte, the whole body is used.
    const int end = body.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? body : body.left(end));
    QVector<QString> names;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return of CRLF line endings, so lists written with
        // either ending give the same names.
        const QString name = line.trimmed();
        if (name.endsWith(extension) && QRulerView::IsPlainFileName(name))
            names << name;
    }
    return names;
}

void UpdateArm::SearchArmInWeb()
{
    // Cleared first, so a failed download leaves no names from an earlier search.
    m_vecWebName.clear();
    QByteArray body;
    const QUrl list = FirmwareSource::ServerFile(QStringLiteral("updatelist.txt"));
    // Only an Ok result is parsed; any other status leaves the list empty.
    if (BoundedDownload::Get(list, FirmwareSource::kListLimits, body) == BoundedDownload::Ok)
        m_vecWebName = ParseServerList(body);
}

void UpdateArm::SearchArm()
{
    SearchArmInWeb();
    ui->comboBox->clear();
    m_vecPath.clear();
    QVector<QString> names;
    SearchMCSFiles(SystemActions::Instance().MediaRoot(), m_vecPath, names);
    // Server names come after the local images and get the prefix both on screen and in the path.
    for (const QString& name : m_vecWebName) {
        names << DownloadThread::kWebPrefix + name;
        m_vecPath << DownloadThread::kWebPrefix + name;
    }
    // The shown name drops as many trailing characters as the extension has: a 12-character name
    // with a 4-character extension shows its first 8. Local matches ignore case, so this works
    // whatever case the extension has.
    const int extension = FirmwareSource::Extension().size();
    for (const QString& name : names)
        ui->comboBox->addItem(name.left(name.size() - extension));
    // With no entries the index stays at -1, which the update button refuses.
    if (ui->comboBox->count() > 0)
        ui->comboBox->setCurrentIndex(0);
}

void UpdateArm::SetUIStatus(bool bDownLoad)
{
    m_bRunning = bDownLoad;
    // OK is locked as well; Escape and closing the window are held back by m_bRunning instead.
    for (QWidget* control :
         QList<QWidget*>{ui->comboBox, ui->pushButtonSearchArm, ui->pushButtonUpdate, ui->pushButtonOK})
        control->setEnabled(!bDownLoad);
}

void UpdateArm::on_pushButtonSearchArm_clicked()
{
    SearchArm();
}

void UpdateArm::on_pushButtonUpdate_clicked()
{
    const int index = ui->comboBox->currentIndex();
    // Also catches -1, the index of an empty combo box.
    if (index < 0 || index >= m_vecPath.size()) {
        MachineBox::Show(QMessageBox::Information, "错误", "请选择更新文件", this);
        return;
    }
    // Locked before the start, so a second click cannot start the worker again.
    SetUIStatus(true);
    m_pWorker->SetFilePath(m_vecPath[index]);
    m_pWorker->start(QThread::InheritPriority);
}

void UpdateArm::UpdateProcess(double dbPercent)
{
    // The value is scaled by 100 and truncated: 0.42 shows 42, and 0.999 shows 99.
    ui->progressBar->setValue(int(dbPercent * 100));
}

void UpdateArm::DownLoadFinish(int result)
{
    SetUIStatus(false);
    // Only Written counts as success; a bad signature has its own message, and every other code
    // gets the general failure text.
    switch (result) {
    case DownloadThread::Written:
        MachineBox::Show(QMessageBox::Information, "提示", "更新固件成功,请断电重启", this);
        break;
    case DownloadThread::SignatureInvalid:
        MachineBox::Show(QMessageBox::Information, "错误", "固件签名无效", this);
        break;
    default:
        MachineBox::Show(QMessageBox::Information, "错误", "更新固件失败", this);
        break;
    }
}

void UpdateArm::on_pushButtonOK_clicked()
{
    accept();
}

void UpdateArm::reject()
{
    // Escape and any other call to reject are ignored while an update runs.
    if (!m_bRunning)
        QDialog::reject();
}

void UpdateArm::closeEvent(QCloseEvent* event)
{
    if (m_bRunning)
        event->ignore();
    else
        event->accept();
}
