#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AuthorityManager.h"
#include "BoxSpliceParam.h"
#include "Class_CardPara.h"
#include "IOOutputSet.h"
#include "KeepDiskAliveThread.h"
#include "LanguageManager.h"
#include "LayerData.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MessageBox.h"
#include "MoveCardManager.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "RunDataGather.h"
#include "ShowDebugInfo.h"
#include "SystemParam.h"
#include "TQMarkCard.h"
#include "TQMarkCardLib.h"
#include "TQMoveCard.h"
#include "ToolFactory.h"
#include "WaitAxisStop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTextStream>
#include <memory>

MainWindow* MainWindow::m_pInstance = nullptr;

namespace {
const int kStatusFieldMinWidth = 200;
const int kLampSize = 16;
const int kClockPeriodMs = 1000;
// The window leaves the desktop's task bar free at the bottom.
const int kTaskBarHeight = 50;

// The card objects live until the process ends (the card library and the
// document's marking loop reach them through their registries), so they are
// never destroyed at exit behind the card library's back. A second window in
// the same process (tests) replaces them once they are registered no more;
// the first window's shutdown has closed them.
TQMarkCard* g_pMarkCard = nullptr;
TQMoveCard* g_pMoveCard = nullptr;

QPixmap Lamp(const char* resource)
{
    return QPixmap(QString::fromLatin1(resource))
        .scaled(kLampSize, kLampSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QLabel* LampLabel(const QPixmap& picture)
{
    auto* label = new QLabel();
    label->setPixmap(picture);
    return label;
}

// The hardware word names the card's variant: bits 22 and 23 holding 1 mark
// the 85 and 45 variants, told apart by bit 12.
QString CardVariantSuffix(unsigned int hardware)
{
    if (((hardware >> 22) & 3u) != 1u)
        return QString();
    return (hardware & (1u << 12)) ? QStringLiteral("-85") : QStringLiteral("-45");
}

void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, colour);
    label->setPalette(palette);
}
}

void MainWindow::InitMainWnd()
{
    LayerData::InitLayerData();
    m_pInstance = new MainWindow(nullptr);
    MainWindow* window = m_pInstance;
    window->setWindowFlags(window->windowFlags()
                           & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    window->InitMainWindow();
    ShowDebugInfo::Instance();
    window->setContextMenuPolicy(Qt::NoContextMenu);
    window->m_pKeepDiskThread = new KeepDiskAliveThread(window);
    // The name shows in the system's thread list.
    window->m_pKeepDiskThread->setObjectName(QStringLiteral("KeepDiskAlive"));
    window->m_pKeepDiskThread->start(QThread::InheritPriority);
    BoxSpliceParam::Read();
    RunDataGather::Instance()->SetOpenTimeStamp(QDateTime::currentDateTime());
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    QFile version(ProgramDir::filePath(QStringLiteral("/version.ini")));
    if (version.open(QIODevice::ReadOnly | QIODevice::Text))
        m_strSoftVersion = QString::fromUtf8(version.readLine()).trimmed();
    OpenDebugTrace();
    setWindowTitle(QStringLiteral("TQ Orbisk"));

    QApplication::setStyle(QStringLiteral("fusion"));
    m_pixRed = Lamp(":/Icon/Res/red.png");
    m_pixGreen = Lamp(":/Icon/Res/green.png");
    m_pixYellow = Lamp(":/Icon/Res/yellow.png");
    BuildStatusBar();

    QRulerView::Init();
    LoadExternToolModules();
    SetSelectObjCnt(0);
    ui->Select->setChecked(true);
    ui->toolbar_AddMarkTool->setEnabled(false);
    SetUIText();

    InitMarkCard();
    ShowCardVersion();
    IOOutputSet::Instance()->SetYellow(MarkCardInstance::Instance());
    ShowUserMenu();
    SearchHomeAtStartUp();
    // The Modbus laser panels are not part of this build yet.
    ui->action_LaserHostLayin->setVisible(false);
    ui->action_LaserHostMAX->setVisible(false);
    onCodeToolVisible();
    onFlyMarkSetteingVisible();
    onSplitLaserSetVisible();
    // Without a manual the manual tab stays hidden.
    ui->tabWidgetMian->setTabVisible(ui->tabWidgetMian->count() - 1, false);
    ui->actionShowDoc->setChecked(false);
}

MainWindow::~MainWindow()
{
    delete m_pDebugStream;
    delete ui;
}

void MainWindow::OpenDebugTrace()
{
    // Read-write without truncation: a new start writes its lines over the
    // beginning of the old trace. Without the log folder the trace is lost.
    m_fileDebug.setFileName(ProgramDir::filePath(QString::fromUtf8("/日志文件/Debug.txt")));
    m_fileDebug.open(QIODevice::ReadWrite);
    m_pDebugStream = new QTextStream(&m_fileDebug);
    m_pDebugStream->setCodec("UTF-8");
}

void MainWindow::SaveDebugText(const QString& text)
{
    if (!m_fileDebug.isOpen())
        return;
    *m_pDebugStream << text << '\n';
    m_pDebugStream->flush();
}

void MainWindow::BuildStatusBar()
{
    m_pLabelSelectCnt = new QLabel();
    m_pLabelMousePos = new QLabel(QStringLiteral("X:0.000,Y0.000"));
    m_pLabelBufferTime = new QLabel(QStringLiteral("BT:0.000ms"));
    m_pLabelSpare = new QLabel();
    for (QLabel* label : {m_pLabelSelectCnt, m_pLabelMousePos, m_pLabelBufferTime, m_pLabelSpare})
        label->setMinimumWidth(kStatusFieldMinWidth);
    m_pLampGreen = LampLabel(m_pixGreen);
    m_pLampYellow = LampLabel(m_pixYellow);
    m_pLampRed = LampLabel(m_pixRed);
    // The clock lies over the middle of the status bar (resizeEvent).
    m_pLabelClock = new QLabel(this);

    QStatusBar* bar = statusBar();
    for (QLabel* label : {m_pLabelSelectCnt, m_pLabelMousePos, m_pLabelBufferTime, m_pLabelSpare})
        bar->addWidget(label);
    for (QLabel* lamp : {m_pLampGreen, m_pLampYellow, m_pLampRed})
        bar->addPermanentWidget(lamp);

    m_pLabelCardOpen = new QLabel(this);
    m_pLabelCardVersion = new QLabel();
    m_pLabelSoftVersion = new QLabel(LanguageManager::GetLanText("软件版本号") + QLatin1Char(':')
                                     + m_strSoftVersion + QStringLiteral("  "));
    m_pLabelCardStatus = new QLabel(LanguageManager::GetLanText("卡/振镜状态"));
    m_pLabelCardStatus->setStyleSheet(QStringLiteral("QLabel{ color:blue}"));
    ui->actionSetBackImage->setText(LanguageManager::GetLanText("设置背景图"));
    for (QLabel* label : {m_pLabelCardVersion, m_pLabelSoftVersion, m_pLabelCardStatus})
        bar->addPermanentWidget(label);
}

void MainWindow::InitMarkCard()
{
    TQ_SetFuncMessageDisp(&MessageBoxCallback);
    std::unique_ptr<TQMarkCard> previousMarkCard(g_pMarkCard);
    g_pMarkCard = new TQMarkCard();
    MarkCardInstance::SetMarkCardInstance(g_pMarkCard);
    previousMarkCard.reset();
    // In system mode the machine runs without its card.
    if (!SystemParam::Instance()->GetSysMode())
        g_pMarkCard->OpenCard();

    std::unique_ptr<TQMoveCard> previousMoveCard(g_pMoveCard);
    g_pMoveCard = new TQMoveCard();
    MoveCardManager::Instance()->SetMoveCardInstance(g_pMoveCard);
    previousMoveCard.reset();
    if (g_pMarkCard->HasMotion())
        MoveCardManager::InitMoveCard();
    else
        ui->actionMotionSet->setVisible(false);
    ShowCardOpenStatus(g_pMarkCard->IsCardOpend());
}

void MainWindow::ShowCardOpenStatus(bool opened)
{
    QFont font = m_pLabelCardOpen->font();
    font.setPixelSize(18);
    m_pLabelCardOpen->setFont(font);
    m_pLabelCardOpen->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString name = SystemParam::Instance()->GetCardName();
    m_pLabelCardOpen->setText(name + LanguageManager::GetLanText(opened ? "卡打开成功" : "卡打开失败")
                              + QStringLiteral("  "));
    SetTextColour(m_pLabelCardOpen, opened ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void MainWindow::ShowCardVersion()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card || !card->IsCardOpend())
        return;
    unsigned int hardware = 0;
    TQ_GetHdVer(&hardware);
    m_pLabelCardVersion->setText(LanguageManager::GetLanText("卡版本号") + QLatin1Char(':')
                                 + card->GetCardVersion() + CardVariantSuffix(hardware));
}

void MainWindow::SearchHomeAtStartUp()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    Class_CardPara* config = Class_CardPara::Instance();
    const SearchHome& home = config->m_SearchHome;
    if (!card || !card->HasMotion() || !MoveCardManager::Instance()->IsCardOpened()
        || !home.StartSearchHome)
        return;
    QVector<AxisMoveStruct> requests;
    const int axes = qMin(config->UsedAxisCount(), int(SearchHome::AxisCount));
    for (int n = 0; n < axes; ++n) {
        if (!home.EnableSearchHome[n])
            continue;
        AxisMoveStruct request;
        request.axis = n;
        request.bHome = true;
        request.bWait = home.WaitSearchHome[n];
        request.order = home.SearchHomeIndex[n];
        requests << request;
    }
    WaitAxisStop::SearchHome(requests, config, nullptr);
}

void MainWindow::InitMainWindow()
{
    countTime();
    DeleteLog();
    KeepDiskAvaliable();
    connect(&m_timerClock, &QTimer::timeout, this, &MainWindow::countTime);
    m_timerClock.start(kClockPeriodMs);
    QRect area = QGuiApplication::primaryScreen()->geometry();
    area.setBottom(area.bottom() - kTaskBarHeight);
    setGeometry(area);
    AuthorityManager::StartAutoLoginOut();
}

void MainWindow::StartUp()
{
    const int mode = SystemParam::Instance()->GetStartUpMark();
    MarkLog::Instance()->ShowNode(NoteType::Debug,
                                  QString::fromUtf8("开软件启动方式:") + QString::number(mode));
    if (mode == 2)
        return;
    IOOutputSet* outputs = IOOutputSet::Instance();
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (outputs->EnableReadyOut() && card)
        card->SetOutputBit(outputs->GetReadyOut(), 0);
}

void MainWindow::ClearMainWnd()
{
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->CloseCard();
    MoveCardManager::CloseMoveCard();
    if (MainWindow* window = m_pInstance) {
        // The watch tells the window of a log-out; it ends before the window goes.
        AuthorityManager::StopAutoLoginOut();
        window->CloseThread();
        window->WaitForThreads();
        delete window;
        m_pInstance = nullptr;
    }
    FreeExternModules();
}

void MainWindow::CloseThread()
{
    if (m_pKeepDiskThread)
        m_pKeepDiskThread->EndThread();
}

void MainWindow::WaitForThreads()
{
    if (m_pKeepDiskThread) {
        m_pKeepDiskThread->Join();
        delete m_pKeepDiskThread;
        m_pKeepDiskThread = nullptr;
    }
}

void MainWindow::RequestEnd(EndRequest request)
{
    m_eEndRequest = request;
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
}

QRulerView* MainWindow::GetCurDoc()
{
    return m_pCurDoc;
}

void MainWindow::HandDirEventOnRedView(QKeyEvent* event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    if (!AuthorityManager::CanEditMarkTool() || !arrow || !m_pCurDoc || !IsRedView())
        return;
    // The view keeps at most one pending key; the key thread applies it.
    m_pCurDoc->QueueKey(key);
}

void MainWindow::countTime()
{
    m_pLabelClock->setText(
        m_readings.ClockText(QDateTime::currentDateTime(), SystemParam::Instance()->GetSysMode()));
}

bool MainWindow::LogDayChanged() const
{
    return m_diskKeeper.DayChanged(QDateTime::currentDateTime());
}

void MainWindow::DeleteLog()
{
    m_diskKeeper.DeleteLog(QDateTime::currentDateTime(), SystemParam::Instance()->GetLogDays());
}

void MainWindow::KeepDiskAvaliable()
{
    m_diskKeeper.KeepDiskAvaliable();
}
