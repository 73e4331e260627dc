#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// An append-only record list with a cap: once full it stops growing (and
// counts what it dropped), so indexes a test has read stay valid and a
// program left running on the simulated card does not grow without bound.
// A restarted list holds a later window of what was pushed; indexes still
// count from the first item ever pushed (since the last clear).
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
        m_first = 0;
    }
    // Forgets the items before index first and keeps the later ones. Once
    // items were dropped the list cannot go on without a gap: it starts
    // empty at the next item pushed.
    void restartAt(size_t first)
    {
        if (m_dropped > 0 || first >= m_first + m_items.size()) {
            m_first = next();
            m_items.clear();
            m_dropped = 0;
            return;
        }
        if (first > m_first) {
            m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(first - m_first));
            m_first = first;
        }
    }
    size_t size() const { return m_items.size(); }
    size_t dropped() const { return m_dropped; }
    bool full() const { return m_dropped > 0; }
    // Index of the first item held, and of the next item pushed.
    size_t first() const { return m_first; }
    size_t next() const { return m_first + m_items.size() + m_dropped; }
    // The i-th item held.
    const T& at(size_t i) const { return m_items.at(i); }
    T& back() { return m_items.back(); }
    bool empty() const { return m_items.empty(); }

    // Copies items first, first + 1, ... (at most max) into out; returns the
    // count copied, 0 when item first is not held.
    int copy(T* out, int first, int max) const
    {
        if (!out || first < 0 || max <= 0 || static_cast<size_t>(first) < m_first
            || static_cast<size_t>(first) - m_first >= m_items.size())
            return 0;
        const size_t at = static_cast<size_t>(first) - m_first;
        const size_t n = std::min(m_items.size() - at, static_cast<size_t>(max));
        std::copy_n(m_items.begin() + static_cast<std::ptrdiff_t>(at), n, out);
        return static_cast<int>(n);
    }

private:
    size_t m_cap;
    size_t m_dropped = 0;
    size_t m_first = 0;
    std::vector<T> m_items;
};
