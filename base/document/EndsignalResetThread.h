#pragma once

#include <QThread>
#include <mutex>

// Puts the finish output back to its inactive level some time after a work
// run, so the marking thread need not wait for it. At most one exists: a new
// reset first waits for the previous one. It keeps no document, so closing
// the document while it sleeps is safe.
class EndsignalResetThread : public QThread
{
    Q_OBJECT
public:
    explicit EndsignalResetThread(int resetMs);

    // Waits for the previous reset thread, then starts a new one.
    static void StartReset(int resetMs);
    // Waits at most timeoutMs for the last reset thread; true when none is
    // running any more. Shutdown and tests call it before the card goes.
    static bool WaitLast(unsigned long timeoutMs);

protected:
    void run() override;

private:
    int m_nResetMs = 0;

    static std::mutex g_slotMutex;
    static EndsignalResetThread* m_pThreadRsetFinish;
};
