#pragma once

#include "IMarkToolBase.h"

// The fly step of documents marked on a moving line whose travel an encoder
// reports to the card. It only appends to the open card list: an encoder
// reset, a wait for an encoder position, fly compensation on or off (in
// follow mode the encoder switches the laser, or the galvo jumps), or a
// jump back to the wait step that makes the run repeat its pass once per
// product, limiting how many passes the host may run ahead of the card.
//
// With the encoder range on, positions are absolute within the range;
// otherwise waits count a distance from an encoder reset.
class Conveyra : public IMarkToolBase
{
public:
    enum FlyType : int { NormalFly = 0, FollowMode = 1 };
    enum Operation : int {
        ResetEncoder = 0,
        JumpToEncode = 1,
        OpenFlyInBuf = 2,
        CloseFlyInBuf = 3,
        WaitEncode = 4,
    };
    // What follow mode passes as the laser-on length with no layers at hand.
    static constexpr int DefaultPointTimeUs = 10000;

    Conveyra();
    Conveyra(double x, double y);
    Conveyra(const Conveyra& other);

    bool HasMarkData() override { return false; }
    IMarkToolBase* CloneSub() override { return new Conveyra(*this); }
    bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc) override;
    void DrawSub(QPainter&, QRulerView*) override {}
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override;
    QString GetToolClassName() const override { return QStringLiteral("Conveyra"); }
    QString GetToolModuleName() const override { return QStringLiteral("Conveyra"); }
    void ReadSub(QTextStream& stream) override;
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;
    QRectF BoundRectSub() override;
    void TransformSub(const QMatrix& matrix) override;
    void ResetEdges() override {}

    MarkToolResult FlyMarkNormalAbsEnc(LayerParamEx* layers, const QVector<MarkTool*>& tools);
    MarkToolResult FlyMarkNormalRelEnc(const QVector<MarkTool*>& tools);

    // An absolute wait raises a position below 1 to 1 and keeps it, from
    // the marking thread while the dialog may read it: through the tool lock.
    int EncPos() const;
    void SetEncPos(int position);

    QPointF Anchor() const { return QPointF(m_X, m_Y); }

    int m_FlyType = NormalFly;
    int m_FlyOperation = ResetEncoder;
    int m_EncDir = 0;  // 0 forward, 1 opposite
    int m_LayerNo = 0;
    int m_BufCnt = 0;  // passes ahead of the card; 0 no limit
    double m_JumpX = 0;
    double m_JumpY = 0;
    int m_LaserOnPos = 10;
    int m_LaserOffPos = 370;

private:
    // The first other fly step, from the list's start, that waits for the
    // encoder and whose type the variant accepts; -1 when there is none.
    int FindWaitStep(const QVector<MarkTool*>& tools, bool absolute) const;
    MarkToolResult JumpToWaitStep(const QVector<MarkTool*>& tools, bool absolute) const;
    bool IsFollowMode() const { return m_FlyType == FollowMode; }

    double m_X = 0;
    double m_Y = 0;
    int m_EncPos = 100;
};
