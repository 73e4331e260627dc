#include "Class_AxisPara.h"

#include "IniKeyReader.h"
#include "IniKeyWriter.h"

// ShowName comes between Name and AxisNo in the file but takes the name just
// read as its default, so it is handled by the callers of this list. The card
// library reads the mode, the pulses, lead, radius and reduction, the homing
// values, the high acceleration (its stop acceleration) and the limit and
// encoder senses of the first axes from the same file: a missing key reads as
// the value the library then uses.
template <class Self, class Visitor>
void Class_AxisPara::VisitKeys(Self& a, Visitor& v)
{
    v.Int("AxisNo", a.AxisNo, 1);
    v.Int("PtoPB_BType", a.PtoPB_BType, 0);
    v.Int("PtoPB_ShowType", a.PtoPB_ShowType, 0);
    v.Int("AxisMode", a.AxisMode, 0);
    v.Int("MotorMode", a.MotorMode, 0);
    v.Int("PulsePreScrew", a.PulsePreScrew, 1000);
    v.Double("Screw", a.Screw, 10.0);
    v.Double("Radio", a.Radio, 10.0);
    v.Double("Reduce", a.Reduce, 1.0);
    v.Int("HomeMode", a.HomeMode, 0);
    v.Double("HomeHVel", a.HomeHVel, 50.0);
    v.Double("HomeHAcc", a.HomeHAcc, 200.0);
    v.Double("HomeLVel", a.HomeLVel, 5.0);
    v.Double("HomeLAcc", a.HomeLAcc, 200.0);
    v.Int("HomeCNT", a.HomeCNT, 2);
    v.Double("HomeDis", a.HomeDis, 10.0);
    v.Int("LmtEnable", a.LmtEnable, 1);
    v.Int("LmtSnsUP", a.LmtSnsUP, 0);
    v.Int("ENSSns", a.ENSSns, 0);
    v.Int("BalarMon", a.BalarMon, 1);
    v.Int("BMSnsUp", a.BMSnsUp, 1);
    v.Int("LeftMoveTo", a.LeftMoveTo, -9999);
    v.Int("RightMoveTo", a.RightMoveTo, 9999);
    v.Double("PtoPMoveHVel", a.PtoPMoveHVel, 50.0);
    v.Double("PtoPMoveHAcc", a.PtoPMoveHAcc, 1000.0);
    v.Double("PtoPMoveMVel", a.PtoPMoveMVel, 10.0);
    v.Double("PtoPMoveMAcc", a.PtoPMoveMAcc, 50.0);
    v.Double("PtoPMoveLVel", a.PtoPMoveLVel, 1.0);
    v.Double("PtoPMoveLAcc", a.PtoPMoveLAcc, 20.0);
    v.Int("IsSoftLimit", a.IsSoftLimit, 0);
    v.Double("LimitLeft", a.LimitLeft, -10.0);
    v.Double("LimitRigh", a.LimitRigh, 10.0);
    v.Double("dbOffset", a.dbOffset, 0);
}

void Class_AxisPara::ReadParaData(const QString& section, ProfIniFile& ini)
{
    IniKeyReader reader(ini, section);
    reader.Text("Name", Name, QStringLiteral("X"));
    reader.Text("ShowName", ShowName, Name);
    // Display names are padded to line up in the axis lists.
    if (ShowName.isEmpty())
        ShowName = QStringLiteral("  ");
    else if (ShowName.size() == 1)
        ShowName.prepend(QLatin1Char(' '));
    VisitKeys(*this, reader);
}

void Class_AxisPara::SaveParaData(const QString& section, ProfIniFile& ini) const
{
    IniKeyWriter writer(ini, section);
    writer.Text("Name", Name, QString());
    writer.Text("ShowName", ShowName, QString());
    VisitKeys(*this, writer);
}
