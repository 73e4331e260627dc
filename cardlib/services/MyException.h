#pragma once

#include <exception>

// A failure inside the card library: a result code (a key of the message
// table) and whether it still has to be reported. Thrown and caught by value;
// every export frame turns it into the export's result.
class MyException : public std::exception
{
public:
    MyException(bool show, int code) : m_bShow(show), m_nCode(code) {}
    ~MyException() override = default;
    const char* what() const noexcept override { return "C++ Exception"; }

    // Reports the code's text (both logs and the message display) when the
    // show flag is set; returns the code either way.
    int Show() const;

    bool m_bShow;
    int m_nCode;
};
