#pragma once

#include "IAutoLoginOut.h"

#include <QApplication>
#include <QPointer>
#include <atomic>

class MainWindow;

// The process's application object. It sees every event first: it stamps
// the operator's last mouse-button or key press (read once a second by the
// automatic log-out watch), sends F5 to F8 to the main window whatever
// widget has the focus, and gives the arrow keys to a running red-light
// preview instead of their target.
class QGlobalApplication : public QApplication, public IAutoLoginOut
{
    Q_OBJECT
public:
    QGlobalApplication(int& argc, char** argv);
    // Ends the automatic log-out watch while this whole object can still answer it.
    ~QGlobalApplication() override;

    // The target of the forwarded keys; until it is set keys are delivered normally.
    void SetWidget(MainWindow* window);

    void UpdateOperatorTime() override;
    // Whole seconds since the last operator action (any thread).
    int GetUnOperatorSecond() override;
    // The time of the last operator action, in milliseconds since the epoch.
    qint64 LastOperatorTime() const { return m_lastActivityMs.load(); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Not owned; cleared when the window goes, so no key reaches a deleted window.
    QPointer<MainWindow> m_pMainWindow;
    std::atomic<qint64> m_lastActivityMs;
};
