/*
 * Gathers the text of every debug message into one process-wide list while a DebugOutput lives, by
 * putting its handler in place of the previous one. The destructor switches the default category
 * off again and restores that handler.
 */
#include "DebugOutput.h"

#include <QLoggingCategory>
#include <QString>

#include <mutex>

namespace {
std::mutex g_debugLock;
std::vector<std::string> g_debugLines;
}

DebugOutput::DebugOutput()
{
    {
        std::lock_guard<std::mutex> lock(g_debugLock);
        // Clearing here limits each instance to the messages sent during its own lifetime.
        g_debugLines.clear();
    }
    m_previous = qInstallMessageHandler(&DebugOutput::Handler);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
}

DebugOutput::~DebugOutput()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    qInstallMessageHandler(m_previous);
}

void DebugOutput::Handler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Other message types are dropped here and are not passed on to the previous handler.
    if (type != QtDebugMsg)
        return;
    std::lock_guard<std::mutex> lock(g_debugLock);
    g_debugLines.push_back(text.toStdString());
}

std::vector<std::string> DebugOutput::Lines() const
{
    std::lock_guard<std::mutex> lock(g_debugLock);
    return g_debugLines;
}

int DebugOutput::Count(const std::string& line) const
{
    int n = 0;
    for (const std::string& l : Lines())
        n += l == line;
    return n;
}

int DebugOutput::CountStartingWith(const std::string& prefix) const
{
    int n = 0;
    // An empty prefix matches every line, and a line shorter than the prefix never matches.
    for (const std::string& l : Lines())
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}
