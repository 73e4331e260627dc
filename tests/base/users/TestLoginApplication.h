#pragma once

#include "IAutoLoginOut.h"

#include <QApplication>
#include <atomic>

// Plays the program's application object for the automatic log-out: the idle
// time is whatever the test sets, and every question about it is counted, so
// a test can wait for the watch to have looked.
class TestLoginApplication : public QApplication, public IAutoLoginOut
{
public:
    using QApplication::QApplication;
    // As the program's: the watch ends while this whole object can answer it.
    ~TestLoginApplication() override { EndAutoLoginOut(); }

    static TestLoginApplication* Get()
    {
        return dynamic_cast<TestLoginApplication*>(QCoreApplication::instance());
    }

    void UpdateOperatorTime() override { m_idleSeconds = 0; }
    int GetUnOperatorSecond() override
    {
        ++m_questions;
        return m_idleSeconds.load();
    }

    void SetIdleSeconds(int seconds) { m_idleSeconds = seconds; }
    int Questions() const { return m_questions.load(); }

private:
    std::atomic<int> m_idleSeconds{0};
    std::atomic<int> m_questions{0};
};
