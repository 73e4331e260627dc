#pragma once

class IMarkCardBase;

// Holds the one marking card of the process; the main window installs it at
// start-up and it lives until the process ends.
class MarkCardInstance
{
public:
    // Null before SetMarkCardInstance.
    static IMarkCardBase* Instance() { return m_pMarkCardInstance; }
    static void SetMarkCardInstance(IMarkCardBase* card) { m_pMarkCardInstance = card; }

    static IMarkCardBase* m_pMarkCardInstance;
};
