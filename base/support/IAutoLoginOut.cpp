#include "IAutoLoginOut.h"

#include "AuthorityManager.h"

#include <QCoreApplication>

IAutoLoginOut::~IAutoLoginOut()
{
    AuthorityManager::StopAutoLoginOut();
}

IAutoLoginOut* IAutoLoginOut::Instance()
{
    return dynamic_cast<IAutoLoginOut*>(QCoreApplication::instance());
}
