/*
 * Runs the library's start-up steps once per process behind a std::call_once flag, and every later
 * call returns 1 at once. If a step throws, the flag stays unset and the next call runs all the
 * steps again.
 */
#include "LoadInit.h"

#include "calibration/CCaliLink.h"
#include "engine/MarkState.h"
#include "engine/YLog.h"
#include "services/LibPaths.h"
#include "services/MessageTable.h"
#include "services/SystemPara.h"
#include "services/TimeRecord.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {
std::once_flag bLoadInit;
}

int LoadInit()
{
    std::call_once(bLoadInit, [] {
        g_Sys.bNewBoxCali = 1;
        InitMsgMap();
        InitWaitMap();
        // The logs come first so that the calibration record's messages reach them.
        logErr.Create(0, YLog::Info, GetLogFileFullName("底层错误.log"));
        logInfo.Create(0, YLog::Info, "");
        SetBoxParaDefault();
        g_caliLink.ReadPara(false);
        g_nMarkState_n1_Start_0_Obj_1 = -2;
        DeleteLogFile(GetLogPath(), "*.log");
        DeleteLogFile(GetLogPath(), "*.xls");
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        ResetTimeSlots();
    });
    return 1;
}
