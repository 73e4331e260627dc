#pragma once

#include <atomic>

// Whether the library agrees with the card about the busy state
// (synchronised) and whether the settings push completed (initialised).
class CAdmin
{
public:
    std::atomic<bool> bSynchronised{false};
    std::atomic<bool> bInitialised{false};

    // Reads back what the card was doing when the host left it and recovers
    // or reports it; stores and returns the outcome.
    bool SynSystemWithCard();
};

extern CAdmin g_admin;
