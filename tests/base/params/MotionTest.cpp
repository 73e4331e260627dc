/*
 * Tests MoveCardManager, the motion facade that maps logical axes to a card object's physical
 * axes, and Class_CardPara, which reads and saves Card1AxisPara.ini. SetUp writes a four-axis
 * file, rereads it into the Class_CardPara instance the facade consults, installs a FakeMoveCard
 * and leaves the facade with a failed last open. TearDown removes the card pointer so the shared
 * facade does not keep the address of a fixture member that is about to be destroyed. Tests
 * compare the fake's recorded sub-calls, the MovePos.ini position file and the parsed axis file;
 * CardLibRecorder counts pushes of motor parameters.
 */
#include "CardLibRecorder.h"
#include "Class_CardPara.h"
#include "FakeMoveCard.h"
#include "IniText.h"
#include "MoveCardManager.h"
#include "ProgramDirFixture.h"

#include <QDir>
#include <QFile>
#include <functional>

namespace {
// Logical axes 0 to 3 drive physical axes 5, 6, 3 and 8.
const QByteArray kAxes =
    "[SYSTEM]\nEnableMove=1\nAxisCount=4\n"
    "[AXIS1]\nAxisNo=5\n[AXIS2]\nAxisNo=6\n[AXIS3]\nAxisNo=3\n[AXIS4]\nAxisNo=8\n";

class MotionTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        // Clears the recorder's counts and callback left by an earlier test.
        CardLibRecorder::Reset();
        Configure(kAxes);
        // The facade remembers the last open: start from a closed card.
        card.openResult = false;
        Install();
        motion->OpenCard();
        // Later opens succeed unless a test says otherwise; only the remembered result was meant
        // to be false.
        card.openResult = true;
        card.ClearCalls();
    }
    void TearDown() override
    {
        // Without this, the facade would keep a pointer to this fixture's card after it is
        // destroyed.
        motion->SetMoveCardInstance(nullptr);
        ProgramDirFixture::TearDown();
    }

    void Configure(const QByteArray& axisFile)
    {
        // The settings backend keeps a parsed file while its size and time
        // stay the same; a rewrite within one test must change the size.
        ASSERT_TRUE(WriteFile("ini/Card1AxisPara.ini", axisFile + QByteArray(++m_rewrites, '\n')));
        // Rereads card 0's settings into the shared instance that the facade uses to map axes.
        Class_CardPara::Instance()->ReadParaData(0);
    }
    void Install() { motion->SetMoveCardInstance(&card); }
    // ClearCalls drops OpenCardSub and any position sets from the open, leaving the fake empty for
    // the test.
    void Open()
    {
        Install();
        ASSERT_TRUE(motion->OpenCard());
        card.ClearCalls();
    }

    MoveCardManager* motion = MoveCardManager::Instance();
    FakeMoveCard card;
    // Counts rewrites of the axis file so each Configure adds one more newline than the last.
    int m_rewrites = 0;
};

// A case gives one facade call, a label for the trace and the card calls expected for logical axis
// 2.
struct AxisCase
{
    const char* what;
    std::function<int(MoveCardManager*)> call;
    QStringList cardCalls;
};

// The expected calls name physical axis 3, which is where kAxes sends logical axis 2. For axes the
// records do not map, the tests expect no card calls and a result of 0.
std::vector<AxisCase> AxisCases(int logical)
{
    return {
        {"move", [=](MoveCardManager* m) { return m->AxisMove2(logical, 10, 20, 200); }, {"AxisMoveToSub(3,10,20,200)"}},
        {"jog", [=](MoveCardManager* m) { return m->AxisMove2Jog(logical, -15, 100); }, {"AxisJOGSub(3,-15,100)"}},
        {"wait", [=](MoveCardManager* m) { m->WaiAxisStop(logical); return 0; }, {"WaitAxisStopSub(3)"}},
        {"home and wait", [=](MoveCardManager* m) { m->SearchHome(logical, true); return 0; },
         {"AxisToHomeSub(3)", "WaitToHomeSub(3)"}},
        {"home", [=](MoveCardManager* m) { m->SearchHome(logical, false); return 0; }, {"AxisToHomeSub(3)"}},
        {"wait for home", [=](MoveCardManager* m) { m->WaitSearchHome(logical); return 0; }, {"WaitToHomeSub(3)"}},
        {"stop", [=](MoveCardManager* m) { return m->AxisStop(logical); }, {"AxisStopSub(3)"}},
        {"back to T", [=](MoveCardManager* m) { return m->AxisChangeToT(logical); }, {"AxisChangeToTSub(3)"}},
        {"set position", [=](MoveCardManager* m) { return m->SetCurPos(logical, 4.5); }, {"SetCurPos(3,4.5)"}},
        {"encoder", [=](MoveCardManager* m) { double p = 1; m->AxisGetAltPos(logical, p); return int(p); },
         {"AxisGetAltPosSub(3)"}},
    };
}
}

TEST_F(MotionTest, LogicalAxesReachTheirPhysicalAxes)
{
    Open();
    // Logical 2 goes to physical 3, through AXIS3 in kAxes.
    for (const AxisCase& c : AxisCases(2)) {
        SCOPED_TRACE(c.what);
        card.ClearCalls();
        EXPECT_EQ(c.call(motion), 0);
        EXPECT_EQ(card.Calls(), c.cardCalls);
    }
}

TEST_F(MotionTest, AClosedCardAndAxesOutsideTheRecordsDoNothing)
{
    // With EnableMove=0, InitMoveCard neither opens the card nor sets m_bUsedMoveCard.
    Configure(QByteArray(kAxes).replace("EnableMove=1", "EnableMove=0"));
    MoveCardManager::m_bUsedMoveCard = false;
    MoveCardManager::InitMoveCard();
    EXPECT_FALSE(MoveCardManager::IsEnableMoveCard());
    EXPECT_FALSE(motion->IsCardOpened());
    EXPECT_FALSE(MoveCardManager::m_bUsedMoveCard);
    for (const AxisCase& c : AxisCases(2))
        EXPECT_EQ(c.call(motion), 0) << c.what;
    motion->StopAll();
    motion->StopSearchHome();
    motion->XYZAMoveTo_Start(1, 1, 1, 1, 0, 0, 0, 0, 10, 100);
    motion->XYZAMoveTo_End();
    double pos = 3;
    int status = 3;
    // On a closed card the info call zeroes both outputs, replacing the 3s.
    EXPECT_EQ(motion->AxisGetInfo(1, pos, status), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(card.Calls().isEmpty());

    Open();
    // -1 is below the range, and 16 and 1000 are past the sixteen records; none of them reaches
    // the card.
    for (int logical : {-1, 16, 1000}) {
        SCOPED_TRACE(logical);
        for (const AxisCase& c : AxisCases(logical))
            EXPECT_EQ(c.call(motion), 0) << c.what;
    }
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(MotionTest, InitOpensWhenMotionIsEnabledAndMarksTheCardInUse)
{
    Install();
    // kAxes has EnableMove=1, so InitMoveCard opens the card through the installed object.
    MoveCardManager::InitMoveCard();
    EXPECT_TRUE(motion->IsCardOpened());
    EXPECT_TRUE(MoveCardManager::m_bUsedMoveCard);
    EXPECT_EQ(card.Calls().first(), "OpenCardSub");
    MoveCardManager::CloseMoveCard();
    EXPECT_FALSE(MoveCardManager::m_bUsedMoveCard);
    // CloseMoveCard clears only the in-use flag.
    EXPECT_TRUE(motion->IsCardOpened()) << "nothing closes the motion card";

    motion->SetMoveCardInstance(nullptr);
    // The last open (from InitMoveCard) succeeded, so with no card OpenCard still answers true.
    EXPECT_TRUE(motion->OpenCard()) << "without a card the last result stands";
}

TEST_F(MotionTest, OpeningSetsTheConfiguredAxesFromTheLastPositions)
{
    // Keys are indexed by logical axis. With three axes, 0 goes to physical 5 with 12.5, 1 goes to
    // physical 6 with 0 because its key is missing, and 2 goes to physical 3 with -3. Axis4 is
    // past the count and is ignored.
    ASSERT_TRUE(WriteFile("ini/MovePos.ini", "[AxisPos]\nAxis0=12.5\nAxis2=-3\nAxis4=99\n"));
    Configure(QByteArray(kAxes).replace("AxisCount=4", "AxisCount=3"));
    Install();
    ASSERT_TRUE(motion->OpenCard());
    EXPECT_EQ(card.Calls(), QStringList({"OpenCardSub", "SetCurPos(5,12.5)", "SetCurPos(6,0)", "SetCurPos(3,-3)"}));
    EXPECT_DOUBLE_EQ(card.Position(5), 12.5);

    // A card class that cannot set positions opens all the same.
    card.ClearCalls();
    // Without position support the open records just OpenCardSub. SetCurPos still returns 0 but
    // leaves physical 5 at 12.5.
    card.canSetPositions = false;
    ASSERT_TRUE(motion->OpenCard());
    EXPECT_EQ(card.Calls(), QStringList({"OpenCardSub"}));
    EXPECT_EQ(motion->SetCurPos(0, 7), 0);
    EXPECT_DOUBLE_EQ(card.Position(5), 12.5);
}

TEST_F(MotionTest, AFailedOpenReadsNoPositionsAndAHugeAxisCountUsesSixteenRecords)
{
    card.openResult = false;
    Install();
    EXPECT_FALSE(motion->OpenCard());
    EXPECT_EQ(card.Calls(), QStringList({"OpenCardSub"}));
    // A failed open stops before reading positions, and no MovePos.ini is created.
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/MovePos.ini")));

    // The count is kept as 1000, but opening sets positions on the sixteen records; AXIS16's
    // AxisNo=2 makes the last call SetCurPos(2,0).
    Configure("[SYSTEM]\nAxisCount=1000\n[AXIS16]\nAxisNo=2\n");
    EXPECT_EQ(Class_CardPara::Instance()->m_AxisCount, 1000);
    card.openResult = true;
    card.ClearCalls();
    ASSERT_TRUE(motion->OpenCard());
    EXPECT_EQ(card.Calls().size(), 1 + 16);
    EXPECT_EQ(card.Calls().last(), "SetCurPos(2,0)");
    card.ClearCalls();
    motion->StopSearchHome();
    // One stop per record, sixteen in all, ending with the axis from AXIS16.
    EXPECT_EQ(card.Calls().size(), 16);
    EXPECT_EQ(card.Calls()[15], "StopToHomeSub(2)");

    // A negative count walks no records at all.
    Configure("[SYSTEM]\nAxisCount=-4\n");
    card.ClearCalls();
    motion->StopSearchHome();
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(MotionTest, AxisInfoReportsTheEncoderPositionWhenConfigured)
{
    Open();
    // Logical 1 reads physical 6. The status word is passed through unchanged, and the static
    // helpers classify its bits.
    card.SetStatus(6, 0x440);
    card.SetEncoderPos(6, 7.25);
    card.SetCurPos(6, 3.5);
    double pos = 0;
    int status = 0;
    EXPECT_EQ(motion->AxisGetInfo(1, pos, status), 0);
    EXPECT_DOUBLE_EQ(pos, 3.5);
    EXPECT_EQ(status, 0x440);
    EXPECT_TRUE(IMoveCardBase::IsPositiveLimit(status));
    EXPECT_FALSE(IMoveCardBase::IsNegtiveLimit(status));
    EXPECT_TRUE(IMoveCardBase::IsDriverAlarm(status));

    // With m_IsShowEncPos on, the position comes from the encoder (7.25) instead of the current
    // position (3.5).
    Configure(QByteArray(kAxes) + "[SYSTEM]\nm_IsShowEncPos=1\n");
    EXPECT_EQ(motion->AxisGetInfo(1, pos, status), 0);
    EXPECT_DOUBLE_EQ(pos, 7.25);
    EXPECT_EQ(status, 0x440);
}

TEST_F(MotionTest, CardObjectRefusesMovesWhileMotionIsDisabled)
{
    // The card object checks the enable flag itself: a single move returns -1, and neither call
    // records anything.
    card.EnableMove(false);
    EXPECT_EQ(card.AxisMoveTo(1, 5, 10, 100), -1);
    card.XYZAMoveTo_Start(1, 1, 1, 2, 0, 0, 0, 0, 10, 100);
    EXPECT_TRUE(card.Calls().isEmpty());

    card.EnableMove(true);
    // The vector overload sends each move in order as its own sub-call.
    QVector<AxisMoveData> moves = {{1, 5, 10, 100}, {2, -5, 20, 200}};
    EXPECT_EQ(card.AxisMoveTo(moves), 0);
    card.XYZAMoveTo_Start(1, 1, 1, 2, 0, 0, 0, 0, 10, 100);
    EXPECT_EQ(card.Calls(), QStringList({"AxisMoveToSub(1,5,10,100)", "AxisMoveToSub(2,-5,20,200)",
                                         "XYZAMoveTo_StartSub(1,1,1,2,0,0,0,0,10,100)"}));
}

TEST_F(MotionTest, ConfigurationSavesEveryKeyPushesTheMotorsAndReadsBack)
{
    // The file's ListNowPos3 value is 4.5; the save below keeps it even though memory is changed
    // to 99.
    ASSERT_TRUE(WriteFile("ini/Card1AxisPara.ini", "[SYSTEM]\nListNowPos3=4.5\nAxisCount=4\n"));
    Class_CardPara config;
    config.ReadParaData(0);
    EXPECT_DOUBLE_EQ(config.m_ListNowPos[3], 4.5);
    config.m_EnableMove = true;
    config.m_AxisCount = 20;
    config.m_IPStr = QStringLiteral("10.0.0.7");
    config.m_MaxVel = 350.5;
    config.m_IsShowEncPos = 1;
    config.m_DBDrive_FollowDisPix = 7;
    config.m_LaserIO[0] = 9;
    config.m_LaserIO[31] = -4;
    config.m_DefaultSpd = 33.5;
    config.m_AXISDELAY = 12;
    config.m_ListNowPos[3] = 99;
    config.m_AxisPara[0].Name = QStringLiteral("Z");
    config.m_AxisPara[0].ShowName = QStringLiteral("Lift");
    config.m_AxisPara[0].AxisNo = 3;
    config.m_AxisPara[0].Radio = 62.125;
    config.m_AxisPara[15].dbOffset = -1.5;
    config.m_AxisPara[15].LeftMoveTo = 1;
    config.m_SearchHome.StartSearchHome = true;
    config.m_SearchHome.HighLevelEnable = false;
    config.m_SearchHome.EnableSearchHome[7] = false;
    config.m_SearchHome.SearchHomeIndex[2] = 5;

    QMap<QString, QString> atPush;
    // The callback runs when the motor parameters are pushed. Its snapshot equalling the final
    // file shows that the file is written before the push.
    CardLibRecorder::OnMotorPara([&] { atPush = ParseIniText(ReadFile("ini/Card1AxisPara.ini")); });
    ASSERT_TRUE(config.SaveParaData());
    EXPECT_EQ(CardLibRecorder::MotorParaCalls(), 1);

    const QMap<QString, QString> ini = ParseIniText(ReadFile("ini/Card1AxisPara.ini"));
    EXPECT_EQ(atPush, ini) << "the card library reads the file already written";
    // Untouched keys are saved with their defaults, e.g. MaxAcc 500 and DefaultACC 200.
    // m_LaserIO[0] and [31] land under the key names m_LaserReq00 and m_powerbit0601.
    const QMap<QString, QString> expected = {
        {"SYSTEM/EnableMove", "1"},        {"SYSTEM/AxisCount", "20"},          {"SYSTEM/IPStr", "10.0.0.7"},
        {"SYSTEM/MaxVel", "350.5"},        {"SYSTEM/MaxAcc", "500"},           {"SYSTEM/CardType", "0"},
        {"SYSTEM/m_IsShowEncPos", "1"},    {"SYSTEM/m_ExIODevID", "2"},         {"SYSTEM/m_DBDrive_FollowDisPix", "7"},
        {"SYSTEM/m_LaserReq00", "9"},      {"SYSTEM/m_powerbit0601", "-4"},     {"SYSTEM/m_LaserFinishdelay01", "120"},
        {"SYSTEM/DefaultSpd", "33.5"},     {"SYSTEM/DefaultACC", "200"},        {"SYSTEM/AXISDELAY", "12"},
        {"SYSTEM/ListNowPos3", "4.5"},     {"AXIS1/Name", "Z"},                 {"AXIS1/ShowName", "Lift"},
        {"AXIS1/AxisNo", "3"},             {"AXIS1/Radio", "62.125"},           {"AXIS1/PulsePreScrew", "1000"},
        {"AXIS16/dbOffset", "-1.5"},       {"AXIS16/LeftMoveTo", "1"},          {"AXIS16/LimitRigh", "10"},
        {"SearchHome/StartSearchHome", "1"}, {"SearchHome/HighLevelEnable", "0"},
        {"SearchHome/EnableSearchHome7", "0"}, {"SearchHome/WaitSearchHome7", "1"},
        {"SearchHome/SearchHomeIndex2", "5"},  {"SearchHome/SearchHomeEndTime", "100"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(ini.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(ini.contains("SYSTEM/ListNowPos0")) << "the position list is not written";
    // The test expects 17 + 32 + 1 = 50 SYSTEM keys, 35 keys in each axis group such as AXIS7, and
    // 5 + 3 * 8 = 29 SearchHome keys.
    EXPECT_EQ(ini.keys().filter("SYSTEM/").size(), 17 + 32 + 1);
    EXPECT_EQ(ini.keys().filter("AXIS7/").size(), 35);
    EXPECT_EQ(ini.keys().filter("SearchHome/").size(), 5 + 3 * 8);

    Class_CardPara back;
    // m_nCardNum takes the argument, 1, while the values come from the file just saved.
    back.ReadParaData(1);
    EXPECT_EQ(back.m_nCardNum, 1);
    EXPECT_TRUE(back.m_EnableMove);
    EXPECT_EQ(back.m_AxisCount, 20);
    // The stored count of 20 is kept, but the axes in use are capped at the sixteen records.
    EXPECT_EQ(back.UsedAxisCount(), 16);
    EXPECT_EQ(back.m_IPStr, QStringLiteral("10.0.0.7"));
    EXPECT_DOUBLE_EQ(back.m_MaxVel, 350.5);
    EXPECT_EQ(back.m_LaserIO[31], -4);
    // Laser IO entries that were not set read back as 100.
    EXPECT_EQ(back.m_LaserIO[6], 100);
    EXPECT_DOUBLE_EQ(back.m_ListNowPos[3], 4.5);
    EXPECT_EQ(back.m_AxisPara[0].ShowName, QStringLiteral("Lift"));
    EXPECT_DOUBLE_EQ(back.m_AxisPara[0].Radio, 62.125);
    EXPECT_DOUBLE_EQ(back.m_AxisPara[15].dbOffset, -1.5);
    EXPECT_TRUE(back.m_SearchHome.StartSearchHome);
    EXPECT_FALSE(back.m_SearchHome.HighLevelEnable);
    EXPECT_FALSE(back.m_SearchHome.EnableSearchHome[7]);
    EXPECT_EQ(back.m_SearchHome.SearchHomeIndex[2], 5);

    Class_CardPara copy(back);
    // Self-assignment must leave the copy intact: the name and card number survive.
    copy = copy;
    EXPECT_EQ(copy.m_AxisPara[0].Name, QStringLiteral("Z"));
    EXPECT_EQ(copy.m_nCardNum, 1);
}

TEST_F(MotionTest, AxisNamesArePaddedForDisplay)
{
    // A one-character name gets a leading space. A missing ShowName falls back to Name, an empty
    // one becomes two spaces, and two characters stay as they are. A file without AXIS1 leaves
    // axis 0 with the name X.
    const struct {
        const char* section;
        const char* name;
        const char* showName;
    } cases[] = {
        {"[AXIS1]\nName=Y\nShowName=Q\n", "Y", " Q"},
        {"[AXIS1]\nName=Z\n", "Z", " Z"},
        {"[AXIS1]\nName=Rot\nShowName=\n", "Rot", "  "},
        {"[AXIS1]\nName=Rot\nShowName=AB\n", "Rot", "AB"},
        {"[AXIS2]\nName=W\n", "X", " X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        Configure(c.section);
        const Class_AxisPara& axis = Class_CardPara::Instance()->m_AxisPara[0];
        EXPECT_EQ(axis.Name, QString(c.name));
        EXPECT_EQ(axis.ShowName, QString(c.showName));
    }
}

TEST_F(MotionTest, DamagedAxisFileGivesDefaultsForWhatCannotBeRead)
{
    // The file has an unclosed group header, a line that is no key, and an AxisNo that is no
    // number.
    ASSERT_TRUE(WriteFile("ini/Card1AxisPara.ini", "[SYSTEM\nAxisCount=3\ngarbage line\n[AXIS1]\nAxisNo=x\n"));
    Class_CardPara config;
    config.ReadParaData(0);
    EXPECT_EQ(config.m_AxisPara[0].AxisNo, 0) << "a value that is no number reads as 0";
    // With the group unreadable, values take defaults: Screw 10, and WaitSearchHome[0] on.
    EXPECT_DOUBLE_EQ(config.m_AxisPara[3].Screw, 10.0) << "the card library's lead without the key";
    EXPECT_TRUE(config.m_SearchHome.WaitSearchHome[0]);
    // A copy named with the .broken- prefix pattern must exist in the ini folder.
    EXPECT_FALSE(QDir(dir.filePath("ini")).entryList({"Card1AxisPara.ini.broken-*"}).isEmpty())
        << "the unreadable file is kept aside";
}
