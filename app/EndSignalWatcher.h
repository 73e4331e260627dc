#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program in order on SIGTERM and SIGINT (the board's shutdown,
// Ctrl+C): the handler only writes a byte to a pipe, and the GUI thread reads
// it and quits the event loop, so the program closes the card and releases
// its guard as after a normal quit. A signal that arrives before the event
// loop runs stays in the pipe and ends the program once the loop runs.
class EndSignalWatcher : public QObject
{
    Q_OBJECT
public:
    EndSignalWatcher();
    // Gives the two signals their default action back.
    ~EndSignalWatcher() override;

    EndSignalWatcher(const EndSignalWatcher&) = delete;
    EndSignalWatcher& operator=(const EndSignalWatcher&) = delete;

    // From now on a pending or new signal quits the event loop. Before, no
    // local event loop of the start-up (a modal dialog) is ended by one.
    void Arm();
    bool EndRequested() const { return m_bEndRequested; }

private:
    void OnSignal();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bEndRequested = false;
};
