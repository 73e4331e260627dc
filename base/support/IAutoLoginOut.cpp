#include "IAutoLoginOut.h"

#include "AuthorityManager.h"

#include <QCoreApplication>
#include <mutex>

namespace {
// A question of the watch and the start of an object's end exclude each
// other, so no question reaches an object that has begun to go.
std::mutex g_mutexAsk;
const IAutoLoginOut* g_pGoing = nullptr;
}

IAutoLoginOut::IAutoLoginOut()
{
    // A new object may take the place of one that went.
    std::lock_guard<std::mutex> locker(g_mutexAsk);
    if (g_pGoing == this)
        g_pGoing = nullptr;
}

IAutoLoginOut::~IAutoLoginOut()
{
    EndAutoLoginOut();
}

void IAutoLoginOut::EndAutoLoginOut()
{
    {
        std::lock_guard<std::mutex> locker(g_mutexAsk);
        g_pGoing = this;
    }
    AuthorityManager::StopAutoLoginOut();
}

bool IAutoLoginOut::AskUnOperatorSecond(IAutoLoginOut* object, int& seconds)
{
    std::lock_guard<std::mutex> locker(g_mutexAsk);
    if (!object || object == g_pGoing)
        return false;
    seconds = object->GetUnOperatorSecond();
    return true;
}

IAutoLoginOut* IAutoLoginOut::Instance()
{
    return dynamic_cast<IAutoLoginOut*>(QCoreApplication::instance());
}
