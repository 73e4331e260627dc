#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

// The debug output of every category that is on while this lives: the
// default category is switched on for its lifetime (the test programs keep
// it off otherwise); other categories keep their own rules.
class DebugOutput
{
public:
    DebugOutput();
    ~DebugOutput();
    DebugOutput(const DebugOutput&) = delete;
    DebugOutput& operator=(const DebugOutput&) = delete;

    std::vector<std::string> Lines() const;
    int Count(const std::string& line) const;
    int CountStartingWith(const std::string& prefix) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QtMessageHandler m_previous;
};
