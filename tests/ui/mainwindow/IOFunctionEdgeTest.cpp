// Edge evaluation of one input function: what it reports and what it
// remembers, on a table of masks, active patterns, inputs and first
// evaluations.

#include "IOFuncList.h"
#include "IOFunctionEdge.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the function's state before the call, the arguments, and what the call
// must return and leave behind; `remembered` seeds m_LastInput, `evaluatedSinceRead` seeds
// m_bEvaluated, and `firstEvaluation` is passed by reference so the row also states what it
// becomes.
struct Case {
    const char* what;
    bool configured;         // false: no such function
    bool enabled;
    uint32_t mask, pattern;
    uint32_t remembered;
    bool evaluatedSinceRead;
    bool firstEvaluation;    // no configured function evaluated yet
    bool reportAtTableStart; // a safety function
    uint32_t input;
    int result;
    uint32_t rememberedAfter;
    bool firstEvaluationAfter;
};

TEST(IOFunctionEdgeTest, ReportsEdgesAndRemembersTheMaskedInput)
{
    // Worked row "becomes active, other bits ignored": mask 3 keeps 0x103 & 3 = 3, which equals
    // the pattern 3 while the remembered 1 did not, so the result is 1 and 3 is remembered; bit 8
    // is never stored. Rows with no function, mask 0 or a disabled input return -2 and leave the
    // remembered value and the flag untouched.
    const Case cases[] = {
        // what                                   conf   en    mask pat  rem  eval   first  safe   in    res rem' first'
        {"missing function",                      false, true, 1,   1,   0,   true,  true,  true,  1,   -2, 0,  true},
        {"mask 0",                                true,  true, 0,   0,   0,   true,  true,  true,  1,   -2, 0,  true},
        {"disabled",                              true,  false, 1,  1,   0,   true,  true,  true,  1,   -2, 0,  true},
        {"no change",                             true,  true, 3,   3,   1,   true,  false, false, 0x101, -1, 1, false},
        {"becomes active, other bits ignored",    true,  true, 3,   3,   1,   true,  false, false, 0x103, 1, 3,  false},
        {"stops being active",                    true,  true, 3,   3,   3,   true,  false, false, 0x1, 0,   1,  false},
        {"between two inactive patterns",         true,  true, 3,   3,   1,   true,  false, false, 0x2, -2,  2,  false},
        {"active low becomes active",             true,  true, 1,   0,   1,   true,  false, false, 0x0, 1,   0,  false},
        {"first evaluation reports the state",    true,  true, 1,   0,   0,   true,  true,  false, 0x0, 1,   0,  false},
        {"first evaluation, inactive low",        true,  true, 1,   0,   0,   true,  true,  false, 0x1, 0,   1,  false},
        {"active low at start, later evaluation", true,  true, 1,   0,   0,   false, false, false, 0x0, -1,  0,  false},
        {"safety function at its first since read", true, true, 1,  0,   0,   false, false, true,  0x0, 1,   0,  false},
        {"safety function, already evaluated",    true,  true, 1,   0,   0,   true,  false, true,  0x0, -1,  0,  false},
        {"safety function inactive at start",     true,  true, 4,   4,   0,   false, false, true,  0x0, -2,  0,  false},
    };
    // Each row builds a fresh IOFuncList, so no remembered input or evaluated flag carries over
    // from the previous row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IOFuncList function;
        function.m_bInput = c.enabled;
        function.m_InputMask = c.mask;
        function.m_InputValue = c.pattern;
        function.m_LastInput = c.remembered;
        function.m_bEvaluated = c.evaluatedSinceRead;
        // Copied out of the const row because the call may clear it, and the row then checks what
        // it became.
        bool first = c.firstEvaluation;
        // An unconfigured row passes nullptr; the local function still exists, so the
        // remembered-value check confirms nothing was written.
        const int result = IOFunctionEdge(c.configured ? &function : nullptr, c.input, first, c.reportAtTableStart);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(function.m_LastInput, c.rememberedAfter);
        EXPECT_EQ(first, c.firstEvaluationAfter);
    }
}

// With mask 2 and pattern 0 the door is active while bit 1 of the input is low; `first` stays
// false, so only the safety-function path can make the first call report a state.
TEST(IOFunctionEdgeTest, ASafetyFunctionReportsItsStateOnceAfterTheTableIsRead)
{
    IOFuncList door;
    door.m_bInput = true;
    door.m_InputMask = 2;
    door.m_InputValue = 0;
    bool first = false;
    // Input 0 is active and nothing has been evaluated since the read, so the state is reported
    // even though there is no edge to report.
    EXPECT_EQ(IOFunctionEdge(&door, 0, first, true), IOFunction_Active);
    // The same input again is Unchanged: the previous call already counted as this function's
    // evaluation since the read.
    EXPECT_EQ(IOFunctionEdge(&door, 0, first, true), IOFunction_Unchanged);
    // Input 2 sets bit 1, so the masked value 2 no longer matches the pattern: a change to
    // inactive.
    EXPECT_EQ(IOFunctionEdge(&door, 2, first, true), IOFunction_Inactive);
    EXPECT_EQ(IOFunctionEdge(&door, 0, first, true), IOFunction_Active);
}

} // namespace
