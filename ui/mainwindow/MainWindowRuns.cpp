// The main window's paths to the run windows: which one shows, showing and
// centring them, the run commands of the inputs and keys, and the key
// thread's tick that nudges a running preview.

#include "MainWindow.h"

#include "ExternalResponse.h"
#include "Form_Marking.h"
#include "MarkLog.h"
#include "QRulerView.h"
#include "RunWindows.h"
#include "SystemParam.h"

#include <QMutexLocker>

int MainWindow::MarkWindowIsVisible()
{
    QMutexLocker locker(&m_mutexMarkWnd);
    return RunWindows::Visible();
}

void MainWindow::ShowNormalMarkWindow()
{
    Form_Marking* box = Form_Marking::Instance();
    if (!box)
        return;
    box->ChangeFormSize();
    if (MarkWindowIsVisible() != MarkWindowNone) {
        MoveMarkWindow2Center(false);
        return;
    }
    QMutexLocker locker(&m_mutexMarkWnd);
    box->show();
}

void MainWindow::ShowMultDocMarkWindow()
{
    if (MarkWindowIsVisible() != MarkWindowNone) {
        MoveMarkWindow2Center(false);
    } else {
        QMutexLocker locker(&m_mutexMarkWnd);
        RunWindows::ShowJobWindow();
    }
    // The machine tells its line that it waits for input triggers.
    WriteReadyOutput(1);
}

void MainWindow::MoveMarkWindow2Center(bool bForce)
{
    QWidget* runWindow = RunWindows::VisibleWindow();
    if (!runWindow)
        return;
    const QRect placed = CenteredMarkWindow(frameGeometry(), runWindow->frameGeometry(), bForce);
    runWindow->move(placed.topLeft());
}

void MainWindow::IOStartRun()
{
    if (m_bEnding || MarkWindowIsVisible() == MarkWindowNone)
        return;
    MarkLog::Instance()->ShowNode(NoteType::Other, QStringLiteral("Normal Mark Start"));
    Form_Marking* box = Form_Marking::Instance();
    if (!box)
        return;
    if (SystemParam::Instance()->EnableTriggerWhenRedLoop() && box->IsRedLoopRun()) {
        // The preview's worker hands over to the work run once it has ended,
        // so no pause is needed between the two.
        box->StopMark();
        box->SetRunSelection(MarkType_Work, false);
        box->StartMark(true);
        return;
    }
    box->StartMark(false);
}

void MainWindow::IOStopRun()
{
    // Whatever window shows and whoever started it, every run stops, as the
    // host's stop stops it: a host's run shows no window, a calibration
    // marking none of the run windows, and a safety input must end them.
    ExternalResponse::Instance()->TQMarkStop();
}

void MainWindow::IOPauseRun()
{
    // What cannot be paused and resumed stops: a calibration marking, the
    // job's current document, a host's run. The run box pauses.
    ExternalResponse::Instance()->StopRunsWithoutPause();
    if (Form_Marking* box = Form_Marking::Instance())
        box->PauseMark();
}

void MainWindow::IOStartPreview()
{
    // The preview runs on; supervision goes on beside it.
    if (!m_bEnding && MarkWindowIsVisible() != MarkWindowNone)
        Form_Marking::Instance()->StartMarkPreview();
}

void MainWindow::CheckMultiDoc(unsigned int input)
{
    if (!m_bEnding && MarkWindowIsVisible() == MarkWindowMultiDoc)
        RunWindows::JobInputChange(input);
}

void MainWindow::OnKeyTick()
{
    Form_Marking* box = Form_Marking::Instance();
    if (m_pCurDoc)
        m_pCurDoc->OnKeyUpDonwEvent(IsRedView(), box && box->IsMarkSelect());
}
