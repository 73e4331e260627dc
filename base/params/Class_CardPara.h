#pragma once

#include "Class_AxisPara.h"
#include "SearchHome.h"

#include <QString>

// The motion configuration of "ini/Card1AxisPara.ini": card values in
// [SYSTEM], one section per logical axis (AXIS1 to AXIS16) and the homing
// sequence. One shared instance, created on first use; the motion settings
// dialog edits a copy, saves it and assigns it back once it is written.
class Class_CardPara
{
public:
    static const int AxisParaCount = 16;
    static const int LaserIOCount = 32;
    static const int NowPosCount = 16;

    // The shared configuration, read on first use.
    static Class_CardPara* Instance();

    Class_CardPara();
    Class_CardPara(const Class_CardPara& other) = default;
    Class_CardPara& operator=(const Class_CardPara& other) = default;

    void ReadParaData(int card);
    // Writes the file, has the card library push the motor parameters from
    // it, and syncs; false when the file could not be written (the card
    // library is then not asked).
    bool SaveParaData();
    // The position list into "ini/MoveCardPara/CardAxisPara.ini".
    bool SaveParaData_NowPos();

    // The axis count as stored is kept, but no more than the 16 axis records
    // are ever used.
    int UsedAxisCount() const;
    // The axis record of a logical axis; null outside 0 to 15.
    const Class_AxisPara* AxisPara(int logicalAxis) const;

    bool m_EnableMove = false;
    int m_CardType = 0;
    int m_nCardNum = 0;
    int m_AxisCount = 4;
    QString m_IPStr = QStringLiteral("192.168.1.110");
    double m_MaxVel = 300;
    double m_MaxAcc = 500;
    int m_IsMoveInAmr = 0;
    // 1: positions shown and reported are encoder positions.
    int m_IsShowEncPos = 0;
    int m_HaveExIO = 0;
    int m_ExIODevID = 2;
    int m_Is_DBDrive = 0;
    int m_DBDrive_MainNum = 1;
    int m_DBDrive_FollowNum = 2;
    int m_DBDrive_FollowDisPix = 100;
    Class_AxisPara m_AxisPara[AxisParaCount];
    // Laser and IO assignments (m_LaserReq00 ... m_powerbit0601), stored and copied only.
    int m_LaserIO[LaserIOCount];
    double m_DefaultSpd = 20;
    double m_DefaultACC = 200;
    int m_AXISDELAY = 0;
    // Read only; SaveParaData leaves these keys as the file has them.
    double m_ListNowPos[NowPosCount] = {};
    SearchHome m_SearchHome;

    static Class_CardPara* m_pInstance;

private:
    template <class Self, class Visitor>
    static void VisitSystemKeys(Self& config, Visitor& visitor);
};
