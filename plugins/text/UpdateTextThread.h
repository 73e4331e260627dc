#pragma once

#include <QThread>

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
    MarkShapeContainer* m_pDoc = nullptr;
};
