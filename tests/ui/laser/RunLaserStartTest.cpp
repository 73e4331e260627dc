// The laser settings the user-interface side keeps, read from the card
// library's settings and the box-calibration file.

#include "LaserSettings.h"
#include "MarkingMParam_TQ.h"
#include "ProgramDirFixture.h"
#include "RunLaserStart.h"
#include "XProfIniFile.h"

namespace {

class RunLaserStartTest : public ProgramDirFixture
{
protected:
    // Records the card type held by the process-wide marking parameters, because each test below
    // changes it and that object outlives the test.
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        m_type = MarkingMParam_TQ::Instance()->GetMarkCardType();
    }

    void TearDown() override
    {
        // The card type is put back and the cached settings are dropped before the base fixture
        // tears down, so the next test starts from the type and the files it sets up itself.
        MarkingMParam_TQ::Instance()->SetMarkCardType(m_type);
        ForgetLaserSettings();
        ProgramDirFixture::TearDown();
    }

    // The settings and their files are read once per process; the test
    // makes them be read again from its own program directory.
    static RunLaserStart* ReadAfresh()
    {
        ForgetLaserSettings();
        return RunLaserStart::Instance();
    }

    // One row per member: the name only labels failures, the member pointer reads that field from
    // whichever instance is read, and the default and stored values differ in every row, so a
    // passing row cannot be a default read by chance.
    struct Field {
        const char* name;
        int RunLaserStart::*field;
        int defaultValue;
        int stored;
    };
    static const Field kFields[13];
    MarkCardType m_type = MarkCard_FIBER;
};

// The two TopSoftWareControlYlrEnable rows name the same key, so the single line in the second
// test's file sets both members to 1.
const RunLaserStartTest::Field RunLaserStartTest::kFields[13] = {
    {"VKN_TYPE", &RunLaserStart::m_VknType, 0, 3},
    {"MarkEndResetDaToZero", &RunLaserStart::m_MarkEndResetDaToZero, 0, 1},
    {"bLockLaserAllow", &RunLaserStart::m_LockLaserAllow, 0, 1},
    {"nLockLaserSwitchIO", &RunLaserStart::m_LockLaserSwitchIO, 7, 12},
    {"OUTB_07", &RunLaserStart::m_YlrAutoStart, 0, 1},
    {"bYLS", &RunLaserStart::m_YlrSubType, 0, 2},
    {"TopSoftWareControlYlrEnable (YLR)", &RunLaserStart::m_YlrSoftEnable, 0, 1},
    {"YLRReadyAfterEnableMS", &RunLaserStart::m_YlrReadyAfterEnableMS, 200, 35},
    {"LaserType", &RunLaserStart::m_YlrQcw, 0, 1},
    {"WaveNoLock", &RunLaserStart::m_WaveNoLock, 1, 0},
    {"Fiber_Alarm", &RunLaserStart::m_FiberAlarm, 0, 1},
    {"TopSoftWareControlYlrEnable (fibre)", &RunLaserStart::m_FiberSoftEnable, 0, 1},
    {"nPrrBeforeMoPaUS", &RunLaserStart::m_PrrBeforeMoPaUS, 8000, 6500},
};

TEST_F(RunLaserStartTest, FilesWithoutTheKeysGiveTheDefaults)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    // Both files exist but hold only unrelated keys, so every field falls back to its default
    // rather than to an unreadable file.
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[LASER]\nLASER_TYPE=2\n[Main]\nOther=1\n"));
    ASSERT_TRUE(WriteFile("ini/Demarcate.ini", "[LASER]\nSomething=4\n"));
    RunLaserStart* laser = ReadAfresh();
    for (const Field& f : kFields)
        EXPECT_EQ(laser->*f.field, f.defaultValue) << f.name;
}

TEST_F(RunLaserStartTest, EveryFieldComesFromItsFileGroupAndKey)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    // With a YLR card the DA reset is read from [Main]; the rest of this file's keys sit in
    // [LASER], while the second file supplies OUTB_07 and LaserType from [LaserS_YLR] and
    // Fiber_Alarm from [LASER].
    ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg",
                          "[LASER]\nVKN_TYPE=3\nbLockLaserAllow=1\nnLockLaserSwitchIO=12\nbYLS=2\n"
                          "TopSoftWareControlYlrEnable=1\nYLRReadyAfterEnableMS=35\nWaveNoLock=0\n"
                          "nPrrBeforeMoPaUS=6500\n[Main]\nMarkEndResetDaToZero=1\n"));
    ASSERT_TRUE(WriteFile("ini/Demarcate.ini", "[LaserS_YLR]\nOUTB_07=1\nLaserType=1\n[LASER]\nFiber_Alarm=1\n"));
    RunLaserStart* laser = ReadAfresh();
    for (const Field& f : kFields)
        EXPECT_EQ(laser->*f.field, f.stored) << f.name;
    // Without ForgetLaserSettings, Instance keeps handing back the object already read.
    EXPECT_EQ(RunLaserStart::Instance(), laser);
}

// The DA reset is the card library's key: for a fibre laser it reads it from
// another group than for the others, and a missing key means 0 there.
TEST_F(RunLaserStartTest, TheDaResetComesFromTheGroupTheCardLibraryReads)
{
    struct Case {
        MarkCardType type;
        const char* file;
        int value;
    };
    // Traced: fibre reads [FIBER], so 1 despite [Main]=0, and 0 when only [Main] has it; YLR reads
    // [Main] and ignores [FIBER]=0; the other type finds nothing in [Main] and gets 0.
    const Case cases[] = {{MarkCard_FIBER, "[Main]\nMarkEndResetDaToZero=0\n[FIBER]\nMarkEndResetDaToZero=1\n", 1},
                          {MarkCard_FIBER, "[Main]\nMarkEndResetDaToZero=1\n", 0},
                          {MarkCard_YLR, "[Main]\nMarkEndResetDaToZero=1\n[FIBER]\nMarkEndResetDaToZero=0\n", 1},
                          {MarkCard_Other, "[FIBER]\nMarkEndResetDaToZero=1\n", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", c.file));
        // The type must be set before ReadAfresh, since it picks the group at read time.
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
        EXPECT_EQ(ReadAfresh()->m_MarkEndResetDaToZero, c.value);
    }
}

} // namespace
