#pragma once

// The recording card with a hook run in the opening thread as a list is
// about to be opened: where a stop that comes just before the list is played.

#include "FakeMarkCard.h"

#include <functional>

class ListHookCard : public FakeMarkCard
{
public:
    // Set before a run starts.
    std::function<void()> beforeList;

    void InitList(int endPointType) override
    {
        if (beforeList)
            beforeList();
        FakeMarkCard::InitList(endPointType);
    }
};
