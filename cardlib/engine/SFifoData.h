#pragma once

#include <cstdint>
#include <memory>

// The host ring of framed packs between the packer and the sender.
class SFifoData
{
public:
    static constexpr int kSlots = 2048;
    static constexpr int kPackBytes = 2048;

    SFifoData();

    // Slots in use, 20 to 2045; empties the ring.
    void SetSize(int size);
    int Size() const { return m_nSize; }
    void Clear() { m_nWrite = m_nRead = 0; }
    bool IsFull() const { return (m_nWrite + 1) % m_nSize == m_nRead; }
    bool IsEmpty() const { return m_nWrite == m_nRead; }
    int Count() const { return (m_nWrite - m_nRead + m_nSize) % m_nSize; }
    // Copies the pack into the write slot; the caller makes room first.
    void Write(const uint8_t* pack);
    // Copies the oldest pack out; the caller checks that there is one.
    void Read(uint8_t* pack);
    const uint8_t* Slot(int index) const;

private:
    std::unique_ptr<uint8_t[]> m_slots;
    int m_nSize = 2045;
    int m_nWrite = 0;
    int m_nRead = 0;
};
