#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// An append-only record list with a cap: once full it stops growing (and
// counts what it dropped), so indexes a test has read stay valid and a
// program left running on the simulated card does not grow without bound.
template <typename T>
class SimRecords
{
public:
    explicit SimRecords(size_t cap) : m_cap(cap) {}

    void push(const T& item)
    {
        if (m_items.size() >= m_cap) {
            ++m_dropped;
            return;
        }
        m_items.push_back(item);
    }
    void clear()
    {
        m_items.clear();
        m_dropped = 0;
    }
    size_t size() const { return m_items.size(); }
    size_t dropped() const { return m_dropped; }
    const T& at(size_t i) const { return m_items.at(i); }
    T& back() { return m_items.back(); }
    bool empty() const { return m_items.empty(); }

    // Copies a window [first, first + max) into out; returns the count copied.
    int copy(T* out, int first, int max) const
    {
        if (!out || first < 0 || max <= 0 || static_cast<size_t>(first) >= m_items.size())
            return 0;
        const size_t n = std::min(m_items.size() - static_cast<size_t>(first), static_cast<size_t>(max));
        std::copy_n(m_items.begin() + first, n, out);
        return static_cast<int>(n);
    }

private:
    size_t m_cap;
    size_t m_dropped = 0;
    std::vector<T> m_items;
};
