/*
 * Checks the tower-light and auxiliary output controls of the IOOutputSet singleton against a fake
 * marking card that records each output write as text. The fixture writes an [OUTPUT] section to
 * ini/IOUsed.ini and makes the singleton reread it, so each test sees the assignment it chose.
 * Every test runs twice, once with INVERT unset and once with INVERT=1. Bit turns a logical level
 * into the call recorded for that run, so the same expected strings hold in both. Light operations
 * are checked both for the writes they make and for the state GetLightStatus reports afterwards.
 */
#include "FakeMarkCard.h"
#include "IOOutputSet.h"
#include "ProgramDirFixture.h"

#include <QTest>
#include <functional>

namespace {
// Lights on outputs 1 (red), 2 (green), 3 (yellow), 4 (buzzer); red pointer
// on 6, gas on 7.
const QByteArray kAssignment =
    "LIGHT_RED=1\nLIGHT_GREEN=2\nLIGHT_YELLOW=3\nLIGHT_SPEAKER=4\nRED_LIGHT_BIT=6\nPROTECT_BIT=7\n";

class TowerLightTest : public ProgramDirFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        Assign(kAssignment);
    }
    void Assign(const QByteArray& keys)
    {
        // GetParam() true appends INVERT=1, so the same keys are read once with direct levels and
        // once inverted.
        ASSERT_TRUE(WriteFile("ini/IOUsed.ini", "[OUTPUT]\n" + keys + (GetParam() ? "INVERT=1\n" : "")));
        IOOutputSet::Instance()->Read();
    }
    // The level the card sees for a logical level.
    QString Bit(int bit, bool on) const
    {
        // on != GetParam() flips the level when inverted: with INVERT, logical on is recorded as
        // SetOutputSubBit(bit,0) and off as SetOutputSubBit(bit,1).
        return QStringLiteral("SetOutputSubBit(%1,%2)").arg(bit).arg(on != GetParam() ? 1 : 0);
    }

    FakeMarkCard card;
};

struct LightCase
{
    const char* name;
    std::function<void(IOOutputSet*, IMarkCardBase*)> operation;
    bool red, green, yellow, buzzer;
};
}

TEST_P(TowerLightTest, EachLightOperationWritesGreenRedYellowBuzzerAndRecordsTheState)
{
    // Every operation writes in the same order, green, red, yellow, buzzer, and only red turns the
    // buzzer on.
    const LightCase cases[] = {
        {"green", [](IOOutputSet* o, IMarkCardBase* c) { o->SetGreen(c); }, false, true, false, false},
        {"red", [](IOOutputSet* o, IMarkCardBase* c) { o->SetRed(c); }, true, false, false, true},
        {"yellow", [](IOOutputSet* o, IMarkCardBase* c) { o->SetYellow(c); }, false, false, true, false},
        {"green-yellow", [](IOOutputSet* o, IMarkCardBase* c) { o->SetGreenYellow(c); }, false, true, true, false},
    };
    IOOutputSet* lights = IOOutputSet::Instance();
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        card.ClearCalls();
        c.operation(lights, &card);
        EXPECT_EQ(card.Calls(), QStringList({Bit(2, c.green), Bit(1, c.red), Bit(3, c.yellow), Bit(4, c.buzzer)}));
        // Each flag starts opposite its expected value, so a passing check shows GetLightStatus
        // wrote it rather than leaving the input as it was.
        bool red = !c.red, green = !c.green, yellow = !c.yellow;
        lights->GetLightStatus(red, green, yellow);
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(green, c.green);
        EXPECT_EQ(yellow, c.yellow);
    }
}

TEST_P(TowerLightTest, UnassignedLightsAreSkippedButTheStateIsRecorded)
{
    // Only green is assigned, so SetRed writes just output 2 (green off) and skips the red, yellow
    // and buzzer writes.
    Assign("LIGHT_GREEN=2\n");
    IOOutputSet* lights = IOOutputSet::Instance();
    lights->SetRed(&card);
    EXPECT_EQ(card.Calls(), QStringList({Bit(2, false)}));
    // With a null card nothing can be written, yet the recorded state still becomes green on, red
    // and yellow off.
    lights->SetGreen(nullptr);
    bool red = true, green = false, yellow = true;
    lights->GetLightStatus(red, green, yellow);
    EXPECT_FALSE(red);
    EXPECT_TRUE(green);
    EXPECT_FALSE(yellow);
}

TEST_P(TowerLightTest, RedPointerAndGasSwitchTheirOutputsAndReadThemBack)
{
    IOOutputSet* outputs = IOOutputSet::Instance();
    // Only the two output writes are compared below; mid(1) drops the first recorded call.
    ASSERT_TRUE(card.OpenCard());
    outputs->SetRedLight(&card, true);
    outputs->SetProtectGas(&card, false);
    EXPECT_EQ(card.Calls().mid(1), QStringList({Bit(6, true), Bit(7, false)}));
    // Input reads go on without the test calling anything; waiting for two more of them makes sure
    // a full read after the writes has happened before the enabled states are checked.
    const int reads = card.InputReads() + 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.InputReads() >= reads; }, 3000));
    EXPECT_TRUE(outputs->RedLightEnabled(&card));
    EXPECT_FALSE(outputs->ProtectGasEnabled(&card));

    outputs->SetProtectGas(&card, true);
    const int later = card.InputReads() + 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.InputReads() >= later; }, 3000));
    EXPECT_TRUE(outputs->ProtectGasEnabled(&card));
    // A null card reads as off.
    EXPECT_FALSE(outputs->RedLightEnabled(nullptr));

    // With an empty assignment neither output is assigned, so both setters write nothing and the
    // state reads as off.
    Assign("");
    card.ClearCalls();
    outputs->SetRedLight(&card, true);
    outputs->SetProtectGas(&card, true);
    EXPECT_TRUE(card.Calls().isEmpty());
    EXPECT_FALSE(outputs->RedLightEnabled(&card)) << "no output assigned reads as off";
}

// false runs with direct levels, true with INVERT=1.
INSTANTIATE_TEST_SUITE_P(Inversion, TowerLightTest, ::testing::Values(false, true));
