#pragma once

#include <atomic>

class IMoveCardBase;

// The one way to the motion axes. It holds the motion card, remembers whether
// it opened and translates logical axes (0 to 15, as the user interface counts
// them) into the card's physical axes (AxisNo of the logical axis's record in
// the shared Class_CardPara). Every axis operation does nothing and returns 0
// while the card is not open, and for a logical axis outside 0 to 15.
class MoveCardManager
{
public:
    // Never null: created when the library loads.
    static MoveCardManager* Instance() { return m_pInstance; }

    void SetMoveCardInstance(IMoveCardBase* card) { m_pCard = card; }
    IMoveCardBase* GetMoveCardInstance() const { return m_pCard; }
    bool OpenCard();
    // Opens the card when motion is enabled in the configuration.
    static void InitMoveCard();
    static void CloseMoveCard();
    static bool IsEnableMoveCard();
    bool IsCardOpened() const { return m_bOpened.load(); }

    int AxisMove2(int axis, double pos, double speed, double acc);
    int AxisMove2Jog(int axis, double speed, double acc);
    // Blocks until the axis stands.
    void WaiAxisStop(int axis);
    void SearchHome(int axis, bool wait);
    void WaitSearchHome(int axis);
    // Stops homing on every configured axis.
    void StopSearchHome();
    void StopAll();
    int AxisStop(int axis);
    // The use flags name the card's X, Y, Z and A axes; they are not translated.
    void XYZAMoveTo_Start(int useX, double x, int useY, double y, int useZ, double z, int useA,
                          double a, double speed, double acc);
    void XYZAMoveTo_End();
    // Both outputs are 0 unless the card answers. Returns the card's code:
    // non-zero when the card was asked and did not answer, so a caller can
    // tell a lost reading from an axis at 0 (a closed card gives 0).
    int AxisGetInfo(int axis, double& pos, int& status);
    int AxisGetAltPos(int axis, double& pos);
    int AxisChangeToT(int axis);
    int SetCurPos(int axis, double pos);

    static MoveCardManager* m_pInstance;
    static bool m_bUsedMoveCard;

private:
    MoveCardManager() = default;
    // The open card, or null when there is none or it is not open.
    IMoveCardBase* OpenedCard() const;
    // The physical axis of a logical one; false outside 0 to 15.
    static bool PhysicalAxis(int logicalAxis, int& physicalAxis);
    // Runs the operation on the open card with the physical axis; 0 otherwise.
    template <class Operation>
    int OnAxis(int axis, Operation operation);

    IMoveCardBase* m_pCard = nullptr;
    std::atomic<bool> m_bOpened{false};
};
