#pragma once

#include <QString>

class ProfIniFile;

// One logical axis of the motion configuration, one ini section each.
class Class_AxisPara
{
public:
    void ReadParaData(const QString& section, ProfIniFile& ini);
    void SaveParaData(const QString& section, ProfIniFile& ini) const;
    void CopyValue(const Class_AxisPara& other) { *this = other; }

    QString Name = QStringLiteral("X");
    QString ShowName = QStringLiteral(" X");
    // The card's physical axis (motor) this logical axis drives.
    int AxisNo = 1;
    int PtoPB_BType = 0;
    int PtoPB_ShowType = 0;
    int AxisMode = 0;      // 0 linear, 1 rotary
    int MotorMode = 0;     // 0 internal pulse count, 1 external encoder
    int PulsePreScrew = 1000;
    double Screw = 10.0;
    double Radio = 10.0;
    double Reduce = 1.0;
    int HomeMode = 0;
    double HomeHVel = 50.0;
    double HomeHAcc = 200.0;
    double HomeLVel = 5.0;
    double HomeLAcc = 200.0;
    int HomeCNT = 2;
    double HomeDis = 10.0;
    int LmtEnable = 1;
    int LmtSnsUP = 0;
    int ENSSns = 0;
    int BalarMon = 1;
    int BMSnsUp = 1;
    // The motion settings dialog keeps its jog-reverse switch here.
    int LeftMoveTo = -9999;
    int RightMoveTo = 9999;
    double PtoPMoveHVel = 50.0;
    double PtoPMoveHAcc = 1000.0;
    double PtoPMoveMVel = 10.0;
    double PtoPMoveMAcc = 50.0;
    double PtoPMoveLVel = 1.0;
    double PtoPMoveLAcc = 20.0;
    int IsSoftLimit = 0;
    double LimitLeft = -10.0;
    double LimitRigh = 10.0;
    double dbOffset = 0;

private:
    template <class Self, class Visitor>
    static void VisitKeys(Self& axis, Visitor& visitor);
};
