#include "UpdateTextThread.h"

#include "Letterine.h"

void UpdateTextThread::run()
{
    m_pTool->GetNextText();
}
