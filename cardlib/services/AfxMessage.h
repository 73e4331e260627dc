#pragma once

#include "include/TQMarkCardLib.h"

#include <string>

// Operator messages: to the host's display function when one is registered,
// else to the information log.
void SetMessageDisp(TQFuncMessageDisp function);
int AfxMessageBox(const std::string& text);
// Bit 0 of flags set: a question; the host's answer is returned (1 without a host).
int AfxMessageBox(const std::string& text, unsigned int flags);

// Writes the text to the information log (level 1) and the error log (level 3).
void LogBoth(const char* function, const std::string& text);
// LogBoth, then shows the text.
void ReportAndShow(const char* function, const std::string& text);
// The text of the code, reported and shown.
void ReportCode(const char* function, int code);
