/*
 * Sets up a task's opening state, frees its bulky records, and reports its info together with the
 * state of its word record.
 */
#include "SimTask.h"

SimTask::SimTask(int checkType, int offLineDoc, uint64_t base, size_t maxWords) : words(maxWords), dataBase(base)
{
    info.state = SIMCARD_TASK_OPEN;
    info.offLineDoc = offLineDoc;
    info.checkType = checkType;
    // -1 marks check types without a first-word check.
    info.firstWordOk = checkType == 0 ? 0 : -1;
}

void SimTask::releaseData()
{
    words.restartAt(words.next());
    checks.clear();
    rawPacks.clear();
}

SimCardTaskInfo SimTask::report() const
{
    SimCardTaskInfo out = info;
    out.recordFirst = static_cast<uint32_t>(words.first());
    out.recordedWords = static_cast<uint32_t>(words.size());
    out.recordFull = words.full() ? 1 : 0;
    return out;
}
