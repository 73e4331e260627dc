#include "RunWindows.h"

#include "ActiveRuns.h"
#include "CalibrationMarking.h"
#include "Form_Marking.h"

namespace RunWindows {

void Init(QWidget* mainWindow)
{
    Form_Marking::InitWindow(mainWindow);
    // Calibration marks nothing while a run of these windows or the host's is active.
    CalibrationMarking::SetRunsActiveQuery([] { return ActiveRuns::AnyActive(); });
}

int Visible()
{
    Form_Marking* box = Form_Marking::Instance();
    if (box && box->isVisible())
        return 1;
    return 0;
}

QWidget* VisibleWindow()
{
    Form_Marking* box = Form_Marking::Instance();
    if (box && box->isVisible())
        return box;
    return nullptr;
}

void ShowJobWindow()
{
}

void StopJob()
{
}

void JobInputChange(unsigned int input)
{
    (void)input;
}

void EndRuns()
{
    if (Form_Marking* box = Form_Marking::Instance())
        box->EndRun();
}

}
