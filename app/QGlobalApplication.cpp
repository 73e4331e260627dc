/*
 * Filters every event of the process in notify. Mouse-button and key presses stamp the activity
 * clock before any rerouting; run keys are sent to the main window, and arrow keys are consumed
 * during the red-light preview. The clock is an atomic millisecond stamp, so another thread can
 * read the idle time.
 */
#include "QGlobalApplication.h"

#include "MainWindow.h"

#include <QDateTime>
#include <QKeyEvent>

namespace {
bool IsRunKey(int key)
{
    return key == Qt::Key_F5 || key == Qt::Key_F6 || key == Qt::Key_F7 || key == Qt::Key_F8;
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}
}

QGlobalApplication::QGlobalApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_lastActivityMs(QDateTime::currentMSecsSinceEpoch())
{
}

QGlobalApplication::~QGlobalApplication()
{
    // The base's destructor would end the watch only after this part is gone.
    EndAutoLoginOut();
}

void QGlobalApplication::SetWidget(MainWindow* window)
{
    m_pMainWindow = window;
}

void QGlobalApplication::UpdateOperatorTime()
{
    m_lastActivityMs.store(QDateTime::currentMSecsSinceEpoch());
}

int QGlobalApplication::GetUnOperatorSecond()
{
    // The division truncates: 1999 ms since the last action gives 1 second.
    return int((QDateTime::currentMSecsSinceEpoch() - m_lastActivityMs.load()) / 1000);
}

bool QGlobalApplication::notify(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)
        UpdateOperatorTime();
    if (type != QEvent::KeyPress || !m_pMainWindow)
        return QApplication::notify(receiver, event);

    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // When the main window is already the receiver, it gets the key the normal way. Otherwise the
    // event is sent to it, and returning true ends delivery, so the focused widget never sees it.
    if (IsRunKey(key) && receiver != m_pMainWindow) {
        QApplication::sendEvent(m_pMainWindow, event);
        return true;
    }
    if (IsArrowKey(key) && m_pMainWindow->IsRedView()) {
        // A held key moves the preview once; its repeats are dropped.
        if (!keyEvent->isAutoRepeat())
            m_pMainWindow->HandDirEventOnRedView(keyEvent);
        // Arrow keys are consumed during the preview, repeats included, so they never reach their
        // receiver.
        return true;
    }
    return QApplication::notify(receiver, event);
}
