#pragma once

#include "LinkThread.h"
#include <atomic>

class HSXCommClient;

// The three threads of a host's connection to a controller; each holds its
// client (not owned) and ends within 100 ms of its stop flag.
class HSXCommClientThread : public LinkThread
{
    Q_OBJECT
public:
    explicit HSXCommClientThread(HSXCommClient* client) : m_pClient(client) {}

    void StopThread() { m_bStop.store(true); }

protected:
    HSXCommClient* const m_pClient;
    std::atomic<bool> m_bStop{false};
};

// Reads the TCP replies and hands every complete line to the client.
class HSXCommClientTCPReadThread : public HSXCommClientThread
{
    Q_OBJECT
public:
    HSXCommClientTCPReadThread(HSXCommClient* client, int fd) : HSXCommClientThread(client), m_fd(fd) {}

protected:
    void Loop() override;

private:
    const int m_fd;
};

// Sends the queued commands, TCP or UDP by their type.
class HSXCommClientTCPSendThread : public HSXCommClientThread
{
    Q_OBJECT
public:
    HSXCommClientTCPSendThread(HSXCommClient* client, int fd) : HSXCommClientThread(client), m_fd(fd) {}

protected:
    void Loop() override;

private:
    const int m_fd;
};

// Reads the UDP answers.
class HSXCommClientUDPReadThread : public HSXCommClientThread
{
    Q_OBJECT
public:
    using HSXCommClientThread::HSXCommClientThread;

protected:
    void Loop() override;
};
