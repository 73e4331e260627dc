/*
 * Queues a call of Take by name that carries no data, so Take must stay invokable.
 */
#include "QueuedHandOver.h"

#include <QThread>

void HandOverWake::Wake()
{
    QMetaObject::invokeMethod(this, "Take", Qt::QueuedConnection);
}

bool HandOverWake::InOwnThread() const
{
    return QThread::currentThread() == thread();
}
