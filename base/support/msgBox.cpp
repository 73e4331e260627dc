/*
 * Lets any thread show a message box and wait for its answer: show() runs a local event loop until
 * the heap box is destroyed, readyShow moves the box to the application's thread and queues onShow
 * there, and onShow shows it through ModalSeam, writes the answer into the caller's result slot
 * and deletes the box, which ends that loop.
 */
#include "msgBox.h"

#include "ModalSeam.h"

#include <QCoreApplication>
#include <QEventLoop>

std::mutex msgBox::g_alarmMutex;
QString msgBox::m_AlarmMsg;

namespace {
// Types 1 and 2 share the single "ok" button; any other type leaves the request at its defaults,
// and onShow never shows it.
MessageBoxRequest RequestFor(const QString& title, const QString& text, int type)
{
    MessageBoxRequest request;
    request.title = title;
    request.text = text;
    switch (type) {
    case 1:
    case 2:
        request.icon = type == 1 ? QMessageBox::Information : QMessageBox::Critical;
        request.buttonTexts = QStringList{QStringLiteral("ok")};
        break;
    case 3:
        request.icon = QMessageBox::Question;
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    default:
        break;
    }
    return request;
}
}

msgBox::msgBox(QObject* parent) : QObject(parent) {}

msgBox::msgBox(const QString& title, const QString& text, int type)
    : QObject(nullptr), m_title(title), m_text(text), m_type(type)
{
}

int msgBox::show(const QString& title, const QString& text, int type)
{
    ResultSlot result;
    QEventLoop loop;
    auto* box = new msgBox(title, text, type);
    box->m_resultSlot = &result;
    // Connected before the box is queued, so the destruction that follows onShow cannot be missed;
    // the slot has been written by then.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->readyShow();
    loop.exec();
    std::lock_guard<std::mutex> lock(result.lock);
    return result.value;
}

void msgBox::readyShow()
{
    {
        std::lock_guard<std::mutex> lock(m_fieldsLock);
        m_finished = false;
    }
    // Moved while the box still belongs to the caller's thread, so the queued onShow runs in the
    // application's thread.
    moveToThread(QCoreApplication::instance()->thread());
    QMetaObject::invokeMethod(this, &msgBox::onShow, Qt::QueuedConnection);
}

void msgBox::onShow()
{
    MessageBoxRequest request;
    int type = 0;
    {
        std::lock_guard<std::mutex> lock(m_fieldsLock);
        type = m_type;
        request = RequestFor(m_title, m_text, m_type);
    }
    const int result = type >= 1 && type <= 3 ? ModalSeam::ShowMessageBox(request) : 0;
    {
        std::lock_guard<std::mutex> lock(m_fieldsLock);
        m_result = result;
    }
    if (m_resultSlot) {
        std::lock_guard<std::mutex> lock(m_resultSlot->lock);
        m_resultSlot->value = result;
    }
    m_finished = true;
    deleteLater();
}

QString msgBox::GetAlarmMsg()
{
    std::lock_guard<std::mutex> locker(g_alarmMutex);
    return m_AlarmMsg;
}

void msgBox::SetAlarmMsg(QString text)
{
    std::lock_guard<std::mutex> locker(g_alarmMutex);
    m_AlarmMsg = text;
}

QString msgBox::TakeAlarmMsg()
{
    std::lock_guard<std::mutex> locker(g_alarmMutex);
    QString text;
    text.swap(m_AlarmMsg);
    return text;
}
