// With a key the card library reads missing, the machine windows show (and
// the settings object hands the fly tools) what the card library then uses:
// the table the card library's tests check.

#include "MachineFixture.h"
#include "../../cardlib/CardLibraryDefaults.h"

#include "Class_CardPara.h"
#include "MotionSet.h"
#include "SystemParam.h"
#include "SystemSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <functional>

namespace {

// A widget as a number: a box's value, a list's index, a switch as 0 or 1.
double Number(QWidget* widget)
{
    if (!widget)
        return -1;
    if (auto* box = qobject_cast<QSpinBox*>(widget))
        return box->value();
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        return box->value();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex();
    if (auto* check = qobject_cast<QAbstractButton*>(widget))
        return check->isChecked() ? 1 : 0;
    ADD_FAILURE() << "no field";
    return -1;
}

template <class Window>
std::function<double()> Shows(const char* name)
{
    return [name] {
        Window window(nullptr);
        return Number(window.template findChild<QWidget*>(QString::fromLatin1(name)));
    };
}

std::function<double()> Settings(const std::function<double(const SystemParam&)>& read)
{
    return [read] { return read(*SystemParam::Instance()); };
}

struct Shown {
    const char* key; // group/key
    std::function<double()> read;
};

// The card settings: the system settings dialog, and the fly values the fly
// tools take from the settings object.
const std::vector<Shown>& CardSettingsRows()
{
    static const std::vector<Shown> rows = {
        {"LASER/ChangeWaveNoDelay_ms", Shows<SystemSet>("spinBoxLayerDelay")},
        {"FIBER/LASER_OFF_ON_INTEVAL", Shows<SystemSet>("spinBoxLaserDIst")},
        {"Main/HowLongTimeFirstBuf", Shows<SystemSet>("spinBoxPCBuf")},
        {"Main/bRecordInThread", Shows<SystemSet>("checkBoxCollectData")},
        {"SCAN/bCloseFeedback", Shows<SystemSet>("checkBoxCloseLoop")},
        {"HARDWARE/dbValideBufferSpacePercent", Shows<SystemSet>("doubleSpinBoxCardBuf")},
        {"HARDWARE/dbValideBufPercentTransThread", Shows<SystemSet>("doubleSpinBoxThreadBuf")},
        {"HARDWARE/dbCanSleepValidSpacePercent", Shows<SystemSet>("doubleSpinBoxCutOff")},
        {"OTHER/bOut3IsSwClosed", Shows<SystemSet>("checkBoxSoftWareOut")},
        {"FLY/nFlyType", Settings([](const SystemParam& s) { return s.FlyMarkGetType(); })},
        {"FLY/FlyXTrans", Settings([](const SystemParam& s) {
             double x = 0, y = 0;
             s.FlyMarkGetPluseQua(x, y);
             return x;
         })},
        {"FLY/FlyYTrans", Settings([](const SystemParam& s) {
             double x = 0, y = 0;
             s.FlyMarkGetPluseQua(x, y);
             return y;
         })},
        {"FLY/bEncEx", Settings([](const SystemParam& s) { return s.FlyMarkIsUsedExEnc(); })},
        {"FLY/bEnEncInner", Settings([](const SystemParam& s) { return s.FlyMarkIsEnInnerEnc(); })},
        {"FLY/nEncInnerPeriodUS", Settings([](const SystemParam& s) { return s.FlyMarkGetInnerEncPeriod(); })},
        {"FLY/nEncInnerDirectNeg", Settings([](const SystemParam& s) { return s.FlyMarkGetInnerEncDir(); })},
        {"FLY/nEncOutnerDirectNeg", Settings([](const SystemParam& s) { return s.FlyMarkGetOuterEncDir(); })},
        {"FLY/bEncRange", Settings([](const SystemParam& s) { return s.FlyMarkIsEncRangeEn(); })},
        {"FLY/nEncRange", Settings([](const SystemParam& s) { return s.FlyMarkGetEncRange(); })},
        {"FLY/nEncPPM", Settings([](const SystemParam& s) { return s.FlyMarkGetEncPPM(); })},
        {"FLY/FlyAngelTrans", Settings([](const SystemParam& s) { return s.FlyAngelTrans; })},
        {"FLY/dbFlyRotateCentX", Settings([](const SystemParam& s) { return s.dbFlyRotateCentX; })},
        {"FLY/dbFlyRotateCentY", Settings([](const SystemParam& s) { return s.dbFlyRotateCentY; })},
    };
    return rows;
}

// The axis file, first axis, in the motion settings dialog.
const std::vector<Shown>& AxisRows()
{
    static const std::vector<Shown> rows = {
        {"SYSTEM/MaxVel", Shows<MotionSet>("doubleSpinBoxMaxSpd")},
        {"SYSTEM/MaxAcc", Shows<MotionSet>("doubleSpinBoxMaxACC")},
        {"AXIS1/AxisMode", Shows<MotionSet>("comboBoxAxisMode")},
        {"AXIS1/PulsePreScrew", Shows<MotionSet>("spinBoxPulse")},
        {"AXIS1/Screw", Shows<MotionSet>("doubleSpinBoxScrew")},
        {"AXIS1/Radio", Shows<MotionSet>("doubleSpinBoxRadius")},
        {"AXIS1/Reduce", Shows<MotionSet>("doubleSpinBoxReduce")},
        {"AXIS1/HomeMode", Shows<MotionSet>("comboBoxSearchType")},
        {"AXIS1/HomeHVel", Shows<MotionSet>("doubleSpinBoxSearchHomeHighSpd")},
        {"AXIS1/HomeHAcc", Shows<MotionSet>("doubleSpinBoxSearchHomeHighACC")},
        {"AXIS1/HomeLVel", Shows<MotionSet>("doubleSpinBoxSearchHomeLowSpd")},
        {"AXIS1/HomeLAcc", Shows<MotionSet>("doubleSpinBoxSearchHomeLowACC")},
        {"AXIS1/HomeDis", Shows<MotionSet>("doubleSpinBoxSearchHomeBackDist")},
        {"AXIS1/PtoPMoveHAcc", Shows<MotionSet>("doubleSpinBoxHighACC")},
        {"AXIS1/LmtEnable", Shows<MotionSet>("checkBoxLimitEnable")},
        {"AXIS1/LmtSnsUP", Shows<MotionSet>("checkBoxLimitReverse")},
        {"AXIS1/ENSSns", Shows<MotionSet>("checkBoxPulseReverse")},
    };
    return rows;
}

using CardLibraryDefaultsShown = MachineFixture;

TEST_F(CardLibraryDefaultsShown, AMissingCardSettingShowsWhatTheCardLibraryUses)
{
    for (const Shown& row : CardSettingsRows()) {
        SCOPED_TRACE(row.key);
        Env().ResetFiles();
        const QStringList name = QString::fromLatin1(row.key).split(QLatin1Char('/'));
        Env().RemoveKey(name[0], name[1]);
        SystemParam::Init();
        EXPECT_NEAR(row.read(), CardLibraryMissing(QString::fromLatin1(row.key)), 1e-9);
    }
}

// The laser type may change after the settings were read (the laser choice,
// the type a card reports as it opens): the dialog shows the interval of the
// type in force, the library's default while that type's group lacks it,
// whatever the other groups hold.
TEST_F(CardLibraryDefaultsShown, TheOffOnIntervalIsTheOneOfTheLaserTypeInForce)
{
    const QStringList groups = CardLibraryOffOnIntervalGroupNames();
    const auto shown = Shows<SystemSet>("spinBoxLaserDIst");
    for (const CardLibraryLaserGroup& row : CardLibraryOffOnIntervalGroups()) {
        SCOPED_TRACE(row.laserType);
        Env().ResetFiles();
        for (int g = 0; g < groups.size(); ++g)
            Env().SetKey(groups[g], "LASER_OFF_ON_INTEVAL", 1000 + g);
        SystemParam::Init();
        Env().SetKey("LASER", "LASER_TYPE", row.laserType);
        EXPECT_EQ(shown(), 1000 + groups.indexOf(row.group));
        Env().RemoveKey(row.group, "LASER_OFF_ON_INTEVAL");
        EXPECT_EQ(shown(), CardLibraryMissing("FIBER/LASER_OFF_ON_INTEVAL"));
    }
}

// The top speed and acceleration are stored high, so that they cap nothing
// shown, unless they are the key left out.
TEST_F(CardLibraryDefaultsShown, AMissingAxisSettingShowsWhatTheCardLibraryUses)
{
    for (const Shown& row : AxisRows()) {
        SCOPED_TRACE(row.key);
        QByteArray file = "[SYSTEM]\nEnableMove=1\nAxisCount=1\n";
        for (const char* cap : {"MaxVel", "MaxAcc"}) {
            if (QByteArray("SYSTEM/") + cap != row.key)
                file += QByteArray(cap) + "=100000\n";
        }
        ASSERT_TRUE(Write("ini/Card1AxisPara.ini", file + "[AXIS1]\nName=X\n"));
        Class_CardPara::Instance()->ReadParaData(0);
        EXPECT_NEAR(row.read(), CardLibraryMissing(QString::fromLatin1(row.key)), 1e-9);
    }
}

}
