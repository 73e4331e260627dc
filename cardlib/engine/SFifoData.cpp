/*
 * A fixed ring of equal-size packs, read and written in order within the first m_nSize slots.
 */
#include "SFifoData.h"

#include <algorithm>
#include <cstring>

SFifoData::SFifoData() : m_slots(new uint8_t[static_cast<size_t>(kSlots) * kPackBytes]) {}

void SFifoData::SetSize(int size)
{
    // Clamped to 20..kSlots-3 before Clear runs.
    m_nSize = std::clamp(size, 20, kSlots - 3);
    Clear();
}

void SFifoData::Write(const uint8_t* pack)
{
    std::memcpy(m_slots.get() + static_cast<size_t>(m_nWrite) * kPackBytes, pack, kPackBytes);
    // Wraps at m_nSize: with size 20, slot 19 is followed by slot 0.
    m_nWrite = (m_nWrite + 1) % m_nSize;
}

void SFifoData::Read(uint8_t* pack)
{
    std::memcpy(pack, m_slots.get() + static_cast<size_t>(m_nRead) * kPackBytes, kPackBytes);
    m_nRead = (m_nRead + 1) % m_nSize;
}

const uint8_t* SFifoData::Slot(int index) const
{
    return m_slots.get() + static_cast<size_t>(std::clamp(index, 0, kSlots - 1)) * kPackBytes;
}
