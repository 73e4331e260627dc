// The main window's reactions to a change of operator, to the custom-window
// and system modes, and to status lines; and the card flash reset, reboot and
// shutdown of the machine.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AlarmCtrl.h"
#include "AuthorityManager.h"
#include "BoxSpliceParam.h"
#include "LanguageManager.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MarkToolProperty.h"
#include "MarkLayerParamForm.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "StatuseView.h"
#include "SystemParam.h"

#include <QLabel>
#include <QStatusBar>
#include <QThread>

namespace {
// The card-open text over the right end of the main tool bar in full mode.
const int kCardOpenWidthFullMode = 120;

// Where the custom window starts, below the menu and tool bars.
const QPoint kCustomWindowPos(0, 50);
}

// Emits the same signal as AutoLoginOut, so a manual change of operator and an automatic logout
// are both handled by whatever is connected to UserChanged.
void MainWindow::UserChange()
{
    emit UserChanged();
}

void MainWindow::AutoLoginOut()
{
    // The watch thread: the rights are applied in the GUI thread.
    emit UserChanged();
}

// Applies the current operator's rights: every guarded control is first disabled, then only the
// ones the rights allow are enabled again. Without an open document it stops after the new, open
// and user-menu steps, so all document actions, both panels and the add-tool bar stay disabled.
void MainWindow::OnUserChanged()
{
    ui->action_NewFile->setEnabled(false);
    ui->actionOpenFlie->setEnabled(false);
    m_pMarkToolProperty->setEnabled(false);
    m_pLayerParamForm->setEnabled(false);
    ui->toolbar_AddMarkTool->setEnabled(false);
    const QList<QAction*> documentActions{
        ui->actionSaveAll,    ui->actionSaveFile,     ui->actionUnDo,         ui->actionReDo,
        ui->actionAlignLeft,  ui->actionAlignTop,     ui->actionsameWidth,    ui->actionsameSize,
        ui->actionsameHeight, ui->actionAlignRight,   ui->actionAlignBottom,  ui->actionAlignCenterH,
        ui->actionAlignCenterV, ui->actionmirrorTB,   ui->actionmirrorLR,     ui->actionarrayObj,
        ui->actionalienation, ui->actionTeaching,     ui->actionRedLoopPreview,
    };
    for (QAction* action : documentActions)
        action->setEnabled(false);
    // Sorting is never restricted by rights.
    ui->actionSort->setEnabled(true);

    if (AuthorityManager::CanNewFile())
        ui->action_NewFile->setEnabled(true);
    if (AuthorityManager::CanOpenFile())
        ui->actionOpenFlie->setEnabled(true);
    // Reread on each change of operator, before the user menu is rebuilt.
    BoxSpliceParam::Read();
    ShowUserMenu();
    QRulerView* view = GetCurDoc();
    if (!view)
        return;
    if (AuthorityManager::CanSaveFile()) {
        ui->actionSaveAll->setEnabled(true);
        ui->actionSaveFile->setEnabled(true);
    }
    if (AuthorityManager::CanAddMarkShape()) {
        ui->toolbar_AddMarkTool->setEnabled(true);
        ui->actionTeaching->setEnabled(true);
    } else {
        // Without the right to add shapes, the view is forced back to the select operator and the
        // Select button checked, so a drawing tool chosen earlier cannot go on drawing.
        view->SetOperatorOnView(OperatorSelect);
        ui->Select->setChecked(true);
    }
    const bool edit = AuthorityManager::CanEditMarkTool();
    // Alignment, sizing and red-loop preview need both the edit right and at least one selected
    // tool; with zero selected they keep the disabled state set above.
    if (edit && view->GetSelectedToolCnt() > 0) {
        for (QAction* action : {ui->actionAlignLeft, ui->actionAlignTop, ui->actionsameWidth, ui->actionsameSize,
                                ui->actionsameHeight, ui->actionAlignRight, ui->actionAlignBottom,
                                ui->actionAlignCenterH, ui->actionAlignCenterV, ui->actionRedLoopPreview})
            action->setEnabled(true);
    }
    if (edit) {
        m_pMarkToolProperty->setEnabled(true);
        bool redo = false;
        bool undo = false;
        // Fills both flags by reference from the view's history. Without the edit right, undo and
        // redo stay disabled whatever the history holds.
        view->RedoUndoStatus(redo, undo);
        ui->actionReDo->setEnabled(redo);
        ui->actionUnDo->setEnabled(undo);
    }
    // The view is read-only exactly when the operator may not edit tools.
    view->SetReadOnly(!edit);
    // The layer form has its own right, separate from editing tools.
    m_pLayerParamForm->setEnabled(AuthorityManager::CanEditMarkParam());
}

// Acts only in the global custom-window mode and returns before touching m_bUIMode otherwise, so
// ChangeUIMode then has no effect. Full mode shows the working area and hides the custom window;
// the other mode does the reverse.
void MainWindow::SetUIMode(bool full)
{
    const SystemParam* settings = SystemParam::Instance();
    if (settings->Type != CustomWindowGlobal)
        return;
    const QList<QWidget*> workingArea{ui->centralwidget, ui->toolBar_main, ui->toolBar, statusBar(),
                                      m_pLabelCardOpen, m_pLabelClock};
    for (QWidget* widget : workingArea)
        widget->setVisible(full);
    if (m_pCustomWindow)
        m_pCustomWindow->setVisible(!full);
    m_bUIMode = full;
    // With HideMenu set the menu bar follows the mode; otherwise it always shows.
    ui->menuBar->setVisible(settings->HideMenu ? full : true);
    // The labels are placed only when shown; the tool bar's geometry is read after it has been
    // made visible.
    if (m_bUIMode)
        PlaceFullModeLabels();
    if (m_pCustomWindow)
        m_pCustomWindow->move(kCustomWindowPos);
}

void MainWindow::PlaceFullModeLabels()
{
    const QRect bar = ui->toolBar_main->geometry();
    // Right-aligned on the main tool bar: for a bar at x 0 and 800 wide, the label spans x 680 to
    // 800 with the bar's top and height.
    m_pLabelCardOpen->setGeometry(bar.x() + bar.width() - kCardOpenWidthFullMode, bar.y(),
                                  kCardOpenWidthFullMode, bar.height());
    PlaceClock();
}

void MainWindow::ChangeUIMode()
{
    SetUIMode(!m_bUIMode);
}

void MainWindow::SwitchSysMode(bool on)
{
    SystemParam* settings = SystemParam::Instance();
    // Saved before the signal, so the mode survives a restart even if the UI update fails.
    settings->SetSysMode(on);
    settings->Save();
    emit SetSystemUI();
}

void MainWindow::onSetSystemUI()
{
    // System mode hides the marking actions and every card status field; leaving it shows them
    // again.
    const bool visible = !SystemParam::Instance()->GetSysMode();
    for (QAction* action : {ui->actionMark, ui->actionMultiDocMark, ui->actionRedLoopPreview})
        action->setVisible(visible);
    const QList<QWidget*> cardFields{m_pLabelBufferTime, m_pLabelCardOpen,    m_pLaserAlarmCtrl,
                                     m_pSafeAlarmCtrl,   m_pLabelCardVersion, m_pLabelCardStatus,
                                     m_pLampGreen,       m_pLampRed,          m_pLampYellow};
    for (QWidget* field : cardFields)
        field->setVisible(visible);
}

void MainWindow::ClearTextSub()
{
    // Replace with no texts: the status view is cleared and nothing is added.
    m_statusChanges.Post({true, {}, {}});
}

void MainWindow::ShowTextsSub(QString text, DebugInfoType type)
{
    // Appends one line without clearing.
    m_statusChanges.Post({false, {text}, {type}});
}

void MainWindow::SetTextsSub(QVector<QString> texts, QVector<DebugInfoType> types)
{
    // Clears the view, then shows the given lines.
    m_statusChanges.Post({true, std::move(texts), std::move(types)});
}

void MainWindow::ApplyStatusChange(const StatusChange& change)
{
    if (change.replace)
        m_pStatusView->ClearText();
    // A line without a matching type falls back to DebugInfoStatus: three texts with one type give
    // lines two and three that type.
    for (int i = 0; i < change.texts.size(); ++i)
        m_pStatusView->ShowText(change.texts.at(i),
                                i < change.types.size() ? change.types.at(i) : DebugInfoStatus);
}

void MainWindow::on_actionResetTQCard_triggered()
{
    MessageBoxRequest request;
    request.icon = QMessageBox::Warning;
    request.title = LanguageManager::GetLanText("警告");
    request.text = LanguageManager::GetLanText(
        "注意:卡Flash复位一般为出厂操作,除非必要请不要执行,复位需要几分钟时间,请保证复位过程中不要断电");
    request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    // Anything but Ok, including closing the box, cancels; Cancel is the default so a stray Enter
    // does not reset.
    if (ModalSeam::ShowMessageBox(request, this) != QMessageBox::Ok)
        return;
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Blocks until the card library returns; no run can start meanwhile.
    if (card && card->IsCardOpend())
        card->ResetCardFlash();
}

bool MainWindow::AskEnd(const char* title, const char* question)
{
    // Both texts are translated before the question is shown; true means the operator answered
    // yes.
    return ModalSeam::AskYesNo(LanguageManager::GetLanText(title), LanguageManager::GetLanText(question), this);
}

// The machine is restarted or powered off only after the program has ended
// in order: laser off, card closed, threads joined.
void MainWindow::on_actionReboot_triggered()
{
    if (AskEnd("重启设备", "是否重启设备"))
        RequestEnd(EndReboot);
}

void MainWindow::on_actionShutdown_triggered()
{
    if (AskEnd("关闭设备", "是否关闭设备"))
        RequestEnd(EndPowerOff);
}
