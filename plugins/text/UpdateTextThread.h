#pragma once

#include <QThread>
#include <mutex>

class Letterine;
class MarkShapeContainer;

// Steps a text tool's variable text once, after a marking, so the marking
// thread does not wait for the step (a slow text source, the document save).
class UpdateTextThread : public QThread
{
public:
    explicit UpdateTextThread(Letterine* tool) : m_pTool(tool) {}

    // Starts the step, counted as the document's step save (when there is a
    // document) until it is done.
    void Start(MarkShapeContainer* doc);

protected:
    void run() override;

private:
    Letterine* m_pTool;
    // Held by each step for all of its run: the next Start takes it before it
    // touches the thread's data, so that a thread checker sees the last step
    // end there (QThread::wait learns of the end inside Qt's own locks).
    std::mutex m_runMutex;
    MarkShapeContainer* m_pDoc = nullptr;
};
