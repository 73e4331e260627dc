#pragma once

#include <atomic>
#include <string>

// Big events: operations that must not overlap each other or the card's own
// work. One runs at a time; a second start is refused at once with 2.
enum BigEvent {
    EVENT_ONLINE_MARKING = 1,
    EVENT_OFFLINE_MARKING = 2,
    EVENT_CARD_OPENING = 3,
    EVENT_CARD_CLOSING = 4,
    EVENT_GET_CARDS_NO = 5,
    EVENT_CARD_INITIALIZING = 6,
    EVENT_OFFLINE_MODE = 7,
    EVENT_BOX_SAVING = 8,
    EVENT_PAGE_DOWN = 9,
    EVENT_PAGE_UP = 10,
    EVENT_HEADER_DOWN = 11,
    EVENT_HEADER_UP = 12,
    EVENT_FILE_DOWN = 13,
    EVENT_FLASH_RESET = 14,
    EVENT_TEST_SPEED = 15,
};

struct SConditionNeed {
    const char* name;
    bool needsIdleCard;
    bool quiet;
    bool needsNoErrors;
    bool needsSynchronised;
    bool needsInitialised;
};

// The condition of an event; an unknown number has an empty name and no condition.
const SConditionNeed& EventCondition(int event);
bool EventKnown(int event);

extern std::atomic<int> g_bRunning;
extern std::atomic<int> g_nEventBigNo;

// 0 when the event may start and the library is now busy with it; 2 refused;
// another code when a check failed on the way.
int ConformSysIdleAndSetItBusy(int event);
// Ends the current event (the end checks run, nothing is refused).
void ReleaseSystem2Idle();
