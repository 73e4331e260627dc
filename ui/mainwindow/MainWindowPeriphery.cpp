// The main window's periphery: a customer's window from a plug-in, the
// desktop's display settings, the red-light loop preview, the splash and
// font dialogs and the manual.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "BoardType.h"
#include "ImportTTFFont.h"
#include "LanguageManager.h"
#include "MarkLog.h"
#include "ModalSeam.h"
#include "PDFWidgets.h"
#include "ProgramDir.h"
#include "RedLoopPreview.h"
#include "SplashSetting.h"
#include "SystemActions.h"
#include "SystemParam.h"
#include "X11WindowLookup.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

namespace {
// The display settings program gets its window this long to appear.
const int kDisplaySettingsLookupMs = 1500;
// A display settings program still open after ten minutes is ended.
const int kDisplaySettingsLimitMs = 600000;

using LoadCustomWindowFunction = QWidget* (*)(QWidget*);
}

void MainWindow::InitCustomWindow()
{
    const int type = SystemParam::Instance()->Type;
    ui->actionChangeDebug->setVisible(false);
    if (type == CustomWindowNone)
        return;
    LoadCustomWindow();
    if (!m_pCustomWindow)
        return;
    switch (type) {
    case CustomWindowTab:
        ui->tabWidgetMian->insertTab(ui->tabWidgetMian->count() - 1, m_pCustomWindow,
                                     LanguageManager::GetLanText("定制"));
        break;
    case CustomWindowGlobal:
        SetUIMode(false);
        ui->actionChangeDebug->setVisible(true);
        break;
    default:
        // Loaded but given no place: it does not lie over the menu bar.
        m_pCustomWindow->hide();
        break;
    }
}

void MainWindow::LoadCustomWindow()
{
    const QString folder = ProgramDir::filePath(QStringLiteral("/CustomWindow"));
    QString report = QStringLiteral("GetCustom: ");
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : files) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!path.endsWith(QLatin1String(".so"), Qt::CaseInsensitive))
            continue;
        QLibrary library(path);
        if (!library.load()) {
            report += path + QStringLiteral(" is load err(") + library.errorString() + QStringLiteral(");\n");
            continue;
        }
        auto load = reinterpret_cast<LoadCustomWindowFunction>(library.resolve("LoadCustomWindow"));
        if (!load) {
            report += path + QStringLiteral(" is loadwindow err;\n");
            library.unload();
            break;
        }
        // The library stays loaded for as long as the process runs: the
        // window's code lives in it.
        m_pCustomWindow = load(this);
        break;
    }
    MarkLog::Instance()->ShowNote_Error(report);
}

void MainWindow::on_action_ResolutionSet_triggered()
{
    if (GetCMType() != 0)
        return;
    // The program runs beside the window: supervision goes on meanwhile.
    auto ended = std::make_shared<bool>(false);
    const qint64 pid = SystemActions::Instance().StartProgramWithId(
        QStringLiteral("xfce4-display-settings"), {}, kDisplaySettingsLimitMs, this,
        [ended](int, const QByteArray& output) {
            *ended = true;
            if (!output.isEmpty())
                MarkLog::Instance()->ShowNote(QString::fromUtf8("分辨率设置结果:") + QString::fromLocal8Bit(output));
        });
    if (pid <= 0)
        return;
    QTimer::singleShot(kDisplaySettingsLookupMs, this, [ended, pid] {
        if (*ended)
            return;
        const unsigned long id = get_win_id_from_pid(int(pid));
        if (id == 0)
            return;
        // A window of another program; the platform may not reach it.
        QWindow* window = QWindow::fromWinId(WId(id));
        if (!window)
            return;
        window->setFlags(window->flags() | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        delete window;
    });
}

void MainWindow::on_actionRedLoopPreview_triggered()
{
    // One preview window at a time; a preview it runs goes on for the new one.
    delete m_pRedLoopPreview;
    m_pRedLoopPreview = new RedLoopPreview(this);
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    m_pRedLoopPreview->move(desktop.width() / 2 - m_pRedLoopPreview->width() / 2,
                            desktop.height() - m_pRedLoopPreview->height());
    m_pRedLoopPreview->show();
}

void MainWindow::on_actionSetSplashImage_triggered()
{
    SplashSetting dialog(nullptr);
    ModalSeam::ExecDialog(dialog);
}

void MainWindow::on_actionImportTTFFont_triggered()
{
    ImportTTFFont dialog(nullptr);
    ModalSeam::ExecDialog(dialog);
}

void MainWindow::BuildManualViewer()
{
    m_pPDFWidgets = new PDFWidgets(ui->tabDoc);
    ui->tabDoc->layout()->addWidget(m_pPDFWidgets);
}
