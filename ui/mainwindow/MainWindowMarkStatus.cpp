// The main window beside the run windows: which one shows and where, the
// editing areas locked during a run, the buffer time of the last run, and the
// run keys F5 to F8.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AuthorityManager.h"
#include "IOOutputSet.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "QRulerView.h"
#include "RightPanel.h"
#include "SystemParam.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>

// Centres the run window by way of the MoveMarkWnd2Center signal rather than a direct call;
// onMoveMarkWnd2Center forwards it to MoveMarkWindow2Center.
void MainWindow::MoveMarkWindowToCenter(bool bForce)
{
    emit MoveMarkWnd2Center(bForce);
}

void MainWindow::onMoveMarkWnd2Center(bool bForce)
{
    MoveMarkWindow2Center(bForce);
}

// A window already inside the main rectangle keeps its place unless forced. Otherwise its top-left
// is set from the two sizes alone: a 1920x1080 main window and an 800x600 run window give (560,
// 240). A run window larger than the main one gets a negative offset.
QRect MainWindow::CenteredMarkWindow(const QRect& mainWindow, const QRect& markWindow, bool bForce)
{
    if (!bForce && mainWindow.contains(markWindow))
        return markWindow;
    QRect placed = markWindow;
    placed.moveTopLeft(QPoint((mainWindow.width() - markWindow.width()) / 2,
                              (mainWindow.height() - markWindow.height()) / 2));
    return placed;
}

// This overload locks the central widget, the main tool bar and the menu bar. The two-argument
// overload locks its listed areas plus either the whole tab widget or only the file tab.
void MainWindow::SetMarkStatus(bool running)
{
    const bool enable = !running;
    ui->centralwidget->setEnabled(enable);
    ui->toolBar_main->setEnabled(enable);
    ui->menuBar->setEnabled(enable);
}

void MainWindow::SetMarkStatus(bool running, bool wholeTabs)
{
    const bool enable = !running;
    const QList<QWidget*> areas{ui->toolBar_main,     ui->menuBar,          ui->toolBar,
                                ui->frameObjList,     ui->toolBarAuxiliary, ui->toolbar_AddMarkTool,
                                m_pRightPanel};
    for (QWidget* area : areas)
        area->setEnabled(enable);
    if (wholeTabs)
        ui->tabWidgetMian->setEnabled(enable);
    else
        ui->tabFile->setEnabled(enable);
}

void MainWindow::on_EnableMarkAction(bool enable)
{
    ui->actionMark->setEnabled(enable);
    ui->actionMultiDocMark->setEnabled(enable);
}

void MainWindow::UpdateMarkBTTime()
{
    emit updateMatrBTTime();
}

void MainWindow::ShowBufferRunTime()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Without a card the label reads "BT: 0.000 ms"; a time of 1.5 reads "BT: 1.500 ms".
    const double ms = card ? card->MarkBufferTime() : 0.0;
    m_pLabelBufferTime->setText(QStringLiteral("BT: ") + QString::number(ms, 'f', 3) + QStringLiteral(" ms"));
}

void MainWindow::GetCurMirrorPt(QPointF point)
{
    // Without a main window instance the point is dropped.
    if (MainWindow* window = Instance())
        emit window->SetCurMirrorPos(point);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool runKey = key == Qt::Key_F5 || key == Qt::Key_F6 || key == Qt::Key_F7 || key == Qt::Key_F8;
    // When shortcuts are off, or the key is not F5 to F8, the key goes to the default handling.
    if (!SystemParam::Instance()->EnableShortCut || !runKey) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // The run window state is read once, before the switch, so each branch acts on the state from
    // the moment of the key press.
    const int visible = MarkWindowIsVisible();
    switch (key) {
    case Qt::Key_F5:
        MoveMarkWindow2Center(true);
        QMainWindow::keyPressEvent(event);
        break;
    case Qt::Key_F6:
        if (!m_pCurDoc)
            break;
        // Teach mode takes F6 before the run window does. A visible state other than normal or
        // none does nothing.
        if (m_pCurDoc->GetOperatorOnView() == OperatorTeach)
            m_pCurDoc->F6Pressed();
        else if (visible == MarkWindowNormal)
            IOStartRun();
        else if (visible == MarkWindowNone)
            ShowNormalMarkWindow();
        break;
    case Qt::Key_F7:
        if (visible == MarkWindowNormal)
            IOStartPreview();
        else if (visible == MarkWindowNone)
            ShowNormalMarkWindow();
        break;
    case Qt::Key_F8:
        // A stop whatever shows: a host's run has no run window.
        IOStopRun();
        if (visible == MarkWindowNone)
            ShowNormalMarkWindow();
        break;
    }
}

void MainWindow::HandDirEventOnRedView(QKeyEvent* event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    // Arrow keys reach the canvas only with edit permission, an open canvas and the red view
    // showing.
    if (!AuthorityManager::CanEditMarkTool() || !arrow || !m_pCurDoc || !IsRedView())
        return;
    // The view keeps at most one pending key; the key thread's tick applies it.
    m_pCurDoc->QueueKey(key);
}
