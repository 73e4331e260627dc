/*
 * Installs itself through ModalSeam while it lives, and serves message boxes, dialogs and context
 * menus through the Answer methods. Each kind keeps a first-in, first-out queue of answers filled
 * by the test. Each Answer method records the request and takes the front answer under the mutex,
 * then calls that answer after releasing the lock. Boxes fall back to a responder. A request left
 * unanswered adds a gtest failure and returns a fixed value instead of blocking.
 */
#include "ModalAnswers.h"

#include "ModalSeam.h"

#include <QCoreApplication>
#include <QDialog>
#include <gtest/gtest.h>

ModalAnswers::ModalAnswers()
{
    ModalSeam::Install(this);
}

ModalAnswers::~ModalAnswers()
{
    ModalSeam::Install(nullptr);
}

void ModalAnswers::AnswerNextBox(int result)
{
    QMutexLocker locker(&m_mutex);
    m_boxAnswers.enqueue(result);
}

void ModalAnswers::AnswerBoxesWith(BoxResponder responder)
{
    QMutexLocker locker(&m_mutex);
    m_responder = std::move(responder);
}

void ModalAnswers::AnswerNextDialog(DialogAnswer answer)
{
    QMutexLocker locker(&m_mutex);
    m_dialogAnswers.enqueue(std::move(answer));
}

QVector<ModalAnswers::AskedBox> ModalAnswers::AskedBoxes() const
{
    QMutexLocker locker(&m_mutex);
    return m_asked;
}

int ModalAnswers::DialogsAsked() const
{
    QMutexLocker locker(&m_mutex);
    return m_dialogsAsked;
}

int ModalAnswers::AnswerMessageBox(const MessageBoxRequest& request)
{
    BoxResponder responder;
    {
        QMutexLocker locker(&m_mutex);
        // Taken when asked, so a box raised from a worker thread is recorded with false.
        const bool onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        m_asked.append({request, onGui});
        // Queued answers come before the responder: with one queued answer of 1 and a responder
        // set, the first box gets 1 and the second goes to the responder.
        if (!m_boxAnswers.isEmpty())
            return m_boxAnswers.dequeue();
        responder = m_responder;
    }
    // Asked without the lock, so a responder may look at what was asked.
    if (responder)
        return responder(request);
    ADD_FAILURE() << "unexpected message box: " << request.title.toStdString() << ": "
                  << request.text.toStdString();
    return 0;
}

int ModalAnswers::AnswerDialog(QDialog& dialog)
{
    DialogAnswer answer;
    {
        QMutexLocker locker(&m_mutex);
        // Counted before the queue is checked, so DialogsAsked includes unexpected dialogs.
        ++m_dialogsAsked;
        if (m_dialogAnswers.isEmpty()) {
            ADD_FAILURE() << "unexpected dialog: " << dialog.objectName().toStdString();
            // The dialog is not run; the caller sees what closing it would return.
            return QDialog::Rejected;
        }
        answer = m_dialogAnswers.dequeue();
    }
    // The answer runs outside the lock, so it can queue further answers or call DialogsAsked;
    // QMutex is not recursive and would deadlock otherwise.
    return answer(dialog);
}

void ModalAnswers::AnswerNextMenu(MenuAnswer answer)
{
    QMutexLocker locker(&m_mutex);
    m_menuAnswers.enqueue(std::move(answer));
}

void ModalAnswers::PickInNextMenu(const QString& text)
{
    // The first entry with equal text wins: with entries "Copy", "Paste", "Paste" and text
    // "Paste", the pick is 1. An empty text matches nothing and gives -1.
    AnswerNextMenu([text](const MenuRequest& request) {
        for (int i = 0; i < request.entries.size(); ++i) {
            if (!text.isEmpty() && request.entries[i].text == text)
                return i;
        }
        return -1;
    });
}

QVector<MenuRequest> ModalAnswers::AskedMenus() const
{
    QMutexLocker locker(&m_mutex);
    return m_menus;
}

int ModalAnswers::AnswerMenu(const MenuRequest& request)
{
    MenuAnswer answer;
    {
        QMutexLocker locker(&m_mutex);
        // Recorded before the queue is checked, so AskedMenus also lists unexpected menus.
        m_menus.append(request);
        if (m_menuAnswers.isEmpty()) {
            ADD_FAILURE() << "unexpected context menu of " << request.entries.size() << " entries";
            return -1;
        }
        answer = m_menuAnswers.dequeue();
    }
    return answer(request);
}
