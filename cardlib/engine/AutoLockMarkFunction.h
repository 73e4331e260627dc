#pragma once

#include <atomic>
#include <mutex>

// One marking call at a time: the call that owns the marking data holds the
// flag; any other call is refused at once (15), never made to wait.
extern std::mutex g_LockMark;
extern std::atomic<int> g_bMarkCalling;

class AutoLockMarkFunction
{
public:
    AutoLockMarkFunction();
    ~AutoLockMarkFunction();
    AutoLockMarkFunction(const AutoLockMarkFunction&) = delete;
    AutoLockMarkFunction& operator=(const AutoLockMarkFunction&) = delete;

    // True when this guard took the flag. A guard that did not take it
    // changes nothing, so a refused call never releases the owner's claim.
    bool Owner() const { return m_bOwner; }

private:
    bool m_bOwner = false;
};
