#include "SimTask.h"

SimTask::SimTask(int checkType, int offLineDoc, uint64_t base) : dataBase(base)
{
    info.state = SIMCARD_TASK_OPEN;
    info.offLineDoc = offLineDoc;
    info.checkType = checkType;
    info.firstWordOk = checkType == 0 ? 0 : -1;
}

void SimTask::releaseData()
{
    words.clear();
    checks.clear();
    rawPacks.clear();
}
