/*
 * Keeps the one registered listener in an atomic pointer; a listener that is destroyed clears the
 * pointer only while it is still the one registered.
 */
#include "IAutoLoginOutMsg.h"

std::atomic<IAutoLoginOutMsg*> IAutoLoginOutMsg::m_pInstance{nullptr};

IAutoLoginOutMsg::~IAutoLoginOutMsg()
{
    IAutoLoginOutMsg* self = this;
    m_pInstance.compare_exchange_strong(self, nullptr);
}

void IAutoLoginOutMsg::SetInstance(IAutoLoginOutMsg* listener)
{
    m_pInstance.store(listener);
}

IAutoLoginOutMsg* IAutoLoginOutMsg::Instance()
{
    return m_pInstance.load();
}
