#pragma once

#include "engine/MarkUnit.h"

#include <algorithm>

// Collects the offsets by which a sequence b must be shifted to come after
// sequence a with a gap, and gives the largest (only the largest is kept:
// this runs for every polyline).
class CGetNextVecAddTime
{
public:
    void PushNextVecAddTime(const MarkVec& a, const MarkVec& b, int64_t gap)
    {
        if (a.empty() || b.empty())
            return;
        const int64_t candidate = a.back().time + gap - b.front().time;
        m_nMax = m_bAny ? std::max(m_nMax, candidate) : candidate;
        m_bAny = true;
    }

    int64_t GetMaxAddTime() const { return m_bAny ? m_nMax : 0; }

private:
    bool m_bAny = false;
    int64_t m_nMax = 0;
};
