#pragma once

#include <cstdint>

struct IOFuncList;

// What one evaluation of an input function found.
enum IOFunctionChange : int {
    IOFunction_Active = 1,        // it has just become active (or is active at the first evaluation)
    IOFunction_Inactive = 0,      // it has just stopped being active
    IOFunction_Unchanged = -1,
    IOFunction_NotActive = -2,    // not configured, or moved between two inactive patterns
};

// Edge evaluation of one input function on the card's input word: compares
// the masked input with the value the function remembered at its last
// evaluation and remembers the new one. Until one configured function has
// been evaluated (`firstEvaluation`, cleared here) every evaluation reports
// the function's state rather than its change; so does the first evaluation
// of a function since its table was read when `reportAtTableStart` is set,
// which the safety functions use so that a door open at start is seen.
IOFunctionChange IOFunctionEdge(IOFuncList* function, uint32_t input, bool& firstEvaluation,
                                bool reportAtTableStart);
