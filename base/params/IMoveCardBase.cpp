/*
 * Implements the shared part of a motion card. OpenCard opens the card, then restores the position
 * counter of each configured axis from "ini/MovePos.ini". Single-axis and XYZA moves are refused
 * while m_bEnableMove is off. All other calls go straight to the card class's "Sub" operations.
 */
#include "IMoveCardBase.h"

#include "Class_CardPara.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"

bool IMoveCardBase::OpenCard()
{
    if (!OpenCardSub())
        return false;
    // Keys "Axis0", "Axis1" and so on follow logical axes. Each value goes to the physical axis
    // given by that record's AxisNo, and a missing key gives 0.
    ProfIniFile positions(ProgramDir::filePath(QStringLiteral("/ini/MovePos.ini")));
    const Class_CardPara* config = Class_CardPara::Instance();
    // UsedAxisCount is at most 16, so m_AxisPara[i] stays in range.
    for (int i = 0; i < config->UsedAxisCount(); ++i) {
        const double pos = positions.ReadDouble(QStringLiteral("AxisPos"), QStringLiteral("Axis%1").arg(i), 0);
        SetCurPos(config->m_AxisPara[i].AxisNo, pos);
    }
    return true;
}

int IMoveCardBase::AxisMoveTo(int axis, double pos, double speed, double acc)
{
    if (!m_bEnableMove)
        return -1;
    return AxisMoveToSub(axis, pos, speed, acc);
}

int IMoveCardBase::AxisMoveTo(QVector<AxisMoveData>& moves)
{
    // Results are ignored: a refused or failed move does not stop the moves after it.
    for (const AxisMoveData& move : moves)
        AxisMoveTo(move.axis, move.pos, move.speed, move.acc);
    return 0;
}

void IMoveCardBase::XYZAMoveTo_Start(int useX, double x, int useY, double y, int useZ, double z,
                                     int useA, double a, double speed, double acc)
{
    if (!m_bEnableMove)
        return;
    XYZAMoveTo_StartSub(useX, x, useY, y, useZ, z, useA, a, speed, acc);
}

// The default does nothing and returns 0, so OpenCard's restore has no effect on a card class that
// does not override it.
int IMoveCardBase::SetCurPos(int, double)
{
    return 0;
}
