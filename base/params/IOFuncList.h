#pragma once

#include <QString>
#include <cstdint>

// One named input function: when it is driven by inputs, which input bits
// take part and the levels they must have; the outputs it drives; its delay.
struct IOFuncList
{
    QString m_strName;
    // The masked input word of the last evaluation; kept by the IO
    // supervision for edge detection, never stored.
    uint32_t m_LastInput = 0;
    // Set at the supervision's first evaluation after the table was read;
    // a safety function reports its state at that evaluation, so a door that
    // is open when the table is read counts as opening.
    bool m_bEvaluated = false;
    bool m_bInput = false;
    uint32_t m_InputMask = 0;
    uint32_t m_InputValue = 0;
    bool m_bOutput = false;
    uint32_t m_OutputMask = 0;
    uint32_t m_OutputValue = 0;
    bool m_bDelay = false;
    int m_DelayTime = 1000;
};
