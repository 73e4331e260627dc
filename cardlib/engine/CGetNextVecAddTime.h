#pragma once

#include "engine/MarkUnit.h"

#include <algorithm>
#include <vector>

// Collects the offsets by which a sequence b must be shifted to come after
// sequence a with a gap, and gives the largest.
class CGetNextVecAddTime
{
public:
    void PushNextVecAddTime(const MarkVec& a, const MarkVec& b, int64_t gap)
    {
        if (a.empty() || b.empty())
            return;
        m_candidates.push_back(a.back().time + gap - b.front().time);
    }

    int64_t GetMaxAddTime() const
    {
        if (m_candidates.empty())
            return 0;
        return *std::max_element(m_candidates.begin(), m_candidates.end());
    }

private:
    std::vector<int64_t> m_candidates;
};
