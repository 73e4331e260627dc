#pragma once

#include <QFile>
#include <QString>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Writes into a folder fail while it lives, whoever the process runs as: a
// folder without write permission stops nobody running as root, so writes
// of more than a few bytes fail as well (anywhere in the process).
class FailingWrites
{
public:
    explicit FailingWrites(const QString& folder) : m_folder(folder)
    {
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit tiny = m_previous;
        tiny.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FailingWrites()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    QString m_folder;
    rlimit m_previous{};
    void (*m_previousSignal)(int) = nullptr;
};
