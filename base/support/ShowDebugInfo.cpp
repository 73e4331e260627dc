#include "ShowDebugInfo.h"
#include "ui_ShowDebugInfo.h"

#include "LanguageManager.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

ShowDebugInfo* ShowDebugInfo::m_pShowDebugInfoInstance = nullptr;

namespace {
std::mutex g_creationMutex;

void RegisterTypes()
{
    qRegisterMetaType<DebugInfoType>("DebugInfoType");
    qRegisterMetaType<QVector<DebugInfoType>>("QVector<DebugInfoType>");
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
}
}

ShowDebugInfo* ShowDebugInfo::Instance()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
        std::lock_guard<std::mutex> locker(g_creationMutex);
        if (!m_pShowDebugInfoInstance)
            m_pShowDebugInfoInstance = new ShowDebugInfo();
        return m_pShowDebugInfoInstance;
    }
    {
        std::lock_guard<std::mutex> locker(g_creationMutex);
        if (m_pShowDebugInfoInstance)
            return m_pShowDebugInfoInstance;
    }
    // A widget must be born in the GUI thread; a worker asking first has the
    // GUI thread build it (the GUI thread never blocks on a worker). The lock
    // is not held meanwhile, so the GUI thread may ask too. The call carries
    // nothing: the window is read back under the lock it was stored under,
    // which the thread checker follows (the blocking call's own is hidden).
    QMetaObject::invokeMethod(app, [] { Instance(); }, Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> locker(g_creationMutex);
    return m_pShowDebugInfoInstance;
}

void ShowDebugInfo::ShowWindow()
{
    Instance()->show();
}

ShowDebugInfo::ShowDebugInfo(QWidget* parent) : QDialog(parent), ui(new Ui::ShowDebugInfo)
{
    RegisterTypes();
    ui->setupUi(this);
    setWindowTitle(LanguageManager::GetLanText("调试信息窗口"));
    connect(this, &ShowDebugInfo::ClearAllTextSignal, this, &ShowDebugInfo::OnClearAllText);
    connect(this, &ShowDebugInfo::AddShowTextSignal, this, &ShowDebugInfo::OnAddShowText);
    connect(this, &ShowDebugInfo::SetTextsSignal, this, &ShowDebugInfo::OnSetText);
}

ShowDebugInfo::~ShowDebugInfo()
{
    delete ui;
}

void ShowDebugInfo::AddShowText(QString text, DebugInfoType type)
{
    Q_UNUSED(type);
    emit AddShowTextSignal(text);
}

void ShowDebugInfo::ClearText()
{
    emit ClearAllTextSignal();
}

void ShowDebugInfo::SetTexts(QVector<QString> texts, QVector<DebugInfoType> types)
{
    emit SetTextsSignal(texts, types);
}

void ShowDebugInfo::OnClearAllText()
{
    ui->listWidget->clear();
}

void ShowDebugInfo::OnAddShowText(QString str)
{
    ui->listWidget->addItem(str);
}

void ShowDebugInfo::OnSetText(QVector<QString> strInfos, QVector<DebugInfoType> di)
{
    Q_UNUSED(di);
    ui->listWidget->clear();
    for (const QString& text : strInfos)
        ui->listWidget->addItem(text);
}

void ShowDebugInfo::onPushButtonClicked()
{
    emit ClearAllTextSignal();
}

void ShowDebugInfo::on_listWidget_itemDoubleClicked(QListWidgetItem* item)
{
    Q_UNUSED(item);
    ui->listWidget->clear();
}
