#pragma once

class QWidget;

// The two run windows as the main window sees them: which one shows, the
// job window's share of the run paths, and the end of both runs at shutdown.
namespace RunWindows {
// Builds both windows as children of the main window.
void Init(QWidget* mainWindow);
// 0 none, 1 the run box (first), 2 the job window.
int Visible();
// The visible run window (the run box first), or null.
QWidget* VisibleWindow();
void ShowJobWindow();
void StartJob();
// Stops the job's current document; the job goes on.
void StopJob();
// Tells nothing to the card: the run box's worker is marked stopped, the
// job's queued documents are dropped and its current one is marked stopped,
// so what a later stop of the card releases goes no further.
void RaiseStopFlags();
// The same for the job alone.
void RaiseJobStopFlags();
void JobInputChange(unsigned int input);
// The job window reopens the job its "recent" file names.
void ReadRecentJob();
// Shutdown has begun: neither window starts or queues a run from now on.
void CloseRuns();
// Ends both runs and waits for their workers, processing events; the
// card is still open afterwards.
void EndRuns();
}
