#pragma once

#include <cstdint>

// Encoder waits: an encoder position becomes one buffered wait of the
// current level, for the counter value within the counter range.

// counts modulo the model's counter range (the remainder keeps the sign of
// counts); a range of 0 or less leaves counts as they are.
int EncAbs2Rel(long long counts);
// One encoder wait for the counter value as it stands.
int MarkEncWaitAt(uint32_t counterValue);
// One encoder wait for counts brought into the counter range: a negative
// value is raised by the range, a value not below it lowered by it once.
int MarkEncWait1(int counts);
int MarkEncWaitAbs(long long counts);
