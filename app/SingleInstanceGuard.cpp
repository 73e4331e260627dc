/*
 * Holds a one-byte shared-memory segment as the mark of a running instance. Acquire creates it,
 * first clearing a stale one by attaching and detaching, and Release detaches it.
 */
#include "SingleInstanceGuard.h"

const char* const SingleInstanceGuard::kKey = "TQ_LASER_MARKING_SYSTEM_ARM";

SingleInstanceGuard::SingleInstanceGuard(const QString& key) : m_memory(key) {}

bool SingleInstanceGuard::Acquire()
{
    if (m_memory.create(1, QSharedMemory::ReadWrite))
        return true;
    if (m_memory.attach(QSharedMemory::ReadWrite))
        m_memory.detach();
    return m_memory.create(1, QSharedMemory::ReadWrite);
}

void SingleInstanceGuard::Release()
{
    if (m_memory.isAttached())
        m_memory.detach();
}
