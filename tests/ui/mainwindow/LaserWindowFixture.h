#pragma once

// The main window with the laser's settings read afresh for each test and the
// waits of its power sequences not slept; a YLS laser on the simulated card
// where a test asks for one.

#include "MainWindowFixture.h"

#include "LaserSettings.h"
#include "MarkingMParam_TQ.h"
#include "RunLaserStart.h"

class LaserWindowFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ForgetLaserSettings();
        RunLaserStart::SetSleeper([](int) {});
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        RunLaserStart::SetSleeper({});
        MarkingMParam_TQ::Instance()->InitParaData();
        ForgetLaserSettings();
    }

    // A YLS laser: its ready input (22) reads active on the simulated card;
    // the power-on switches the shutter (23) and the remote start (26) on.
    void UseYls()
    {
        MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
        MarkingMParam_TQ::Instance()->SetAutoSetCardType(false);
        RunLaserStart::Instance()->m_YlrSubType = 1;
        Sim().SetInputs(0);
    }
};
