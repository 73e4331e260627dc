/*
 * Carries out axis requests on the motion card. Each per-axis call goes through OnAxis, which uses
 * the card only while the open flag is true and maps the logical axis to AxisNo from
 * Class_CardPara. A call on a closed card or an unknown axis therefore returns 0 without touching
 * the card. OpenCard sets that flag from the card's own answer, and the calls that are not per
 * axis still need it set.
 */
#include "MoveCardManager.h"

#include "Class_CardPara.h"
#include "IMoveCardBase.h"

MoveCardManager* MoveCardManager::m_pInstance = new MoveCardManager();
bool MoveCardManager::m_bUsedMoveCard = false;

bool MoveCardManager::OpenCard()
{
    // Without a card object the last known state is reported and nothing changes.
    if (!m_pCard)
        return m_bOpened.load();
    const bool opened = m_pCard->OpenCard();
    m_bOpened.store(opened);
    return opened;
}

void MoveCardManager::InitMoveCard()
{
    if (!IsEnableMoveCard())
        return;
    Instance()->OpenCard();
    // Set once motion is enabled, even when the card failed to open.
    m_bUsedMoveCard = true;
}

void MoveCardManager::CloseMoveCard()
{
    m_bUsedMoveCard = false;
}

bool MoveCardManager::IsEnableMoveCard()
{
    return Class_CardPara::Instance()->m_EnableMove;
}

IMoveCardBase* MoveCardManager::OpenedCard() const
{
    return m_bOpened.load() ? m_pCard : nullptr;
}

bool MoveCardManager::PhysicalAxis(int logicalAxis, int& physicalAxis)
{
    const Class_AxisPara* axis = Class_CardPara::Instance()->AxisPara(logicalAxis);
    if (!axis)
        return false;
    physicalAxis = axis->AxisNo;
    return true;
}

template <class Operation>
int MoveCardManager::OnAxis(int axis, Operation operation)
{
    IMoveCardBase* card = OpenedCard();
    int physical = 0;
    if (!card || !PhysicalAxis(axis, physical))
        return 0;
    return operation(*card, physical);
}

int MoveCardManager::AxisMove2(int axis, double pos, double speed, double acc)
{
    return OnAxis(axis, [&](IMoveCardBase& card, int physical) {
        return card.AxisMoveTo(physical, pos, speed, acc);
    });
}

int MoveCardManager::AxisMove2Jog(int axis, double speed, double acc)
{
    return OnAxis(axis, [&](IMoveCardBase& card, int physical) {
        return card.AxisJOG(physical, speed, acc);
    });
}

void MoveCardManager::WaiAxisStop(int axis)
{
    // The lambda returns 0 only so that it fits OnAxis's int result; the card's own answer is not
    // kept.
    OnAxis(axis, [](IMoveCardBase& card, int physical) {
        card.WaitAxisStop(physical);
        return 0;
    });
}

void MoveCardManager::SearchHome(int axis, bool wait)
{
    OnAxis(axis, [wait](IMoveCardBase& card, int physical) {
        card.AxisToHome(physical);
        // With wait set the call blocks until this axis has homed, so a caller looping over axes
        // homes them one at a time.
        if (wait)
            card.WaitToHome(physical);
        return 0;
    });
}

void MoveCardManager::WaitSearchHome(int axis)
{
    OnAxis(axis, [](IMoveCardBase& card, int physical) { return card.WaitToHome(physical); });
}

void MoveCardManager::StopSearchHome()
{
    IMoveCardBase* card = OpenedCard();
    if (!card)
        return;
    const Class_CardPara* config = Class_CardPara::Instance();
    // Uses the first UsedAxisCount records with their physical AxisNo directly; logical numbering
    // plays no part here.
    for (int i = 0; i < config->UsedAxisCount(); ++i)
        card->StopToHome(config->m_AxisPara[i].AxisNo);
}

void MoveCardManager::StopAll()
{
    if (IMoveCardBase* card = OpenedCard())
        card->StopAll();
}

int MoveCardManager::AxisStop(int axis)
{
    return OnAxis(axis, [](IMoveCardBase& card, int physical) { return card.AxisStop(physical); });
}

void MoveCardManager::XYZAMoveTo_Start(int useX, double x, int useY, double y, int useZ, double z,
                                       int useA, double a, double speed, double acc)
{
    if (IMoveCardBase* card = OpenedCard())
        card->XYZAMoveTo_Start(useX, x, useY, y, useZ, z, useA, a, speed, acc);
}

void MoveCardManager::XYZAMoveTo_End()
{
    if (IMoveCardBase* card = OpenedCard())
        card->XYZAMoveTo_End();
}

int MoveCardManager::AxisGetInfo(int axis, double& pos, int& status)
{
    pos = 0;
    status = 0;
    return OnAxis(axis, [&](IMoveCardBase& card, int physical) {
        // With m_IsShowEncPos set to 1 the status comes from AxisGetInfo but the position from
        // AxisGetAltPos; any other value uses AxisGetInfo for both.
        if (Class_CardPara::Instance()->m_IsShowEncPos != 1)
            return card.AxisGetInfo(physical, pos, status);
        double commanded = 0;
        const int result = card.AxisGetInfo(physical, commanded, status);
        // A failing first call is returned as is and the second read is skipped; pos keeps its 0,
        // since that call wrote only into commanded, e.g. a result of 3 returns 3 with pos 0.
        if (result != 0)
            return result;
        return card.AxisGetAltPos(physical, pos);
    });
}

int MoveCardManager::AxisGetAltPos(int axis, double& pos)
{
    pos = 0;
    return OnAxis(axis, [&](IMoveCardBase& card, int physical) { return card.AxisGetAltPos(physical, pos); });
}

int MoveCardManager::AxisChangeToT(int axis)
{
    return OnAxis(axis, [](IMoveCardBase& card, int physical) { return card.AxisChangeToT(physical); });
}

int MoveCardManager::SetCurPos(int axis, double pos)
{
    return OnAxis(axis, [pos](IMoveCardBase& card, int physical) { return card.SetCurPos(physical, pos); });
}
