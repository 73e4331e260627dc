#pragma once

#include <QThread>

class Letterine;

// Steps a text tool's variable text once, after a marking, so the marking
// thread does not wait for the step (a slow text source, the document save).
class UpdateTextThread : public QThread
{
public:
    explicit UpdateTextThread(Letterine* tool) : m_pTool(tool) {}

protected:
    void run() override;

private:
    Letterine* m_pTool;
};
