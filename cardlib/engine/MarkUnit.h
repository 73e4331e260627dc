#pragma once

#include <cstdint>
#include <vector>

// One event of the marking engine: a card word and the absolute card time
// (microseconds from the start of the task) at which it executes. The top
// byte of the word is its kind.
struct MarkUnit {
    int64_t time;
    uint32_t word;
};

using MarkVec = std::vector<MarkUnit>;

constexpr uint32_t kFillerWord = 0x50000000;    // time passes with nothing to do
constexpr uint32_t kTimeWord = 0x57000000;      // | dt: dt microseconds after the previous word
constexpr uint32_t kTaskMarkerWord = 0x51200000; // | task number
constexpr int64_t kLongAgoUs = -10000000;       // "never" for the switch times of a fresh level

// Adds t to every time in place.
void vecAddTm(MarkVec& seq, int64_t t);
MarkVec vecAddTm2Clone(MarkVec seq, int64_t t);
// Appends b to a unchanged.
void vecTogether(MarkVec& a, const MarkVec& b);
// A copy of a followed by b shifted by the time of a's last event; a must not be empty.
MarkVec vecAddVec(const MarkVec& a, const MarkVec& b);
// With dt >= 1: cursor += dt and a filler at the new cursor.
void vecEndAddDelay(MarkVec& seq, int64_t& cursor, int64_t dt);
