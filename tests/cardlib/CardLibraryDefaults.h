#pragma once

// The keys that the card library and the program both read, with the value
// the card library uses while the key is missing. The program shows and uses
// that value then, so that its dialogs tell what the machine does: the card
// library's tests check the values against the library, the program's tests
// check what its dialogs show.

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

struct CardLibraryDefault {
    const char* file; // under ini/
    const char* group;
    const char* key;
    double missing;
};

inline const std::vector<CardLibraryDefault>& CardLibraryDefaults()
{
    static const char* const cfg = "REDuroRiza.cfg";
    static const char* const axes = "Card1AxisPara.ini";
    static const std::vector<CardLibraryDefault> rows = {
        {cfg, "LASER", "LASER_TYPE", 2},
        {cfg, "LASER", "LASER_IPG100W_TYPE", 0},
        {cfg, "LASER", "VKN_TYPE", 0},
        {cfg, "LASER", "bLockLaserAllow", 0},
        {cfg, "LASER", "nLockLaserSwitchIO", 7},
        {cfg, "LASER", "bYLS", 0},
        {cfg, "LASER", "TopSoftWareControlYlrEnable", 0},
        {cfg, "LASER", "YLRReadyAfterEnableMS", 200},
        {cfg, "LASER", "nPrrBeforeMoPaUS", 8000},
        {cfg, "LASER", "ChangeWaveNoDelay_ms", 90},
        // In the group of the laser type (below); the shipped type is a fibre laser.
        {cfg, "FIBER", "LASER_OFF_ON_INTEVAL", 3000},
        {cfg, "Main", "MarkEndResetDaToZero", 0},
        {cfg, "FIBER", "MarkEndResetDaToZero", 0},
        {cfg, "Main", "HowLongTimeFirstBuf", 1000000},
        {cfg, "Main", "bRecordInThread", 0},
        {cfg, "SCAN", "bCloseFeedback", 0},
        {cfg, "HARDWARE", "dbValideBufferSpacePercent", 0.999},
        {cfg, "HARDWARE", "dbValideBufPercentTransThread", 0.999},
        {cfg, "HARDWARE", "dbCanSleepValidSpacePercent", 0.8},
        {cfg, "HARDWARE", "OverTimeAlarm", 10000},
        {cfg, "OTHER", "bOut3IsSwClosed", 0},
        {cfg, "FLY", "nFlyType", 0},
        {cfg, "FLY", "FlyXTrans", 0.65535},
        {cfg, "FLY", "FlyYTrans", 0.65535},
        {cfg, "FLY", "bEncEx", 1},
        {cfg, "FLY", "bEnEncInner", 0},
        {cfg, "FLY", "nEncInnerPeriodUS", 10},
        {cfg, "FLY", "nEncInnerDirectNeg", 0},
        {cfg, "FLY", "nEncOutnerDirectNeg", 0},
        {cfg, "FLY", "bEncRange", 0},
        {cfg, "FLY", "nEncRange", 1000000},
        {cfg, "FLY", "nEncPPM", 5000},
        {cfg, "FLY", "FlyAngelTrans", 1.0},
        {cfg, "FLY", "dbFlyRotateCentX", 10.0},
        {cfg, "FLY", "dbFlyRotateCentY", 10.0},
        {axes, "SYSTEM", "MaxVel", 300},
        {axes, "SYSTEM", "MaxAcc", 500},
        {axes, "AXIS1", "AxisMode", 0},
        {axes, "AXIS1", "PulsePreScrew", 1000},
        {axes, "AXIS1", "Screw", 10},
        {axes, "AXIS1", "Radio", 10},
        {axes, "AXIS1", "Reduce", 1},
        {axes, "AXIS1", "HomeMode", 0},
        {axes, "AXIS1", "HomeHVel", 50},
        {axes, "AXIS1", "HomeHAcc", 200},
        {axes, "AXIS1", "HomeLVel", 5},
        {axes, "AXIS1", "HomeLAcc", 200},
        {axes, "AXIS1", "HomeDis", 10},
        {axes, "AXIS1", "PtoPMoveHAcc", 1000},
        {axes, "AXIS1", "LmtEnable", 1},
        {axes, "AXIS1", "LmtSnsUP", 0},
        {axes, "AXIS1", "ENSSns", 0},
    };
    return rows;
}

// "group/key" of a row, as the tests name it.
inline QString CardLibraryKeyName(const CardLibraryDefault& row)
{
    return QString::fromLatin1(row.group) + QLatin1Char('/') + QString::fromLatin1(row.key);
}

// The value the card library uses without the key; a key not in the table
// fails the test.
inline double CardLibraryMissing(const QString& name)
{
    for (const CardLibraryDefault& row : CardLibraryDefaults()) {
        if (CardLibraryKeyName(row) == name)
            return row.missing;
    }
    ADD_FAILURE() << name.toStdString() << " is no key the card library reads";
    return -1;
}

// The group the card library takes LASER_OFF_ON_INTEVAL from, by [LASER]
// LASER_TYPE; a type it does not know reads [LASER].
struct CardLibraryLaserGroup {
    int laserType;
    const char* group;
};

inline const std::vector<CardLibraryLaserGroup>& CardLibraryOffOnIntervalGroups()
{
    static const std::vector<CardLibraryLaserGroup> rows = {
        {0, "YAG"}, {1, "YLR"}, {2, "FIBER"}, {3, "SPI"}, {4, "EP"},
        {5, "LASER"}, {6, "FIBER"}, {7, "YLR"}, {9, "LASER"},
    };
    return rows;
}

// Every group an interval can be read from.
inline QStringList CardLibraryOffOnIntervalGroupNames()
{
    return {"YAG", "YLR", "FIBER", "SPI", "EP", "LASER"};
}
