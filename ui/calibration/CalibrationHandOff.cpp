/*
 * Builds the text lists that the host commands take for the three calibration actions, and emits
 * them through one process-wide instance. Each list starts with the command or sub-command number.
 * The static builders read the card's standard record, the splice parameters or the grid store at
 * the moment they are called, so a list carries those values as they are when it is built. Each
 * Send method only passes its builder's list to the matching signal.
 */
#include "CalibrationHandOff.h"

#include "BoxSpliceParam.h"
#include "IMarkCardBase.h"
#include "ManualHighCarlibrationData.h"
#include "MarkCardInstance.h"

CalibrationHandOff* CalibrationHandOff::Instance()
{
    static CalibrationHandOff handOff;
    return &handOff;
}

QString CalibrationHandOff::Number(double value)
{
    // Uses the 'g' format with 6 significant digits: 12.3456789 becomes 12.3457 and 0.0000123
    // becomes 1.23e-05.
    return QString::number(value, 'g', 6);
}

static QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QStringList CalibrationHandOff::StandardBoxCalibList(int cmd, int laser, int layer, double speed, double jumpSpeed)
{
    QStringList list{QString::number(cmd)};
    // Only command 0 carries parameters; any other command goes out as its number alone.
    if (cmd != 0)
        return list;
    // The record in use on the card, in the field order the host expects, then laser, layer and
    // the two speeds: 25 texts in all with the command.
    const StandardCalibParam* p = MarkCardInstance::Instance()->GetStabtadrCalibParam();
    list << Number(p->MaxArea) << Number(p->OffsetX) << Number(p->OffsetY) << Number(p->Angle)
         << Flag(p->bMirror1X) << Flag(p->bInvMirror1) << Flag(p->bInvMirror2) << Number(p->LightOffsetX)
         << Number(p->LightOffsetY) << Number(p->LightScaleX) << Number(p->LightScaleY) << Number(p->Scale1)
         << Number(p->Scale2) << Number(p->Barrel1) << Number(p->Barrel2) << Number(p->Parall1)
         << Number(p->Parall2) << Number(p->Trape1) << Number(p->Trape2) << Number(p->BoxSize)
         << QString::number(laser) << QString::number(layer) << Number(speed) << Number(jumpSpeed);
    return list;
}

QStringList CalibrationHandOff::ManualBoxCalibList(int cmd, int light, int layer, double speed, double jumpSpeed,
                                                   double size)
{
    QStringList list{QString::number(cmd)};
    if (cmd != 0)
        return list;
    // Splice enable, offsets and angle come from the static splice parameters, then light, layer,
    // speeds and square size: 10 texts with the command.
    list << QString::number(BoxSpliceParam::m_EnableSplice) << Number(BoxSpliceParam::m_OffsetX)
         << Number(BoxSpliceParam::m_OffsetY) << Number(BoxSpliceParam::m_OffsetA) << QString::number(light)
         << QString::number(layer) << Number(speed) << Number(jumpSpeed) << Number(size);
    return list;
}

QStringList CalibrationHandOff::ManualHighBoxCalibList(int sub, int flag, int gridIndex, double value,
                                                       const QVector<QPointF>& points, int layer, double speed,
                                                       double jumpSpeed)
{
    QStringList list{QString::number(sub)};
    // Each point adds two texts, x then y.
    const auto appendPoints = [&list, &points] {
        for (const QPointF& p : points)
            list << Number(p.x()) << Number(p.y());
    };
    ManualHighCarlibrationData* store = ManualHighCarlibrationData::Instance();
    switch (sub) {
    case 0:
        list << QString::number(flag);
        break;
    case 1:
        // Sub-command 1 gives the grid index, then the count of numbers that follow, then the
        // points; 3 points give a count of 6.
        list << QString::number(gridIndex) << QString::number(2 * points.size());
        appendPoints();
        break;
    case 2:
        // Sub-command 2 gives the store's figure type, cross length and platform flag, then value,
        // grid index, layer and speeds.
        list << QString::number(store->m_Graph) << Number(store->m_CrossLength) << Flag(store->m_PlatformEnable)
             << Number(value) << QString::number(gridIndex) << QString::number(layer) << Number(speed)
             << Number(jumpSpeed);
        break;
    case 3:
        // The count is built from TableRecords rather than from the table's own size; the points
        // come first, then dx and dy of each table record.
        list << QString::number(gridIndex)
             << QString::number(2 * (points.size() + ManualHighCarlibrationData::TableRecords));
        appendPoints();
        for (const CaliOffset& r : store->m_Table)
            list << Number(r.dx) << Number(r.dy);
        break;
    // Any other sub-command yields its number alone; sub-command 0 adds only the flag.
    default:
        break;
    }
    return list;
}

void CalibrationHandOff::SendStandardBoxCalibMsg(int cmd, int laser, int layer, double speed, double jumpSpeed)
{
    emit StandardBoxCalibMsg(StandardBoxCalibList(cmd, laser, layer, speed, jumpSpeed));
}

void CalibrationHandOff::SendManualBoxCalibMsg(int cmd, int light, int layer, double speed, double jumpSpeed,
                                               double size)
{
    emit ManualBoxCalibMsg(ManualBoxCalibList(cmd, light, layer, speed, jumpSpeed, size));
}

void CalibrationHandOff::SendManualHighBoxCalibMsg(int sub, int flag, int gridIndex, double value,
                                                   const QVector<QPointF>& points, int layer, double speed,
                                                   double jumpSpeed)
{
    emit ManualHighBoxCalibMsg(
        ManualHighBoxCalibList(sub, flag, gridIndex, value, points, layer, speed, jumpSpeed));
}
