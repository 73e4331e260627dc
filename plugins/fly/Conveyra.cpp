/*
 * Implements the fly-marking step: it is edited through FlyMarkSetting, saved and read back as a
 * fixed sequence of lines, and at mark time appends encoder and fly commands through the TQ_
 * functions. Mark picks the absolute or relative variant from the encoder-range setting, and each
 * variant switches on m_FlyOperation. The jump operation searches the run's tool list for a
 * matching wait step and returns a result that sends the run back to that index or ends it.
 * m_EncPos alone is read and written under the tool lock.
 */
#include "Conveyra.h"

#include "FlyMarkSetting.h"
#include "LayerParamEx.h"
#include "MarkTool.h"
#include "ModalSeam.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"

#include <QImage>
#include <QTextStream>

namespace {
const char* const kImage = ":/Res/31FlyMarkSet.bmp";
}

Conveyra::Conveyra()
    : Conveyra(0, 0)
{
}

Conveyra::Conveyra(double x, double y)
    : m_X(x),
      m_Y(y)
{
    SetMarkToolName(QStringLiteral("FlyMark"));
    SetMarkToolImg(QImage(QString::fromLatin1(kImage)));
}

// m_EncPos is copied through EncPos so the source's lock is held while it is read.
Conveyra::Conveyra(const Conveyra& other)
    : IMarkToolBase(other),
      m_FlyType(other.m_FlyType),
      m_FlyOperation(other.m_FlyOperation),
      m_EncDir(other.m_EncDir),
      m_LayerNo(other.m_LayerNo),
      m_BufCnt(other.m_BufCnt),
      m_JumpX(other.m_JumpX),
      m_JumpY(other.m_JumpY),
      m_LaserOnPos(other.m_LaserOnPos),
      m_LaserOffPos(other.m_LaserOffPos),
      m_X(other.m_X),
      m_Y(other.m_Y),
      m_EncPos(other.EncPos())
{
}

int Conveyra::EncPos() const
{
    ToolLock lock(m_mutex);
    return m_EncPos;
}

void Conveyra::SetEncPos(int position)
{
    ToolLock lock(m_mutex);
    m_EncPos = position;
}

bool Conveyra::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    // The dialog writes to this step only on OK, so a cancel leaves it unchanged and returns
    // false.
    FlyMarkSetting dialog(this, nullptr);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // The anchor moves to the clicked point only when placing, and only after acceptance.
    if (place) {
        m_X = point.x();
        m_Y = point.y();
    }
    return true;
}

void Conveyra::SaveSub(QTextStream& stream)
{
    // Twelve lines in a fixed order that ReadSub reads back one for one; adding or moving a field
    // has to change both.
    stream << m_X << '\n'
           << m_Y << '\n'
           << m_FlyType << '\n'
           << m_FlyOperation << '\n'
           << m_EncDir << '\n'
           << EncPos() << '\n'
           << m_LayerNo << '\n'
           << m_BufCnt << '\n'
           << m_JumpX << '\n'
           << m_JumpY << '\n'
           << m_LaserOnPos << '\n'
           << m_LaserOffPos << '\n';
}

void Conveyra::ReadSub(QTextStream& stream)
{
    m_X = ReadDouble(stream);
    m_Y = ReadDouble(stream);
    m_FlyType = ReadInt(stream);
    m_FlyOperation = ReadInt(stream);
    m_EncDir = ReadInt(stream);
    SetEncPos(ReadInt(stream));
    m_LayerNo = ReadInt(stream);
    m_BufCnt = ReadInt(stream);
    m_JumpX = ReadDouble(stream);
    m_JumpY = ReadDouble(stream);
    m_LaserOnPos = ReadInt(stream);
    m_LaserOffPos = ReadInt(stream);
}

QRectF Conveyra::BoundRectSub()
{
    // The step has no extent: a zero-size rectangle at its anchor.
    return QRectF(m_X, m_Y, 0, 0);
}

void Conveyra::TransformSub(const QMatrix& matrix)
{
    // Only the anchor is mapped; the step has no geometry to rotate or scale.
    const QPointF moved = TransPoint(Anchor(), matrix);
    m_X = moved.x();
    m_Y = moved.y();
}

MarkToolResult Conveyra::Mark(IMarkCardBase*, LayerParamEx* layers, const QVector<MarkTool*>& tools, int)
{
    // Without a settings instance the relative variant is used; the card argument is not used
    // here.
    const SystemParam* settings = SystemParam::Instance();
    if (settings && settings->FlyMarkIsEncRangeEn())
        return FlyMarkNormalAbsEnc(layers, tools);
    return FlyMarkNormalRelEnc(tools);
}

// The card commands' results are not looked at: without a card or an open
// task they append nothing, and the run goes on.
MarkToolResult Conveyra::FlyMarkNormalAbsEnc(LayerParamEx* layers, const QVector<MarkTool*>& tools)
{
    switch (m_FlyOperation) {
    case JumpToEncode:
        return JumpToWaitStep(tools, true);
    case OpenFlyInBuf:
        if (IsFollowMode()) {
            // The laser-on length comes from the running document's own
            // layers (the card library does not use it in this mode).
            const int pointTimeUs = layers ? layers->GetLayerData()[0].SetPointTime : DefaultPointTimeUs;
            TQ_MarkLaserByEnc(0, 1, pointTimeUs, m_LaserOnPos, m_LaserOffPos);
        } else {
            // Outside follow mode fly compensation is switched on; CloseFlyInBuf switches it off
            // whatever the type.
            TQ_MarkFlySwitch(1);
        }
        return MarkToolResult();
    case CloseFlyInBuf:
        TQ_MarkFlySwitch(0);
        return MarkToolResult();
    case WaitEncode: {
        int position = 0;
        {
            ToolLock lock(m_mutex);
            // The raised value is stored back, so later reads and saves see 1.
            if (m_EncPos < 1)
                m_EncPos = 1;
            position = m_EncPos;
        }
        // Bit 31 carries the direction: set when the count runs the other way.
        const unsigned int value = static_cast<unsigned int>(position) + ((static_cast<unsigned int>(m_EncDir) & 1u) << 31);
        TQ_MarkEncWait(static_cast<int>(value));
        return MarkToolResult();
    }
    default: {
        // ResetEncoder and any unlisted operation value land here; follow mode also queues a galvo
        // jump to (m_JumpX, m_JumpY).
        TQ_MarkEncReset();
        if (IsFollowMode()) {
            const DOT3 galvo{m_JumpX, m_JumpY, 0};
            TQ_MarkBufScanPos(&galvo, 0);
        }
        return MarkToolResult();
    }
    }
}

// The type changes nothing here but which wait steps a jump finds. A wait
// takes no direction and keeps a distance below 1 as it is.
MarkToolResult Conveyra::FlyMarkNormalRelEnc(const QVector<MarkTool*>& tools)
{
    switch (m_FlyOperation) {
    case JumpToEncode:
        return JumpToWaitStep(tools, false);
    case WaitEncode:
        TQ_MarkFlyOnEnc(EncPos(), 1, 1, 1);
        return MarkToolResult();
    // Open and close fall here too, so in this variant they reset the encoder.
    default:
        TQ_MarkEncReset();
        return MarkToolResult();
    }
}

int Conveyra::FindWaitStep(const QVector<MarkTool*>& tools, bool absolute) const
{
    for (int i = 0; i < tools.size(); ++i) {
        // Null entries, entries without a tool and this step itself are passed over.
        IMarkToolBase* tool = tools[i] ? tools[i]->GetTool() : nullptr;
        if (!tool || tool == this)
            continue;
        const auto* fly = dynamic_cast<const Conveyra*>(tool);
        if (!fly || fly->m_FlyOperation != WaitEncode)
            continue;
        // The absolute variant takes NormalFly waits; the relative one takes every other type.
        if (absolute ? fly->m_FlyType == NormalFly : fly->m_FlyType != NormalFly)
            return i;
    }
    return -1;
}

// Counting the pass and waiting while the card is more than m_BufCnt passes
// behind keeps an endless loop of passes from filling the card.
MarkToolResult Conveyra::JumpToWaitStep(const QVector<MarkTool*>& tools, bool absolute) const
{
    const int target = FindWaitStep(tools, absolute);
    // Queued before the target is known, so it goes out even when the run then ends.
    if (m_BufCnt > 0)
        TQ_MarkSetCountAndWait(static_cast<unsigned int>(m_BufCnt));
    MarkToolResult result;
    // A found step sends the run on at its index in tools.
    if (target >= 0) {
        result.m_nStatus = 1;
        result.m_nAction = MarkToolResult::ContinueAtIndex;
        result.m_nTarget = target;
    } else {
        result.m_nAction = MarkToolResult::EndRun;
    }
    return result;
}
