/*
 * Storage for the shared marking-card pointer; null until it is set.
 */
#include "MarkCardInstance.h"

IMarkCardBase* MarkCardInstance::m_pMarkCardInstance = nullptr;
