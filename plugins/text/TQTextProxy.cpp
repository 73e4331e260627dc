/*
 * Owns one TQTextVar through a raw pointer with value semantics. Copy construction and copy
 * assignment clone through the part's Clone. Moves hand the pointer over, and the destructor
 * deletes it.
 */
#include "TQTextProxy.h"

#include "ConstTextVar.h"

#include <utility>

TQTextProxy::TQTextProxy()
    : m_pVar(new ConstTextVar)
{
}

TQTextProxy::TQTextProxy(TQTextVar* part)
    : m_pVar(part)
{
}

TQTextProxy::TQTextProxy(const TQTextProxy& other)
    : m_pVar(other.CloneData())
{
}

TQTextProxy::TQTextProxy(TQTextProxy&& other) noexcept
    : m_pVar(std::exchange(other.m_pVar, nullptr))
{
}

TQTextProxy& TQTextProxy::operator=(const TQTextProxy& other)
{
    if (this == &other)
        return *this;
    // The clone is made before the old part is deleted, which also makes assigning from a handle
    // sharing the part correct.
    TQTextVar* copy = other.CloneData();
    delete m_pVar;
    m_pVar = copy;
    return *this;
}

TQTextProxy& TQTextProxy::operator=(TQTextProxy&& other) noexcept
{
    // The swap gives the old part to other, which deletes it when other is destroyed.
    std::swap(m_pVar, other.m_pVar);
    return *this;
}

TQTextProxy::~TQTextProxy()
{
    delete m_pVar;
}

void TQTextProxy::Delete()
{
    delete m_pVar;
    m_pVar = nullptr;
}

TQTextVar* TQTextProxy::CloneData() const
{
    return m_pVar ? m_pVar->Clone() : nullptr;
}

void TQTextProxy::Save(QTextStream& stream) const
{
    if (m_pVar)
        m_pVar->Save(stream);
}

void TQTextProxy::Read(QTextStream& stream, QString* className)
{
    // The old part is freed first, so a failed read leaves the handle empty.
    Delete();
    m_pVar = TQTextVar::Read(stream, className);
}
