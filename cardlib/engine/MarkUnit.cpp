/*
 * Helpers that shift, join and extend sequences of timed card words.
 */
#include "MarkUnit.h"

void vecAddTm(MarkVec& seq, int64_t t)
{
    for (MarkUnit& unit : seq)
        unit.time += t;
}

MarkVec vecAddTm2Clone(MarkVec seq, int64_t t)
{
    vecAddTm(seq, t);
    return seq;
}

void vecTogether(MarkVec& a, const MarkVec& b)
{
    a.insert(a.end(), b.begin(), b.end());
}

MarkVec vecAddVec(const MarkVec& a, const MarkVec& b)
{
    MarkVec out = a;
    // a must not be empty: back() gives its last time. For example, with that time at 100, b's
    // events at 0 and 5 land at 100 and 105.
    const int64_t base = a.back().time;
    out.reserve(a.size() + b.size());
    for (const MarkUnit& unit : b)
        out.push_back({unit.time + base, unit.word});
    return out;
}

void vecEndAddDelay(MarkVec& seq, int64_t& cursor, int64_t dt)
{
    if (dt < 1)
        return;
    cursor += dt;
    seq.push_back({cursor, kFillerWord});
}
