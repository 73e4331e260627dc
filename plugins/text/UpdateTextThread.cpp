#include "UpdateTextThread.h"

#include "Letterine.h"
#include "MarkShapeContainer.h"

void UpdateTextThread::Start(MarkShapeContainer* doc)
{
    m_pDoc = doc;
    if (m_pDoc)
        m_pDoc->BeginStepSave();
    start(QThread::InheritPriority);
}

void UpdateTextThread::run()
{
    m_pTool->GetNextText();
    if (m_pDoc)
        m_pDoc->EndStepSave();
}
