#include "LinkRunner.h"

#include "SystemActions.h"

#include <cstdio>

LinkRunner::LinkRunner(RtuLink& link, LinkControl& control, std::atomic<bool>& connected, int reconnectMs,
                       Hooks hooks)
    : m_link(link)
    , m_control(control)
    , m_bConnected(connected)
    , m_reconnectMs(reconnectMs)
    , m_hooks(std::move(hooks))
{
}

LinkRunner::~LinkRunner()
{
    Stop();
}

void LinkRunner::Start()
{
    if (m_pConnectThread)
        return;
    m_pConnectThread.reset(QThread::create([this] { ConnectLoop(); }));
    m_pConnectThread->start(QThread::InheritPriority);
}

void LinkRunner::Stop()
{
    m_control.Stop();
    // The poll thread is only ever made by the connect thread, so once that
    // one is joined, the poll thread joined next is the last.
    if (m_pConnectThread)
        m_pConnectThread->wait();
    if (m_pPollThread)
        m_pPollThread->wait();
    m_link.Close();
    m_bConnected = false;
}

void LinkRunner::ConnectLoop()
{
    do {
        if (!m_bConnected)
            Connect();
    } while (m_control.Wait(m_reconnectMs));
}

void LinkRunner::Connect()
{
    if (m_link.IsOpen() || m_control.Stopping())
        return;
    // The poll thread of the last link ended when that link was closed; only
    // one polls at a time.
    if (m_pPollThread) {
        m_pPollThread->wait();
        m_pPollThread.reset();
    }
    m_bConnected = false;
    QString error;
    if (!m_link.Open(SystemActions::Instance().LaserSerialDevice(), error)) {
        std::fprintf(stderr, "Connection failed: %s\n", error.toLocal8Bit().constData());
        if (m_hooks.failed)
            m_hooks.failed(Failure::DeviceNotOpened);
        return;
    }
    bool there;
    {
        RtuLink::Holding holding(m_link);
        there = m_hooks.probe(holding);
        if (!there) {
            holding.Close();
            m_bConnected = false;
        }
    }
    if (!there) {
        if (m_hooks.failed)
            m_hooks.failed(Failure::NoAnswer);
        return;
    }
    m_bConnected = true;
    m_control.DropCommands();
    m_pPollThread.reset(m_hooks.linkUp());
    m_pPollThread->start(QThread::InheritPriority);
}
