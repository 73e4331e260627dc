/*
 * Keeps the host's display callback in an atomic so it can be replaced from any thread, and sends
 * operator messages to it or, without one, to the information log.
 */
#include "AfxMessage.h"

#include "engine/YLog.h"
#include "services/MessageTable.h"

#include <atomic>

namespace {
std::atomic<TQFuncMessageDisp> FuncMessageDisp{nullptr};
}

void SetMessageDisp(TQFuncMessageDisp function)
{
    FuncMessageDisp = function;
}

int AfxMessageBox(const std::string& text)
{
    // Read once into a local, so a concurrent change cannot land between the test and the call.
    const TQFuncMessageDisp display = FuncMessageDisp;
    if (display)
        return display(text.c_str(), 0, 1);
    logInfo.text("AfxMessageBox", YLog::Info, text);
    return 0;
}

int AfxMessageBox(const std::string& text, unsigned int flags)
{
    // A plain message returns 1 whatever the display answered.
    if (!(flags & 1)) {
        AfxMessageBox(text);
        return 1;
    }
    const TQFuncMessageDisp display = FuncMessageDisp;
    if (display)
        return display(text.c_str(), 1, 1);
    logInfo.text("AfxMessageBox", YLog::Info, text);
    return 1;
}

void LogBoth(const char* function, const std::string& text)
{
    logInfo.text(function, YLog::Info, text);
    logErr.text(function, YLog::Error, text);
}

void ReportAndShow(const char* function, const std::string& text)
{
    LogBoth(function, text);
    AfxMessageBox(text);
}

void ReportCode(const char* function, int code)
{
    ReportAndShow(function, MsgText(code));
}

extern "C" int TQ_SetFuncMessageDisp(TQFuncMessageDisp function)
{
    SetMessageDisp(function);
    return 0;
}
