/*
 * Forwards the main window's run requests to the run box and the job window, each reached through
 * its class's Instance(). Every call except Init does nothing for a window that has no instance
 * yet.
 */
#include "RunWindows.h"

#include "ActiveRuns.h"
#include "CalibrationMarking.h"
#include "Form_Marking.h"
#include "MultiDocMark.h"

namespace RunWindows {

void Init(QWidget* mainWindow)
{
    Form_Marking::InitWindow(mainWindow);
    MultiDocMark::InitWindow(mainWindow);
    // Calibration marks nothing while a run of these windows or the host's is active.
    CalibrationMarking::SetRunsActiveQuery([] { return ActiveRuns::AnyActive(); });
}

// The run box is checked first, so when both windows show the result is 1.
int Visible()
{
    Form_Marking* box = Form_Marking::Instance();
    if (box && box->isVisible())
        return 1;
    MultiDocMark* job = MultiDocMark::Instance();
    if (job && job->isVisible())
        return 2;
    return 0;
}

QWidget* VisibleWindow()
{
    Form_Marking* box = Form_Marking::Instance();
    if (box && box->isVisible())
        return box;
    MultiDocMark* job = MultiDocMark::Instance();
    if (job && job->isVisible())
        return job;
    return nullptr;
}

void ShowJobWindow()
{
    if (MultiDocMark* job = MultiDocMark::Instance())
        job->show();
}

void StartJob()
{
    if (MultiDocMark* job = MultiDocMark::Instance())
        job->StartMark();
}

void StopJob()
{
    if (MultiDocMark* job = MultiDocMark::Instance())
        job->StopMark();
}

// The run box's queue is left as it is; only the job's queue is emptied, in RaiseJobStopFlags.
void RaiseStopFlags()
{
    if (Form_Marking* box = Form_Marking::Instance())
        box->Thread().RaiseStopFlag();
    RaiseJobStopFlags();
}

void RaiseJobStopFlags()
{
    if (MultiDocMark* job = MultiDocMark::Instance()) {
        // The queue is emptied before the flag is raised, because taking a next document lowers
        // that flag and would let it reach the card.
        job->Thread().ClearMarkFile();
        job->Thread().RaiseStopFlag();
    }
}

void JobInputChange(unsigned int input)
{
    if (MultiDocMark* job = MultiDocMark::Instance())
        job->InputChange(input);
}

void ReadRecentJob()
{
    if (MultiDocMark* job = MultiDocMark::Instance())
        job->ReadRecent();
}

// Only refuses new runs; EndRuns then stops the workers and waits.
void CloseRuns()
{
    if (Form_Marking* box = Form_Marking::Instance())
        box->CloseRun();
    if (MultiDocMark* job = MultiDocMark::Instance())
        job->CloseJob();
}

void EndRuns()
{
    if (Form_Marking* box = Form_Marking::Instance())
        box->EndRun();
    if (MultiDocMark* job = MultiDocMark::Instance())
        job->EndJob();
}

}
