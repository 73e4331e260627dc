/*
 * Turns SIGTERM and SIGINT into an event on the GUI thread through a self-pipe. The constructor
 * makes a non-blocking pipe, publishes its write end to the handler and installs the handler. Arm
 * enables the read notifier, and OnSignal drains the pipe, records the request and quits the loop.
 */
#include "EndSignalWatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
const int kSignals[] = {SIGTERM, SIGINT};
volatile sig_atomic_t g_writeEnd = -1;

void OnEndSignal(int)
{
    // The write may change errno, which the interrupted code could be about to read, so it is put
    // back before returning.
    const int savedErrno = errno;
    const char byte = 1;
    if (g_writeEnd >= 0)
        (void)::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}
}

EndSignalWatcher::EndSignalWatcher()
{
    // When the pipe cannot be made, no notifier or handler is set up, and Arm does nothing.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_pNotifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    m_pNotifier->setEnabled(false);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &EndSignalWatcher::OnSignal);
    g_writeEnd = m_pipe[1];
    SetHandler(&OnEndSignal);
}

EndSignalWatcher::~EndSignalWatcher()
{
    // The handler is removed first, so no signal writes to an end that is about to close.
    SetHandler(SIG_DFL);
    g_writeEnd = -1;
    delete m_pNotifier;
    for (int end : m_pipe)
        if (end >= 0)
            ::close(end);
}

void EndSignalWatcher::Arm()
{
    if (m_pNotifier)
        m_pNotifier->setEnabled(true);
}

void EndSignalWatcher::OnSignal()
{
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_bEndRequested = true;
    QCoreApplication::quit();
}
