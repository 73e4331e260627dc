// The main window's menus, tool bars and texts: the language texts on the
// form, the optional actions, the overlay labels and the launchers.

#include "MainWindow.h"
#include "TQBoxWizard.h"
#include "FormTeaching.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include <QGuiApplication>
#include <QScreen>
#include "ui_MainWindow.h"

#include "AuthorityManager.h"
#include "CCDPosSet.h"
#include "FlyMarkingSetting.h"
#include "LanSelect.h"
#include "LanguageManager.h"
#include "ModalSeam.h"
#include "ShowDebugInfo.h"
#include "SystemParam.h"

#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>

namespace {
// The card-open text covers this many pixels at the right end of the run tool bar.
const int kCardOpenWidth = 140;
// The custom window in place of the working area leaves this many pixel rows
// free at the bottom while the menu bar shows.
const int kCustomWindowBottomGap = 5;

// Texts and tool tips of the form that follow the language; a null key
// leaves the form's own text.
struct ActionTexts {
    QAction* action;
    // text and toolTip are language keys given to LanguageManager::GetLanText, and one key may
    // serve both.
    const char* text;
    const char* toolTip;
};

// Work mode 0 shows every optional action, a mode above 1 shows those whose
// switch is on, and mode 1 (or a negative mode) hides them.
void ShowOptionalAction(QAction* action, int switchValue)
{
    const int mode = SystemParam::Instance()->GetWorkMode();
    // For example, mode 2 with the switch at 0 hides the action, while mode 0 with the switch at 0
    // still shows it.
    action->setVisible(mode == 0 || (mode > 1 && switchValue != 0));
}
}

// Sets the form's texts from a table of actions and language keys, then sets the menu titles and
// the first two tab texts, whose tabs must sit at indexes 0 and 1.
void MainWindow::SetUIText()
{
    const ActionTexts texts[] = {
        {ui->Select, nullptr, "选择对象"},
        {ui->actionAddPoint, nullptr, "绘制点"},
        {ui->actionAddRect, nullptr, "矩形"},
        {ui->actionAddCircle, nullptr, "圆形"},
        {ui->actionAddText, nullptr, "绘制文字"},
        {ui->actionTeaching, nullptr, "示教"},
        {ui->actionTeachCircle, nullptr, "示教圆"},
        {ui->actionTeachArc, nullptr, "示教圆弧"},
        {ui->actionarrayObj, nullptr, "对象阵列"},
        {ui->actionalienation, nullptr, "曲线异化"},
        {ui->actionmirrorTB, nullptr, "上下镜像"},
        {ui->actionmirrorLR, nullptr, "左右镜像"},
        {ui->actionComposite, nullptr, "对象组合"},
        {ui->actionUnComposite, nullptr, "打散组合"},
        {ui->actionCompositeLine, nullptr, "CompositeLine"},
        {ui->actionUnCompositeLine, nullptr, "DeCompositeLine"},
        {ui->actionAlignLeft, nullptr, "左对齐"},
        {ui->actionAlignCenterH, nullptr, "上下排列"},
        {ui->actionAlignRight, nullptr, "右对齐"},
        {ui->actionAlignTop, nullptr, "上对齐"},
        {ui->actionAlignCenterV, nullptr, "左右排列"},
        {ui->actionAlignBottom, nullptr, "下对齐"},
        {ui->actionsameWidth, "使宽度相同", "使宽度相同"},
        {ui->actionsameHeight, "使高度相同", "使高度相同"},
        {ui->actionsameSize, "使大小相同", "使大小相同"},
        {ui->action_NewFile, "新建", "新建"},
        {ui->actionOpenFlie, nullptr, "打开"},
        {ui->actionSaveFile, nullptr, "保存"},
        {ui->actionSaveAll, nullptr, "保存所有"},
        {ui->actionUnDo, nullptr, "撤销"},
        {ui->actionReDo, nullptr, "恢复"},
        {ui->actionSort, nullptr, "排序"},
        {ui->actionscaleSelect, nullptr, "放大选中对象"},
        {ui->actionscaleRegion, nullptr, "框选放大"},
        {ui->actionzoomIn, "放大", "放大"},
        {ui->actionzoomOut, "缩小", "缩小"},
        {ui->actionscaleReset, "自适应显示", "ResetScale"},
        {ui->actionMark, "运行", "运行"},
        {ui->actionMultiDocMark, "多文档运行", "多文档运行"},
        {ui->actionNew, "新建", nullptr},
        {ui->actionOpen, "打开", nullptr},
        {ui->actionSave, "保存", nullptr},
        {ui->actionSaveAs, "另存为", nullptr},
        {ui->actionFileManager, "文件管理", nullptr},
        {ui->actionSoftUpdate, "软件更新", "软件更新"},
        {ui->actionHardUpdate, "固件更新", nullptr},
        {ui->actionUpdateTime_2, "更新时间", nullptr},
        {ui->actionSetTime, "设置时间", nullptr},
        {ui->actionImportTTFFont, "ImportTTFFont", nullptr},
        {ui->actionReboot, "重启设备", "重启设备"},
        {ui->actionShutdown, "关机", "关机"},
        {ui->actionOpenTerminal, "打开终端", nullptr},
        {ui->actionSetSplashImage, "SplashSetting", nullptr},
        {ui->actionSystemSet, "系统设置", nullptr},
        {ui->actionMotionSet, "运控设置", nullptr},
        {ui->actionChangeUser, "切换用户", nullptr},
        {ui->actionChangePassWord, "修改密码", nullptr},
        {ui->actionNewUser, "新建用户", nullptr},
        {ui->actionViewPermission, "查看权限", nullptr},
        {ui->actionBoxCalib, "Box校正", nullptr},
        {ui->actionIOSet, "IO设置", nullptr},
        {ui->actionCCD, "CCD拍照位设置", nullptr},
        {ui->actionLaserTypeSet, "激光器主机设置", nullptr},
        {ui->action_LaserHostLayin, "镭锳激光器设置", nullptr},
        {ui->action_LaserHostMAX, "创鑫激光器", nullptr},
        {ui->actionSplitLaserSet, "高速分光设置", nullptr},
        {ui->actionFlyMarkingSetting, "FlyMarkSetting", nullptr},
        {ui->actionResetTQCard, "振镜卡初始复位", nullptr},
        {ui->actionSetLan, "语言选择", nullptr},
        {ui->action_ResolutionSet, "分辨率设置", nullptr},
        {ui->actionChangeDebug, "切换调试模式", nullptr},
    };
    for (const ActionTexts& entry : texts) {
        // A null key leaves that text as it stands, so actionNew gets a translated text but keeps
        // the form's own tool tip.
        if (entry.text)
            entry.action->setText(LanguageManager::GetLanText(entry.text));
        if (entry.toolTip)
            entry.action->setToolTip(LanguageManager::GetLanText(entry.toolTip));
    }
    ui->menuTest->setTitle(LanguageManager::GetLanText("文件"));
    ui->menu->setTitle(LanguageManager::GetLanText("工具"));
    ui->menu_2->setTitle(LanguageManager::GetLanText("设置"));
    ui->menu_3->setTitle(LanguageManager::GetLanText("UI切换"));
    ui->menuUserManager->setTitle(LanguageManager::GetLanText("用户管理"));
    ui->menu_4->setTitle(LanguageManager::GetLanText("激光器监控"));
    ui->tabWidgetMian->setTabText(0, LanguageManager::GetLanText("文档"));
    ui->tabWidgetMian->setTabText(1, LanguageManager::GetLanText("说明书"));
}

void MainWindow::ShowUserMenu()
{
    const bool enabled = SystemParam::Instance()->IsEnableUserManager();
    // Hiding the menu's action removes the whole user menu from the menu bar.
    ui->menuUserManager->menuAction()->setVisible(enabled);
    // Also at start-up, before any user change: a shell is the administrator's
    // alone while users are managed.
    ui->actionOpenTerminal->setEnabled(!enabled || AuthorityManager::IsAdminLogin());
}

void MainWindow::SetSelectObjCnt(int count)
{
    // A count of 3 gives the translated label followed by ":3".
    m_pLabelSelectCnt->setText(LanguageManager::GetLanText("选择对象个数") + QLatin1Char(':')
                               + QString::number(count));
}

void MainWindow::onCodeToolVisible()
{
    // Each of these slots re-reads its switch and the work mode, so it can be called again
    // whenever either changes.
    ShowOptionalAction(ui->actionAddText, SystemParam::Instance()->EnableCodeTool());
}

void MainWindow::onCcdToolVisible()
{
    ShowOptionalAction(ui->actionCCD, SystemParam::Instance()->EnableCcdTool());
}

void MainWindow::onSplitLaserSetVisible()
{
    ShowOptionalAction(ui->actionSplitLaserSet, SystemParam::Instance()->EnableSplitLaserSet());
}

void MainWindow::onFlyMarkSetteingVisible()
{
    ShowOptionalAction(ui->actionFlyMarkingSetting, SystemParam::Instance()->EnableFlyMarkTool());
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so the geometry read afterwards is the new one.
    QMainWindow::resizeEvent(event);
    PlaceCustomWindow();
    PlaceOverlayLabels();
}

void MainWindow::PlaceCustomWindow()
{
    const SystemParam* settings = SystemParam::Instance();
    // Nothing is placed unless a custom window exists and its type is CustomWindowGlobal.
    if (!m_pCustomWindow || settings->Type != CustomWindowGlobal)
        return;
    // The lowest rows stay free under a menu bar.
    const int top = settings->HideMenu ? 0 : ui->menuBar->height();
    // QRect built from two corners includes both of them. In a 1024x768 window with a 25-pixel
    // menu bar showing, the rect runs from row 25 to row 762, leaving the last 5 rows free; with
    // the menu hidden it covers rows 0 to 767.
    const int bottom = settings->HideMenu ? height() - 1 : height() - 1 - kCustomWindowBottomGap;
    m_pCustomWindow->setGeometry(QRect(QPoint(0, top), QPoint(width() - 1, bottom)));
}

void MainWindow::PlaceOverlayLabels()
{
    const QRect bar = ui->toolBar->geometry();
    // The label covers the last 140 pixels of the run tool bar; a bar at x 0 that is 1000 wide
    // puts it at x 860. raise() keeps it above the bar.
    m_pLabelCardOpen->setGeometry(bar.x() + bar.width() - kCardOpenWidth, bar.y(), kCardOpenWidth,
                                  bar.height());
    m_pLabelCardOpen->raise();
    PlaceClock();
}

// Centres the clock on the status bar's middle, then fits it into the spare label's area.
// eventFilter calls this again whenever that label moves or resizes.
void MainWindow::PlaceClock()
{
    const QRect status = statusBar()->geometry();
    const int middle = (status.left() + status.right()) / 2;
    QRect clock(QPoint(middle - kClockLeftOfMiddle, status.top()),
                QPoint(middle + kClockRightOfMiddle, status.bottom()));
    const QRect spare(m_pLabelSpare->mapTo(this, QPoint(0, 0)), m_pLabelSpare->size());
    // The width shrinks to at most the spare width, and the left edge is bounded so the clock
    // stays inside the spare area. With a spare area from 400 to 599 and a 150-wide clock, a left
    // edge of 300 becomes 400 and one of 500 becomes 450.
    clock.setWidth(qMin(clock.width(), spare.width()));
    clock.moveLeft(qBound(spare.left(), clock.left(), spare.right() + 1 - clock.width()));
    m_pLabelClock->setGeometry(clock);
    m_pLabelClock->raise();
    ShowClockText();
}

void MainWindow::initSlotSingle()
{
    // These actions are made checkable before anything uses them, because PlaceMode and
    // UnSelectAllTooll rely on their checked state.
    for (QAction* action : {ui->Select, ui->actionAddPoint, ui->actionaddLine, ui->actionAddRect,
                            ui->actionAddCircle, ui->actionAddText, ui->actionTeaching,
                            ui->actionTeachArc, ui->actionTeachCircle, ui->actionscaleRegion})
        action->setCheckable(true);
    ConnectDrawingActions();
    // Marking threads report the end of a run; the label changes in the GUI thread.
    connect(this, &MainWindow::updateMatrBTTime, this, &MainWindow::ShowBufferRunTime);
}

void MainWindow::on_actionSetLan_triggered()
{
    LanSelect dialog(this);
    ModalSeam::ExecDialog(dialog);
}

void MainWindow::on_actionShowDebugInfo_triggered()
{
    ShowDebugInfo::ShowWindow();
}

void MainWindow::on_actionBoxCalib_triggered()
{
    TQBoxWizard wizard(this);
    ModalSeam::ExecDialog(wizard);
}

void MainWindow::onTeaching(bool on)
{
    QRulerView* doc = GetCurDoc();
    if (!doc)
        return;
    // Clearing comes first so that only the teaching mark is set afterwards; turning teaching off
    // returns the canvas to select mode.
    UnSelectAllTooll();
    if (!on) {
        ui->Select->setChecked(true);
        doc->SetOperatorOnView(OperatorSelect);
        return;
    }
    // The teaching action stays disabled until onTeachingRecover enables it again.
    ui->actionTeaching->setEnabled(false);
    doc->SetOperatorOnView(OperatorTeach);
    ui->actionTeaching->setChecked(true);
    // One teaching window at a time: a second would move the scanner twice per click.
    delete m_pFormTeaching;
    m_pFormTeaching = new FormTeaching(this);
    // The form sits at the bottom centre of the primary screen: a 1920x1080 screen and a 600x200
    // form give (660, 880).
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    m_pFormTeaching->move(desktop.width() / 2 - m_pFormTeaching->width() / 2,
                          desktop.height() - m_pFormTeaching->height());
    m_pFormTeaching->show();
}

void MainWindow::onTeachingRecover()
{
    // The action is always re-enabled, but the check mark and the canvas mode are reset only when
    // a canvas is open.
    ui->actionTeaching->setEnabled(true);
    if (QRulerView* doc = GetCurDoc()) {
        ui->actionTeaching->setChecked(false);
        doc->SetOperatorOnView(OperatorSelect);
    }
}

void MainWindow::on_actionCCD_triggered()
{
    // A second click while the window is showing does not open another one.
    if (!CCDPosSet::IsVisible())
        CCDPosSet::ShowCCDPosSet(this);
}

void MainWindow::on_actionChangeUser_triggered()
{
    // The user change runs only when Logining returns true.
    if (AuthorityManager::Logining())
        UserChange();
}

void MainWindow::on_actionChangePassWord_triggered()
{
    AuthorityManager::ChangePassWord();
}

void MainWindow::on_actionNewUser_triggered()
{
    AuthorityManager::addUser();
}

void MainWindow::on_actionViewPermission_triggered()
{
    AuthorityManager::UsersManagerConfig();
}

void MainWindow::on_actionChangeDebug_triggered()
{
    ChangeUIMode();
}

void MainWindow::on_actionMark_triggered()
{
    // The normal run window is shown first, then WriteReadyOutput(0) runs.
    ShowNormalMarkWindow();
    WriteReadyOutput(0);
}

void MainWindow::on_actionMultiDocMark_triggered()
{
    ShowMultDocMarkWindow();
}

void MainWindow::on_actionFlyMarkingSetting_triggered()
{
    FlyMarkingSetting dialog(this);
    ModalSeam::ExecDialog(dialog);
}
