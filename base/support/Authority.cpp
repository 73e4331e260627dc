/*
 * Keeps only the hash PassWordHash makes of a password, and refuses an empty result.
 */
#include "Authority.h"

#include "PassWordHash.h"

bool Authority::SetPassWord(const QString& password)
{
    const QString stored = PassWordHash::Make(password);
    if (stored.isEmpty())
        return false;
    m_strPassWord = stored;
    return true;
}
