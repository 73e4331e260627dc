/*
 * Lets one marking call at a time own the marking data. Under g_LockMark, the constructor takes
 * g_bMarkCalling only when it is clear, then points g_pMarkOnce at markOnce[nfloor]. The
 * destructor clears both, but only for the guard that took the flag.
 */
#include "AutoLockMarkFunction.h"

#include "engine/MarkLevels.h"

std::mutex g_LockMark;
std::atomic<int> g_bMarkCalling{0};

AutoLockMarkFunction::AutoLockMarkFunction()
{
    std::lock_guard<std::mutex> lock(g_LockMark);
    if (g_bMarkCalling)
        return;
    g_bMarkCalling = 1;
    m_bOwner = true;
    g_pMarkOnce = &markOnce[nfloor];
}

AutoLockMarkFunction::~AutoLockMarkFunction()
{
    if (!m_bOwner)
        return;
    std::lock_guard<std::mutex> lock(g_LockMark);
    g_pMarkOnce = nullptr;
    g_bMarkCalling = 0;
}
