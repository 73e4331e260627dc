/*
 * Reports a failure code's table text to both logs and a message box when the show flag is set.
 */
#include "MyException.h"

#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/MessageTable.h"

int MyException::Show() const
{
    if (!m_bShow)
        return m_nCode;
    const std::string text = MsgText(m_nCode);
    logInfo.text("Show", YLog::Info, text);
    logErr.text("Show", YLog::Error, text);
    AfxMessageBox(text);
    return m_nCode;
}
