// The laser's power-on and power-off sequences on a card in memory, with the
// waits recorded rather than slept, and the laser settings' file keys.

#include "LaserFixture.h"

#include "IniText.h"

#include <gtest/gtest.h>

namespace {

// One laser configuration with its expected power-on and power-off timelines. In them, "N=v" sets
// output N and "waitMS" is a recorded pause.
struct PowerCase {
    const char* name;
    MarkCardType type;
    int subType;
    int ylrSoftEnable;
    int ylrAutoStart;
    int ylrQcw;
    int fiberSoftEnable;
    QStringList start;
    QStringList end;
};

// Builds count copies of one step, used for the long polling waits.
QStringList Repeated(int count, const char* step)
{
    QStringList steps;
    for (int i = 0; i < count; ++i)
        steps << QString::fromLatin1(step);
    return steps;
}

QStringList Steps(const char* text)
{
    // An empty text gives an empty list because empty parts are skipped.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

class PowerSequence : public LaserFixture, public ::testing::WithParamInterface<PowerCase>
{
};

TEST_P(PowerSequence, SwitchesTheOutputsOfItsTypeInOrder)
{
    const PowerCase& c = GetParam();
    MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
    RunLaserStart* laser = Laser();
    laser->m_YlrSubType = c.subType;
    laser->m_YlrSoftEnable = c.ylrSoftEnable;
    laser->m_YlrAutoStart = c.ylrAutoStart;
    laser->m_YlrQcw = c.ylrQcw;
    laser->m_FiberSoftEnable = c.fiberSoftEnable;
    // YLS and SN find their ready inputs present at once.
    SetInputs(0);
    ClearTimeline();

    laser->RunLaser_Start();
    EXPECT_EQ(Timeline(), c.start) << "power-on";
    ClearTimeline();
    laser->RunLaser_End();
    EXPECT_EQ(Timeline(), c.end) << "power-off";
    // A full sequence with its inputs present must never ask the operator anything.
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

// Worked against the table: soft enable adds the 23=0 … 23=1 bracket, auto start adds 26=1
// wait2000 26=0, and a nonzero QCW value (1 or 7) sets 29 instead of clearing it. YLM follows YLR,
// and subtypes 3 and 4 do nothing. Fiber switches only output 21, and only with its soft enable.
// The remaining card types switch nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PowerSequence,
    ::testing::Values(
        PowerCase{"YlrPlain", MarkCard_YLR, 0, 0, 0, 0, 0, Steps("wait200 29=0"), Steps("")},
        PowerCase{"YlrQcwSoftEnableAutoStart", MarkCard_YLR, 0, 1, 1, 1, 0,
                  Steps("23=0 26=1 wait2000 26=0 wait200 29=1 wait500 23=1"), Steps("23=0")},
        PowerCase{"YlmLikeYlr", MarkCard_YLM, 0, 1, 0, 7, 0, Steps("23=0 wait200 29=1 wait500 23=1"),
                  Steps("23=0")},
        PowerCase{"YlsReadyAtOnce", MarkCard_YLR, 1, 0, 0, 0, 0, Steps("23=1 wait1000 26=1 wait100"),
                  Steps("23=0 wait1000 26=0")},
        PowerCase{"SnReadyAtOnce", MarkCard_YLM, 2, 0, 0, 0, 0, Steps("26=1 23=1"), Steps("23=0 wait1000 26=0")},
        PowerCase{"YlrSubType3", MarkCard_YLR, 3, 1, 1, 1, 1, Steps(""), Steps("")},
        PowerCase{"YlrSubType4", MarkCard_YLR, 4, 1, 1, 1, 1, Steps(""), Steps("")},
        PowerCase{"FiberSoftEnable", MarkCard_FIBER, 0, 0, 0, 0, 1, Steps("21=1"), Steps("21=0")},
        PowerCase{"FiberWithoutSoftEnable", MarkCard_FIBER, 1, 1, 1, 1, 0, Steps(""), Steps("")},
        PowerCase{"Yag", MarkCard_YAG, 0, 1, 1, 1, 1, Steps(""), Steps("")},
        PowerCase{"Spi", MarkCard_SPI, 0, 1, 1, 1, 1, Steps(""), Steps("")},
        PowerCase{"Ep", MarkCard_EP, 1, 1, 1, 1, 1, Steps(""), Steps("")},
        PowerCase{"Other", MarkCard_Other, 1, 1, 1, 1, 1, Steps(""), Steps("")}),
    [](const ::testing::TestParamInfo<PowerCase>& info) { return std::string(info.param.name); });

using PowerWaits = LaserFixture;

TEST_F(PowerWaits, YlsWithoutReadyGivesUpAfter301ReadsAndLeavesTheOutputsOn)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    Laser()->m_YlrSubType = 1;
    // Bit 22 set keeps YLS ready absent for the whole wait.
    SetInputs(1u << 22);
    answers.AnswerNextBox(QMessageBox::Ok);
    ClearTimeline();

    Laser()->RunLaser_Start();

    const QStringList steps = Timeline();
    ASSERT_EQ(steps.mid(0, 4), Steps("23=1 wait1000 26=1 wait100"));
    // The first wait100 after 26=1 is the sequence's own pause, and the 301 that follow are the
    // ready reads giving up.
    EXPECT_EQ(steps.mid(4), Repeated(301, "wait100")) << "one pause after each of 301 reads";
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, QString::fromUtf8("提示"));
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, QString::fromUtf8("YLS激光等待Ready信号超时,请确认"));
    // After the time-out the box is shown, but outputs 23 and 26 are left on.
    EXPECT_EQ(card.OutputWord() & ((1u << 23) | (1u << 26)), (1u << 23) | (1u << 26));
}

TEST_F(PowerWaits, YlsReadyArrivingDuringTheWaitEndsIt)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    Laser()->m_YlrSubType = 1;
    SetInputs(1u << 22);
    int pauses = 0;
    // The first wait100 is the sequence's own pause and counts as the first. On the fourth, ready
    // arrives, and the following read ends the wait with no box.
    onSleep = [&](int ms) {
        if (ms == 100 && ++pauses == 4)
            SetInputs(0);
    };
    ClearTimeline();

    Laser()->RunLaser_Start();

    EXPECT_EQ(Timeline(), Steps("23=1 wait1000 26=1 wait100 wait100 wait100 wait100"));
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

TEST_F(PowerWaits, SnWithoutRdyShowsItsBoxThenEnablesAndAwaitsEmission)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    Laser()->m_YlrSubType = 2;
    // RDY (input 23) never comes; EMISS (input 22) is there.
    SetInputs(1u << 23);
    answers.AnswerNextBox(QMessageBox::Ok);
    ClearTimeline();

    Laser()->RunLaser_Start();

    // Each of 201 RDY reads is followed by a 50 ms pause. Output 23 is switched on after the box
    // anyway, and EMISS is then found at once.
    QStringList expected = Steps("26=1");
    expected += Repeated(201, "wait50");
    expected += Steps("23=1");
    EXPECT_EQ(Timeline(), expected);
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, QString::fromUtf8("施恩激光器等待RDY_23超时,请确认"));
}

TEST_F(PowerWaits, SnWithoutEmissionShowsTheSecondBox)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    Laser()->m_YlrSubType = 2;
    // RDY is present this time but EMISS never comes, so only the emission box appears.
    SetInputs(1u << 22);
    answers.AnswerNextBox(QMessageBox::Ok);
    Laser()->RunLaser_Start();
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.text, QString::fromUtf8("施恩激光器等待EMISS_22超时,请确认"));
}

TEST_F(PowerWaits, ClosedCardSwitchesNothingAndThePowerOffSaysSo)
{
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_YLR);
    Laser()->m_YlrSubType = 1;
    // With the card closed, power-on and the type change switch nothing and log nothing; only
    // power-off logs that its sequence was not run.
    card.CloseCard();
    ClearTimeline();

    Laser()->RunLaser_Start();
    Laser()->ChangeYLRLaserType(1);
    EXPECT_TRUE(ErrorLog().isEmpty());
    Laser()->RunLaser_End();

    EXPECT_TRUE(Timeline().isEmpty());
    EXPECT_TRUE(ErrorLog().contains(QString::fromUtf8("激光器关闭时序未执行")));
}

TEST_F(PowerWaits, CwQcwChangeEndsWithTheShutterOn)
{
    // The change brackets output 29 with 23 off and on even without soft enable: a nonzero type
    // (3) sets 29, and 0 clears it.
    Laser()->m_YlrSoftEnable = 0;
    ClearTimeline();
    Laser()->ChangeYLRLaserType(3);
    EXPECT_EQ(Timeline(), Steps("23=0 wait200 29=1 wait500 23=1"));
    ClearTimeline();
    Laser()->ChangeYLRLaserType(0);
    EXPECT_EQ(Timeline(), Steps("23=0 wait200 29=0 wait500 23=1"));
}

using LaserSettings = LaserFixture;

TEST_F(LaserSettings, SaveWritesEveryGroupAndTheSoftEnableOfTheCurrentTypeOnly)
{
    struct Case {
        MarkCardType type;
        // The soft-enable key is shared, so only the current type may write it: FIBER writes its
        // own value and YLR and YLM write theirs.
        const char* softEnable; // expected value of the shared key, null: untouched
        const char* daResetKey; // where the card library reads the DA reset of the type
    };
    const Case cases[] = {{MarkCard_FIBER, "5", "FIBER/MarkEndResetDaToZero"},
                          {MarkCard_YLR, "9", "Main/MarkEndResetDaToZero"},
                          {MarkCard_YLM, "9", "Main/MarkEndResetDaToZero"},
                          {MarkCard_YAG, nullptr, "Main/MarkEndResetDaToZero"},
                          {MarkCard_SPI, nullptr, "Main/MarkEndResetDaToZero"},
                          {MarkCard_EP, nullptr, "Main/MarkEndResetDaToZero"}};
    for (const Case& c : cases) {
        // Cached settings are dropped so each type saves from a clean state.
        ForgetLaserSettings();
        // The shared key is preset to 77 so an untouched key can be told from a written one.
        ASSERT_TRUE(WriteFile("ini/REDuroRiza.cfg", "[LASER]\nTopSoftWareControlYlrEnable=77\n"));
        ASSERT_TRUE(WriteFile("ini/Demarcate.ini", ""));
        MarkingMParam_TQ::Instance()->SetMarkCardType(c.type);
        RunLaserStart* laser = Laser();
        laser->m_YlrSoftEnable = 9;
        laser->m_FiberSoftEnable = 5;
        laser->m_YlrAutoStart = 1;
        laser->m_YlrQcw = 1;
        laser->m_YlrSubType = 2;
        laser->m_YlrReadyAfterEnableMS = 40;
        laser->m_WaveNoLock = 0;
        laser->m_FiberAlarm = 1;
        laser->m_PrrBeforeMoPaUS = 1234;
        laser->m_VknType = 3;
        laser->m_MarkEndResetDaToZero = 4;
        laser->m_LockLaserAllow = 1;
        laser->m_LockLaserSwitchIO = 12;
        EXPECT_TRUE(laser->SaveParam());

        const QMap<QString, QString> cfgKeys = ParseIniText(ReadFile("ini/REDuroRiza.cfg"));
        const QMap<QString, QString> boxKeys = ParseIniText(ReadFile("ini/Demarcate.ini"));
        auto cfg = [&](const char* key) { return cfgKeys.value(QString::fromLatin1(key)); };
        auto box = [&](const char* key) { return boxKeys.value(QString::fromLatin1(key)); };
        SCOPED_TRACE(int(c.type));
        // YAG, SPI and EP leave 77 in place.
        EXPECT_EQ(cfg("LASER/TopSoftWareControlYlrEnable"), QString::fromLatin1(c.softEnable ? c.softEnable : "77"));
        EXPECT_EQ(box("LaserS_YLR/OUTB_07"), QStringLiteral("1"));
        EXPECT_EQ(box("LaserS_YLR/LaserType"), QStringLiteral("1"));
        // bYLS receives the YLR subtype, 2 here.
        EXPECT_EQ(cfg("LASER/bYLS"), QStringLiteral("2"));
        EXPECT_EQ(cfg("LASER/YLRReadyAfterEnableMS"), QStringLiteral("40"));
        EXPECT_EQ(cfg("LASER/WaveNoLock"), QStringLiteral("0"));
        EXPECT_EQ(box("LASER/Fiber_Alarm"), QStringLiteral("1"));
        EXPECT_EQ(cfg("LASER/nPrrBeforeMoPaUS"), QStringLiteral("1234"));
        EXPECT_EQ(cfg("LASER/VKN_TYPE"), QStringLiteral("3"));
        // Only the DA reset key moves with the type: under FIBER for the fiber card and under Main
        // for all others.
        EXPECT_EQ(cfg(c.daResetKey), QStringLiteral("4"));
        EXPECT_EQ(cfg("LASER/bLockLaserAllow"), QStringLiteral("1"));
        EXPECT_EQ(cfg("LASER/nLockLaserSwitchIO"), QStringLiteral("12"));
    }
}

} // namespace
