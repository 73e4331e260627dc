#pragma once

#include <QString>

// What a tool reports after marking itself. The document's marking loop acts
// on status, action and target only; the five values and the flag travel with
// the result for tools that build their result from another tool's.
struct MarkToolResult
{
    // Actions the loop takes when the status is 1.
    enum Action : int {
        ContinueAfterCursor = 0,
        EndRun = 1,
        ContinueAtIndex = 3,
    };

    int m_nStatus = 0;
    QString m_strMessage;
    int m_nAction = 0;
    int m_nTarget = 0;
    double m_dbValue[5] = {0, 0, 0, 0, 0};
    bool m_bFlag = false;
};
