// What the card library uses for each key the program reads as well, while
// the key is missing: the values of the shared table, which the program's
// dialogs show then.

#include "CardLibraryDefaults.h"
#include "CardTestSupport.h"
#include "engine/CardSpace.h"
#include "engine/ClaserFun.h"
#include "motion/AxisInterface.h"
#include "services/SystemPara.h"

#include <QMap>
#include <cmath>
#include <functional>

namespace {

// A key another key's use depends on, stored before the read.
struct Context {
    const char* file;
    const char* group;
    const char* key;
    const char* value;
};

struct Use {
    std::vector<Context> context;
    // What the library took from the key, in the key's own terms.
    std::function<double()> taken;
};

const char* const kCfg = "REDuroRiza.cfg";
const char* const kAxes = "Card1AxisPara.ini";

// The waveform numbers and the DA reset of a YLR laser, its delay before
// emission unless the software opens the shutter; the fibre laser's groups.
const Context kYlr{kCfg, "LASER", "LASER_TYPE", "1"};
const Context kFibre{kCfg, "LASER", "LASER_TYPE", "2"};
// Pulses 4000 per turn, reduction 2, lead 8, radius 1 on axis 1.
const Context kPulses{kAxes, "AXIS1", "PulsePreScrew", "4000"};
const Context kReduce{kAxes, "AXIS1", "Reduce", "2"};
const Context kScrew{kAxes, "AXIS1", "Screw", "8"};
const Context kRadius{kAxes, "AXIS1", "Radio", "1"};
const Context kLinear{kAxes, "AXIS1", "AxisMode", "0"};
const Context kRotary{kAxes, "AXIS1", "AxisMode", "1"};

double CardPages()
{
    return static_cast<uint32_t>(g_cardSpace.dbValidSpace * 16777215.0 / 512.0);
}

int VknType()
{
    if (g_Sys.bVknEnergyMaster)
        return 3 + g_Sys.nVknSlaveCount;
    return g_Sys.bVknType1 ? 1 : g_Sys.bVknType2 ? 2 : g_Sys.bVknType3 ? 3 : 0;
}

const SAxisData& Axis1()
{
    return g_AxisData[0];
}

QMap<QString, Use> Uses()
{
    const double turn = 6.2831852;
    return {
        {"LASER/LASER_TYPE", {{}, [] { return g_Sys.LASER_TYPE; }}},
        {"LASER/LASER_IPG100W_TYPE", {{}, [] { return g_Sys.LASER_IPG100W_TYPE; }}},
        {"LASER/VKN_TYPE", {{}, [] { return VknType(); }}},
        {"LASER/bLockLaserAllow", {{}, [] { return g_Sys.bLockLaserAllow; }}},
        {"LASER/nLockLaserSwitchIO", {{}, [] { return g_Sys.nLockLaserSwitchIO; }}},
        {"LASER/bYLS", {{kYlr}, [] { return g_Sys.bYLS; }}},
        {"LASER/TopSoftWareControlYlrEnable", {{}, [] { return g_Sys.TopSoftWareControlYlrEnable; }}},
        {"LASER/YLRReadyAfterEnableMS", {{kYlr}, [] { return g_laser[0].dbReadyTimeMs; }}},
        {"LASER/nPrrBeforeMoPaUS", {{}, [] { return g_Sys.nPrrBeforeMoPaUS; }}},
        {"LASER/ChangeWaveNoDelay_ms", {{}, [] { return g_Sys.ChangeWaveNoDelay_ms; }}},
        {"FIBER/LASER_OFF_ON_INTEVAL", {{kFibre}, [] { return g_Sys.LASER_OFF_ON_INTEVAL; }}},
        {"Main/MarkEndResetDaToZero", {{kYlr}, [] { return g_Sys.MarkEndResetDaToZero; }}},
        {"FIBER/MarkEndResetDaToZero", {{kFibre}, [] { return g_Sys.MarkEndResetDaToZero; }}},
        {"Main/HowLongTimeFirstBuf",
         {{{kCfg, "Main", "nBufDataUs", "1000"}}, [] { return g_Sys.HowLongTimeFirstBuf; }}},
        {"Main/bRecordInThread", {{}, [] { return g_Sys.bRecordInThread.load(); }}},
        {"SCAN/bCloseFeedback", {{}, [] { return g_Sys.bCloseFeedback; }}},
        {"HARDWARE/dbValideBufferSpacePercent", {{}, [] { return g_cardSpace.dbValidSpace; }}},
        {"HARDWARE/dbValideBufPercentTransThread", {{}, [] { return g_cardSpace.dbTransfer; }}},
        // Kept as a number of pages: in the key's terms to within a page.
        {"HARDWARE/dbCanSleepValidSpacePercent",
         {{}, [] { return std::round(g_cardSpace.nSleepLevel / CardPages() * 1000) / 1000; }}},
        {"HARDWARE/OverTimeAlarm", {{}, [] { return g_Sys.OverTimeAlarm; }}},
        {"OTHER/bOut3IsSwClosed", {{}, [] { return g_Sys.bOut3IsSwClosed; }}},
        {"FLY/nFlyType", {{}, [] { return g_Sys.nFlyType; }}},
        {"FLY/FlyXTrans", {{}, [] { return g_Sys.FlyXTrans; }}},
        {"FLY/FlyYTrans", {{}, [] { return g_Sys.FlyYTrans; }}},
        {"FLY/bEncEx", {{}, [] { return g_Sys.bEncEx; }}},
        {"FLY/bEnEncInner", {{}, [] { return g_Sys.bEnEncInner; }}},
        {"FLY/nEncInnerPeriodUS", {{}, [] { return g_Sys.nEncInnerPeriodUS; }}},
        {"FLY/nEncInnerDirectNeg", {{}, [] { return g_Sys.nEncInnerDirectNeg; }}},
        {"FLY/nEncOutnerDirectNeg", {{}, [] { return g_Sys.nEncOutnerDirectNeg; }}},
        {"FLY/bEncRange", {{}, [] { return g_Sys.bEncRange; }}},
        {"FLY/nEncRange", {{}, [] { return g_Sys.nEncRange; }}},
        {"FLY/nEncPPM", {{}, [] { return g_Sys.nEncPPM; }}},
        {"FLY/FlyAngelTrans", {{}, [] { return g_Sys.FlyAngelTrans; }}},
        {"FLY/dbFlyRotateCentX", {{}, [] { return g_Sys.dbFlyRotateCentX; }}},
        {"FLY/dbFlyRotateCentY", {{}, [] { return g_Sys.dbFlyRotateCentY; }}},
        {"SYSTEM/MaxVel", {{}, [] { return Axis1().dbMaxVel; }}},
        {"SYSTEM/MaxAcc", {{}, [] { return Axis1().dbMaxAcc; }}},
        {"AXIS1/AxisMode", {{}, [] { return Axis1().bRotary; }}},
        // The pulses per unit of length are all the library keeps of these.
        {"AXIS1/PulsePreScrew", {{kLinear, kReduce, kScrew}, [] { return Axis1().dbPulsePerUnit * 8 / 2; }}},
        {"AXIS1/Screw", {{kLinear, kReduce, kPulses}, [] { return 2 * 4000 / Axis1().dbPulsePerUnit; }}},
        {"AXIS1/Radio", {{kRotary, kReduce, kPulses}, [turn] {
             return std::round(2 * 4000 / Axis1().dbPulsePerUnit / turn * 1e6) / 1e6;
         }}},
        {"AXIS1/Reduce", {{kLinear, kPulses, kScrew}, [] { return Axis1().dbPulsePerUnit * 8 / 4000; }}},
        // From the axis file the library takes home modes 0 and 1 swapped.
        {"AXIS1/HomeMode", {{}, [] { return Axis1().nHomeMode ^ 1; }}},
        {"AXIS1/HomeHVel", {{}, [] { return Axis1().dbHomeHighVel; }}},
        {"AXIS1/HomeHAcc", {{}, [] { return Axis1().dbHomeHighAcc; }}},
        {"AXIS1/HomeLVel", {{}, [] { return Axis1().dbHomeLowVel; }}},
        {"AXIS1/HomeLAcc", {{}, [] { return Axis1().dbHomeLowAcc; }}},
        {"AXIS1/HomeDis", {{}, [] { return Axis1().dbHomeDis; }}},
        {"AXIS1/PtoPMoveHAcc", {{}, [] { return Axis1().dbStopAcc; }}},
        {"AXIS1/LmtEnable", {{}, [] { return Axis1().nLimitEnable; }}},
        {"AXIS1/LmtSnsUP", {{}, [] { return Axis1().nSnsLevel1; }}},
        {"AXIS1/ENSSns", {{}, [] { return Axis1().nEncSns; }}},
    };
}

using CardLibraryDefaults_ = CardFixture;

// The settings as a card open reads them: the settings file, the fly keys and
// the axis file, whose values go to the open card.
void ReadAsAtOpen(int opened)
{
    ASSERT_EQ(opened, 0);
    g_Sys.ReadPara();
    g_Sys.InitParaFly(true);
    UpdateMotorPara();
}

TEST_F(CardLibraryDefaults_, EachMissingKeyGivesTheValueOfTheTable)
{
    const QMap<QString, Use> uses = Uses();
    for (const CardLibraryDefault& row : CardLibraryDefaults()) {
        const QString name = CardLibraryKeyName(row);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(uses.contains(name)) << "the table names a key the library is not seen reading";
        FreshCard();
        QByteArray axisFile = "[SYSTEM]\n";
        for (const Context& given : uses[name].context) {
            if (QString::fromLatin1(given.file) == kCfg)
                Env().SetKey(given.group, given.key, given.value);
            else
                axisFile += QByteArray("[") + given.group + "]\n" + given.key + "=" + given.value + "\n";
        }
        ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", axisFile));
        Env().RemoveKey(row.group, row.key);
        ReadAsAtOpen(Open());
        EXPECT_DOUBLE_EQ(uses[name].taken(), row.missing);
    }
}

// A stored value is what the library takes, so the checks above see the key.
TEST_F(CardLibraryDefaults_, EachStoredKeyIsTaken)
{
    const QMap<QString, Use> uses = Uses();
    for (const CardLibraryDefault& row : CardLibraryDefaults()) {
        const QString name = CardLibraryKeyName(row);
        SCOPED_TRACE(name.toStdString());
        FreshCard();
        // Another value the key can hold: flags and modes flip, numbers move.
        const double stored = row.missing == 0   ? 1
                              : row.missing == 1 ? 0
                              : row.missing > 1  ? std::floor(row.missing / 2)
                                                 : row.missing / 2;
        QByteArray axisFile = "[SYSTEM]\n";
        QByteArray axis1;
        for (const Context& given : uses[name].context) {
            if (QString::fromLatin1(given.file) == kCfg)
                Env().SetKey(given.group, given.key, given.value);
            else
                axis1 += QByteArray(given.key) + "=" + given.value + "\n";
        }
        const QByteArray value = QByteArray::number(stored);
        if (QString::fromLatin1(row.file) == kCfg) {
            Env().SetKey(row.group, row.key, QString::fromLatin1(value));
        } else if (QByteArray(row.group) == "SYSTEM") {
            axisFile += QByteArray(row.key) + "=" + value + "\n";
        } else {
            axis1 += QByteArray(row.key) + "=" + value + "\n";
        }
        ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini", axisFile + "[AXIS1]\n" + axis1));
        ReadAsAtOpen(Open());
        EXPECT_NEAR(uses[name].taken(), stored, 1e-3);
    }
}

// Each laser type takes the interval from its own group, and the default
// while that group lacks it, whatever the other groups hold.
TEST_F(CardLibraryDefaults_, TheOffOnIntervalComesFromTheGroupOfTheLaserType)
{
    const QStringList groups = CardLibraryOffOnIntervalGroupNames();
    for (const CardLibraryLaserGroup& row : CardLibraryOffOnIntervalGroups()) {
        SCOPED_TRACE(row.laserType);
        FreshCard();
        for (int g = 0; g < groups.size(); ++g)
            Env().SetKey(groups[g], "LASER_OFF_ON_INTEVAL", 1000 + g);
        Env().SetKey("LASER", "LASER_TYPE", row.laserType);
        ReadAsAtOpen(Open());
        EXPECT_EQ(g_Sys.LASER_OFF_ON_INTEVAL, 1000 + groups.indexOf(row.group));

        Env().RemoveKey(row.group, "LASER_OFF_ON_INTEVAL");
        g_Sys.ReadPara();
        EXPECT_EQ(g_Sys.LASER_OFF_ON_INTEVAL, CardLibraryMissing("FIBER/LASER_OFF_ON_INTEVAL"));
    }
}

}
