/*
 * Runs the program from process set-up to the end action. RunOrbisk calls the steps in order,
 * animating the splash on its own thread while the GUI thread loads configuration, users, fonts
 * and the card library. It then runs the event loop and tears down in reverse. The signal watcher
 * exists before the guard but is armed only after the main window has started. The guard is
 * released only after the window and the host links have shut down.
 */
#include "StartupSequence.h"

#include "AuthorityManager.h"
#include "BoardType.h"
#include "EndSignalWatcher.h"
#include "Halvric.h"
#include "HostLinks.h"
#include "LanguageManager.h"
#include "MarkLog.h"
#include "ProgramDir.h"
#include "QGlobalApplication.h"
#include "SingleInstanceGuard.h"
#include "SplashFiles.h"
#include "SplashThread.h"
#include "SystemActions.h"
#include "SystemParam.h"
#include "UIConfig.h"

#include <QDir>
#include <QFontDatabase>
#include <QPixmap>
#include <QSplashScreen>
#include <QTextCodec>
#include <memory>

namespace {
const int kSplashFontPixelSize = 20;
}

void PrepareProcess()
{
    QDir::setCurrent(ProgramDir::path());
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void RegisterInterfaceFont()
{
    const QString file = ProgramDir::filePath(QStringLiteral("/Font/TTF/wqy-zenhei.ttc"));
    // A font file that fails to load leaves the application font unchanged.
    if (QFontDatabase::addApplicationFont(file) < 0)
        return;
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

void ShowMainWindow(QWidget* window, bool frameless)
{
    if (frameless) {
        // The flags change before the first show, since changing them on a shown window hides it.
        window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
        window->showMaximized();
    }
    window->show();
}

void EndProgram(SingleInstanceGuard& guard, MainWindow::EndRequest request)
{
    MainWindow::ClearMainWnd();
    HostLinks::Shutdown();
    guard.Release();
    RunEndAction(request);
}

void RunEndAction(MainWindow::EndRequest request)
{
    // EndNone, an ordinary quit, leaves the machine running.
    if (request == MainWindow::EndNone)
        return;
    ISystemActions& system = SystemActions::Instance();
    // A failed sync is logged but does not stop the reboot or power-off.
    if (!system.Sync())
        MarkLog::Instance()->ShowNode(NoteType::Error, QStringLiteral("sync before the machine's end failed"));
    const bool reboot = request == MainWindow::EndReboot;
    if (!(reboot ? system.Reboot() : system.PowerOff()))
        MarkLog::Instance()->ShowNode(NoteType::Error,
                                      reboot ? QStringLiteral("reboot failed") : QStringLiteral("power-off failed"));
}

int RunOrbisk(QGlobalApplication& app)
{
    PrepareProcess();
    EndSignalWatcher endSignals;
    GetCMType();
    LanguageManager::InitLanInstance();
    SingleInstanceGuard guard;
    // A second instance leaves before any splash or window appears; the watcher's destructor then
    // restores the default signal actions.
    if (!guard.Acquire())
        return 0;

    auto splashPicture = std::make_unique<QPixmap>(SplashFiles::PicturePath());
    auto splash = std::make_unique<QSplashScreen>(*splashPicture);
    QFont splashFont = splash->font();
    splashFont.setPixelSize(kSplashFontPixelSize);
    splash->setFont(splashFont);
    auto splashThread = std::make_unique<SplashThread>(splash.get());
    splash->show();
    splashThread->start(QThread::InheritPriority);
    // The splash animates only while this thread processes events, so the
    // long steps are separated by a pass of the event loop.
    QCoreApplication::processEvents();

    UIConfig::Init();
    SystemParam::Init();
    AuthorityManager::InitUsers();
    QApplication::addLibraryPath(ProgramDir::filePath(QStringLiteral("/TQMarkCard")));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    RegisterInterfaceFont();
    QCoreApplication::processEvents();
    InitTQMarkCardLib();
    MainWindow::InitMainWnd();
    MainWindow* window = MainWindow::Instance();
    window->SaveDebugText(QStringLiteral("Aft InitMainWnd"));
    app.SetWidget(window);
    ShowMainWindow(window, UIConfig::g_FrameLessWnd);
    // The animation stops as soon as the window shows, but the thread is joined only after the
    // event loop.
    splashThread->SetStop();
    splash->finish(window);
    window->SaveDebugText(QStringLiteral("Aft Show"));
    window->StartUp();

    endSignals.Arm();
    QApplication::exec();
    window->SaveDebugText(QStringLiteral("Aft exec"));
    const MainWindow::EndRequest endRequest = window->GetEndRequest();

    // The thread is joined before the splash screen goes, since the steps it posts go to the
    // splash screen's hand-over. The picture is freed last, after the screen built from it.
    splashThread->Join();
    splashThread.reset();
    splash.reset();
    splashPicture.reset();
    EndProgram(guard, endRequest);
    return 0;
}
