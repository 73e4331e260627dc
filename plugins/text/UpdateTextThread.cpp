/*
 * Start stores the document and opens its step save; run, on the worker thread, fetches the tool's
 * next text and then ends that save while holding the mutex.
 */
#include "UpdateTextThread.h"

#include "Letterine.h"
#include "MarkShapeContainer.h"

void UpdateTextThread::Start(MarkShapeContainer* doc)
{
    {
        std::lock_guard<std::mutex> lastStepEnded(m_runMutex);
        m_pDoc = doc;
    }
    if (doc)
        doc->BeginStepSave();
    start(QThread::InheritPriority);
}

void UpdateTextThread::run()
{
    std::lock_guard<std::mutex> running(m_runMutex);
    m_pTool->GetNextText();
    if (m_pDoc)
        m_pDoc->EndStepSave();
}
