#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AlarmCtrl.h"
#include "AuthorityManager.h"
#include "BoxSpliceParam.h"
#include "CalibrationMarking.h"
#include "Class_CardPara.h"
#include "FormTeaching.h"
#include "CCDServer.h"
#include "ExternalResponse.h"
#include "Class_CardPara.h"
#include "GlassParam.h"
#include "HSXCmd.h"
#include "HSXServer.h"
#include "HostResponseTcp.h"
#include "IOOutputSet.h"
#include "KeepDiskAliveThread.h"
#include "LanguageManager.h"
#include "LaserAlarmPara.h"
#include "LayerData.h"
#include "LeftPanel.h"
#include "MarkLayerParamForm.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MessageBox.h"
#include "MoveCardManager.h"
#include "MySysInfo.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "RedLoopPreview.h"
#include "RightPanel.h"
#include "RunDataGather.h"
#include "RunLaserStart.h"
#include "RunWindows.h"
#include "ShowDebugInfo.h"
#include "StatuseView.h"
#include "SystemParam.h"
#include "TQMarkCard.h"
#include "TQMarkCardLib.h"
#include "TQMoveCard.h"
#include "ToolFactory.h"
#include "UpdateInputThread.h"
#include "WaitAxisStop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QStatusBar>
#include <QTextStream>
#include <memory>

MainWindow* MainWindow::m_pInstance = nullptr;

namespace {
const int kStatusFieldWidth = 200;
const int kLampSize = 16;
const int kClockPeriodMs = 1000;
// The window leaves the desktop's task bar free at the bottom.
const int kTaskBarHeight = 50;
const int kRightPanelWidth = 245;
// Central control: a host computer commands the machine.
const int kWorkModeCentralControl = 3;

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

// A field on the left of the status bar: it takes the width it asks for (or
// its text's, when that is wider) and no more, so what the bar has over goes
// to the spare field; on a bar too short for that it gives way down to its
// text, so the fields on the right stay on the screen.
class StatusField : public QLabel
{
public:
    StatusField(const QString& text, int width) : QLabel(text), m_width(width)
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return QLabel::sizeHint().expandedTo(QSize(m_width, 0)); }

private:
    int m_width;
};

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

// The HSX host server runs in central-control work mode, never in system mode.
bool HostServerWanted()
{
    const SystemParam* settings = SystemParam::Instance();
    return settings && !settings->GetSysMode() && settings->GetWorkMode() == kWorkModeCentralControl;
}
}

void MainWindow::InitMainWnd()
{
    LayerData::InitLayerData();
    m_pInstance = new MainWindow(nullptr);
    MainWindow* window = m_pInstance;
    CCDServer::InitCCDServer();
    HostResponseTcp::InitHostResponseTcp();
    // A new static address asks for a reboot; it ends the program in order first.
    CCDServer::SetRebootHook([] {
        if (MainWindow* current = Instance())
            current->RequestEnd(EndReboot);
    });
    window->setWindowFlags(window->windowFlags()
                           & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    window->InitMainWindow();
    RunWindows::Init(window);
    ShowDebugInfo::Instance();
    ShowDebugIno::SetInstance(window);
    IAutoLoginOutMsg::SetInstance(window);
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
    ResetSupervision();
    ui->setupUi(this);
    QFile version(ProgramDir::filePath(QStringLiteral("/version.ini")));
    if (version.open(QIODevice::ReadOnly | QIODevice::Text))
        m_strSoftVersion = QString::fromUtf8(version.readLine()).trimmed();
    OpenDebugTrace();
    setWindowTitle(QStringLiteral("TQ Orbisk"));
    BuildPanels();

    QApplication::setStyle(QStringLiteral("fusion"));
    m_pNetManager = new QNetworkAccessManager(this);
    m_pixRed = Lamp(":/Icon/Res/red.png");
    m_pixGreen = Lamp(":/Icon/Res/green.png");
    m_pixYellow = Lamp(":/Icon/Res/yellow.png");
    BuildStatusBar();

    QRulerView::Init();
    LoadExternToolModules();
    initMarkTool();
    initSlotSingle();
    SetSelectObjCnt(0);
    UnSelectAllTooll();
    ui->Select->setChecked(true);
    ui->toolbar_AddMarkTool->setEnabled(false);
    SetUIText();

    InitMarkCard();
    ShowCardVersion();
    BuildObjectPanels();
    connect(this, &MainWindow::UserChanged, this, &MainWindow::OnUserChanged);
    connect(this, &MainWindow::TimerUpDate, this, &MainWindow::OnTimerUpDate);
    connect(m_pLaserAlarmCtrl, &AlarmCtrl::clicked, this, &MainWindow::on_laserAlarm_clicked);
    IOOutputSet::Instance()->SetYellow(MarkCardInstance::Instance());
    UpdateIOSetting();
    ConnectMachineDialogs();
    LaserAlarmPara::Instance()->ReadPara();
    connect(this, &MainWindow::LaserAlarm, this, &MainWindow::on_LaserAlarm);
    connect(this, &MainWindow::SetSystemUI, this, &MainWindow::onSetSystemUI);
    emit SetSystemUI();
    HSXCmd::RegisterMetaType();
    if (HostServerWanted())
        InitServer();
    ExternalResponse* executor = ExternalResponse::Instance();
    executor->ConnectHostServer();
    connect(executor, &ExternalResponse::EnableMarkAction, this, &MainWindow::on_EnableMarkAction);
    ShowUserMenu();
    RunLaserStart::Instance()->RunLaser_Start();
    SearchHomeAtStartUp();
    m_pFormTeaching = new FormTeaching(this);
    m_pRedLoopPreview = new RedLoopPreview(this);
    CalibrationMarking::SetMainWindowBusyHandler([](bool busy) {
        if (MainWindow* window = Instance())
            window->SetMarkStatus(busy);
    });
    connect(ui->actionTeaching, &QAction::triggered, this, &MainWindow::onTeaching);
    StartModbusLasers();
    onCodeToolVisible();
    onFlyMarkSetteingVisible();
    onSplitLaserSetVisible();
    BuildManualViewer();
    InitDocuments();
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

void MainWindow::BuildPanels()
{
    // The right column lies over the form's own place holder in the same cell.
    m_pRightPanel = new RightPanel(ui->centralwidget);
    m_pRightPanel->setObjectName(QStringLiteral("widgetRight"));
    m_pRightPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_pRightPanel->setFixedWidth(kRightPanelWidth);
    m_pLeftPanel = new LeftPanel(ui->frameObjList);
    ui->frameObjList->layout()->addWidget(m_pLeftPanel);
    ui->gridLayout->addWidget(m_pRightPanel, 0, 4, 1, 1);

    BuildFileList();
    m_pStatusView = new StatuseView(m_pLeftPanel->StatusView());
    m_pLeftPanel->AddStatusWidged(m_pStatusView);
}

void MainWindow::BuildStatusBar()
{
    m_pLabelSelectCnt = new StatusField(QString(), kStatusFieldWidth);
    m_pLabelMousePos = new StatusField(QStringLiteral("X:0.000,Y0.000"), kStatusFieldWidth);
    m_pLabelBufferTime = new StatusField(QStringLiteral("BT:0.000ms"), kStatusFieldWidth);
    m_pLabelSpare = new QLabel();
    m_pSysInfo = new MySysInfo(this);
    m_pLampGreen = LampLabel(m_pixGreen);
    m_pLampYellow = LampLabel(m_pixYellow);
    m_pLampRed = LampLabel(m_pixRed);
    // The clock lies over the spare field, wherever the bar lays that out.
    m_pLabelClock = new QLabel(this);
    m_pLabelSpare->installEventFilter(this);
    BuildAlarmIndicators();

    QStatusBar* bar = statusBar();
    // A bar too short for every field at its width is shared in proportion
    // to the widths asked: 200 pixels for each field, the clock's 400 for the
    // spare field that it lies over.
    for (QLabel* label : {m_pLabelSelectCnt, m_pLabelMousePos, m_pLabelBufferTime})
        bar->addWidget(label, 1);
    bar->addWidget(m_pLabelSpare, (kClockLeftOfMiddle + 1 + kClockRightOfMiddle) / kStatusFieldWidth);
    for (QLabel* lamp : {m_pLampGreen, m_pLampYellow, m_pLampRed})
        bar->addPermanentWidget(lamp);
    GlassParam* glass = GlassParam::Instance();
    glass->SetShowLaserAlarm(true);
    if (glass->IsShowLaserAlarm()) {
        m_pLaserAlarmCtrl->setVisible(true);
        bar->addPermanentWidget(m_pLaserAlarmCtrl);
    } else {
        m_pLaserAlarmCtrl->setVisible(false);
    }
    bar->addPermanentWidget(m_pSafeAlarmCtrl);
    FillAlarmTexts();

    m_pLabelCardOpen = new QLabel(this);
    m_pLabelCardVersion = new QLabel();
    m_pLabelSoftVersion = new QLabel(LanguageManager::GetLanText("软件版本号") + QLatin1Char(':')
                                     + m_strSoftVersion + QStringLiteral("  "));
    m_pLabelCardStatus = new QLabel(LanguageManager::GetLanText("卡/振镜状态"));
    m_pLabelCardStatus->setStyleSheet(QStringLiteral("QLabel{ color:blue}"));
    m_pLabelCardStatus->installEventFilter(this);
    ui->actionSetBackImage->setText(LanguageManager::GetLanText("设置背景图"));
    for (QLabel* label : {m_pLabelCardVersion, m_pLabelSoftVersion, m_pLabelCardStatus})
        bar->addPermanentWidget(label);
}

void MainWindow::BuildAlarmIndicators()
{
    m_pLaserAlarmCtrl = new AlarmCtrl();
    m_pLaserAlarmCtrl->m_EnableClick = true;
    m_pLaserAlarmCtrl->SetStatus(AlarmColor_Green, LanguageManager::GetLanText("激光器正常"));
    m_pSafeAlarmCtrl = new AlarmCtrl();
    m_pSafeAlarmCtrl->SetStatus(AlarmColor_Green, LanguageManager::GetLanText("安全报警"));
}

void MainWindow::FillAlarmTexts()
{
    const QString door = LanguageManager::GetLanText("安全门");
    const QString alarm = LanguageManager::GetLanText("报警");
    // Door 5 is listed like the others: an open door refuses a run start.
    const unsigned int doors[] = {SafeDoor1, SafeDoor2, SafeDoor3, SafeDoor4, SafeDoor5};
    for (int i = 0; i < 5; ++i) {
        m_vecAlarmBits << doors[i];
        m_mapAlarmInfo.insert(doors[i], door + QString::number(i + 1) + alarm);
    }
    const std::pair<unsigned int, const char*> others[] = {
        {SafeLightCurtain, "安全光幕触发"},
        {SafeEmergencyStop, "急停"},
        {SafeLaserAlarm, "激光器报警"},
        {SafeChillerAlarm, "水冷机报警"},
    };
    for (const auto& entry : others) {
        m_vecAlarmBits << entry.first;
        m_mapAlarmInfo.insert(entry.first, LanguageManager::GetLanText(entry.second));
    }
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
    InitCustomWindow();
    ReadRecentFile();
    countTime();
    m_pLayerParamForm->ResetLayerData();
    DeleteLog();
    KeepDiskAvaliable();
    connect(&m_timerClock, &QTimer::timeout, this, &MainWindow::countTime);
    connect(this, &MainWindow::MoveMarkWnd2Center, this, &MainWindow::onMoveMarkWnd2Center);
    m_timerClock.start(kClockPeriodMs);
    QRect area = QGuiApplication::primaryScreen()->geometry();
    area.setBottom(area.bottom() - kTaskBarHeight);
    setGeometry(area);
    AuthorityManager::StartAutoLoginOut();
    connect(&m_keyThread, &KeyEventHandleThread::Tick, this, &MainWindow::OnKeyTick);
    m_keyThread.setObjectName(QStringLiteral("KeyEventHandle"));
    m_keyThread.Start();
}

void MainWindow::StartUp()
{
    const int mode = SystemParam::Instance()->GetStartUpMark();
    MarkLog::Instance()->ShowNode(NoteType::Debug,
                                  QString::fromUtf8("开软件启动方式:") + QString::number(mode));
    if (mode == 1) {
        ShowNormalMarkWindow();
    } else if (mode == 2) {
        ShowMultDocMarkWindow();
        if (MarkWindowIsVisible() == MarkWindowMultiDoc)
            RunWindows::StartJob();
        return;
    }
    WriteReadyOutput(0);
}

void MainWindow::WriteReadyOutput(int level)
{
    IOOutputSet* outputs = IOOutputSet::Instance();
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (outputs->EnableReadyOut() && card)
        card->SetOutputBit(outputs->GetReadyOut(), level);
}

void MainWindow::ClearMainWnd()
{
    // From here on nothing starts a run: the waits below process events, and
    // a start queued by a run that has just ended, by the IO polling or by
    // a key would otherwise begin a run that nobody stops.
    if (m_pInstance)
        m_pInstance->m_bEnding = true;
    RunWindows::CloseRuns();
    // Every run ends first; the host's run and tasks are waited for here,
    // and host requests are refused from now on.
    ExternalResponse::EndAll();
    // A calibration marking ends before the card it marks on is closed.
    CalibrationMarking::StopAndWait(10000);
    if (HostServerWanted())
        CloseServer();
    // The runs end and their workers are gone before the laser goes off and
    // the card closes.
    RunWindows::EndRuns();
    // No run window waits for triggers any more: the line must not take the
    // machine for ready once the program has ended.
    WriteReadyOutput(0);
    // The laser goes off while the card can still switch it.
    RunLaserStart::Instance()->RunLaser_End();
    StopModbusLasers();
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->CloseCard();
    MoveCardManager::CloseMoveCard();
    if (MainWindow* window = m_pInstance) {
        // Nothing may reach the window once it goes: a late status line from
        // a worker or the card library, the log-out watch.
        ShowDebugIno::SetInstance(nullptr);
        IAutoLoginOutMsg::SetInstance(nullptr);
        AuthorityManager::StopAutoLoginOut();
        window->CloseThread();
        window->WaitForThreads();
        window->KeepOpenFilesListed();
        delete window;
        m_pInstance = nullptr;
    }
    FreeExternModules();
}

void MainWindow::CloseThread()
{
    if (m_pUpdateInputThread)
        m_pUpdateInputThread->EndThread();
    if (m_pKeepDiskThread)
        m_pKeepDiskThread->EndThread();
    m_keyThread.Stop();
}

void MainWindow::WaitForThreads()
{
    if (m_pUpdateInputThread) {
        m_pUpdateInputThread->Join();
        delete m_pUpdateInputThread;
        m_pUpdateInputThread = nullptr;
    }
    if (m_pKeepDiskThread) {
        m_pKeepDiskThread->Join();
        delete m_pKeepDiskThread;
        m_pKeepDiskThread = nullptr;
    }
    m_keyThread.Join();
}

void MainWindow::RequestEnd(EndRequest request)
{
    m_eEndRequest = request;
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The program ends with this window, whatever else shows: the status,
    // debug and laser windows have no parent, and while one of them shows
    // the toolkit would keep the event loop, and so the card, the laser and
    // the threads, going without a main window.
    QCoreApplication::quit();
}

QRulerView* MainWindow::GetCurDoc()
{
    if (m_pCurDoc)
        m_pCurDoc->SetCallBackMirrorPt(&MainWindow::GetCurMirrorPt);
    return m_pCurDoc;
}

void MainWindow::countTime()
{
    m_strClockText =
        m_readings.ClockText(QDateTime::currentDateTime(), SystemParam::Instance()->GetSysMode());
    ShowClockText();
}

void MainWindow::ShowClockText()
{
    const QString shown = m_pLabelClock->fontMetrics().elidedText(m_strClockText, Qt::ElideRight,
                                                                  m_pLabelClock->contentsRect().width());
    m_pLabelClock->setText(shown);
    m_pLabelClock->setToolTip(shown == m_strClockText ? QString() : m_strClockText);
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
