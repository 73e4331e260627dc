/*
 * Returns the edge or state of one masked input function and updates the remembered input that
 * later calls compare against.
 */
#include "IOFunctionEdge.h"

#include "IOFuncList.h"

IOFunctionChange IOFunctionEdge(IOFuncList* function, uint32_t input, bool& firstEvaluation,
                                bool reportAtTableStart)
{
    if (!function || function->m_InputMask == 0 || !function->m_bInput)
        return IOFunction_NotActive;
    const uint32_t current = function->m_InputMask & input;
    const bool firstSinceRead = !function->m_bEvaluated;
    function->m_bEvaluated = true;
    const bool reportState = firstEvaluation || (reportAtTableStart && firstSinceRead);
    if (!reportState && current == function->m_LastInput)
        return IOFunction_Unchanged;
    firstEvaluation = false;

    const uint32_t wasActive = function->m_InputMask & function->m_InputValue;
    const uint32_t remembered = function->m_LastInput;
    function->m_LastInput = current;
    // Example: mask 0x3, active value 0x1, remembered 0x1 and input 0x2 fail this test; since the
    // remembered value was the active one, Inactive is returned.
    if (((function->m_InputValue ^ input) & function->m_InputMask) == 0)
        return IOFunction_Active;
    if (remembered == wasActive)
        return IOFunction_Inactive;
    return IOFunction_NotActive;
}
