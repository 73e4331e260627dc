/*
 * Shared base for the machine steps. It holds an anchor point guarded by the tool mutex and draws
 * the icon at a fixed window size. It writes the anchor lines every step record begins with and
 * runs a modal dialog. It also reopens the card list and queues long delays. Subclasses save and
 * read the anchor before their own fields, and call RunDialog from their placing SetSub.
 */
#include "StepTool.h"

#include "IMarkCardBase.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "SystemParam.h"

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QTextStream>

const char* const StepTool::ModuleName = "Steppel";

StepTool::StepTool(const QString& name, const char* imagePath, int writeVersion)
    : m_imagePath(imagePath)
{
    m_nWriteVersion = writeVersion;
    SetMarkToolName(name);
    SetMarkToolImg(QImage(QString::fromLatin1(imagePath)));
}

StepTool::StepTool(const StepTool& other)
    : IMarkToolBase(other),
      m_imagePath(other.m_imagePath),
      m_X(other.m_X),
      m_Y(other.m_Y)
{
    m_nWriteVersion = other.m_nWriteVersion;
    SetMarkToolImg(QImage(QString::fromLatin1(m_imagePath)));
}

QPointF StepTool::Anchor() const
{
    ToolLock lock(m_mutex);
    return QPointF(m_X, m_Y);
}

void StepTool::SetAnchor(const QPointF& anchor)
{
    ToolLock lock(m_mutex);
    m_X = anchor.x();
    m_Y = anchor.y();
    ForgetBounds();
}

void StepTool::DrawSub(QPainter& painter, QRulerView* view)
{
    DrawIcon(painter, view);
}

void StepTool::DrawIcon(QPainter& painter, QRulerView* view) const
{
    if (!view)
        return;
    painter.save();
    // Resetting the transform draws the icon in window pixels, so its size stays the same at any
    // zoom; save and restore give the caller back its transform.
    painter.resetTransform();
    const QPointF at = view->MirrorPos2WindPos(Anchor());
    const QImage icon(QString::fromLatin1(m_imagePath));
    painter.drawImage(QRect(static_cast<int>(at.x() - 10), static_cast<int>(at.y() - 10), 20, 20), icon);
    painter.drawRect(QRectF(at.x() - 2, at.y() - 2, 4, 4));
    painter.restore();
}

QRectF StepTool::BoundRectSub()
{
    return QRectF(m_X, m_Y, 0, 0);
}

void StepTool::TransformSub(const QMatrix& matrix)
{
    // Goes through Anchor and SetAnchor, so both the read and the write take the lock.
    SetAnchor(TransPoint(Anchor(), matrix));
}

void StepTool::SaveAnchor(QTextStream& stream) const
{
    stream << m_X << '\n' << m_Y << '\n';
}

void StepTool::ReadAnchor(QTextStream& stream)
{
    // Reads in the order SaveAnchor writes: X first, then Y.
    m_X = ReadDouble(stream);
    m_Y = ReadDouble(stream);
}

bool StepTool::RunDialog(QDialog& dialog, const QPointF& point, bool place)
{
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // Without placing, an accepted dialog leaves the anchor where it was.
    if (place)
        SetAnchor(point);
    return true;
}

void StepTool::ReopenList(IMarkCardBase* card)
{
    if (!card)
        return;
    const SystemParam* settings = SystemParam::Instance();
    // With no settings object, the end-point type falls back to 0.
    card->InitList(settings ? settings->EndPointType : 0);
}

void StepTool::QueueDelay(IMarkCardBase* card, qint64 ms)
{
    if (!card || ms < 0)
        return;
    qint64 us = ms * 1000;
    // Example: 5,000,000 ms is 5,000,000,000 us, queued as one entry of 4,294,967,000 and then
    // 705,033,000. A pause of exactly the maximum is one entry, and zero queues a single zero
    // entry.
    while (us > MaxDelayEntryUs) {
        card->AddBufDelay(MaxDelayEntryUs);
        us -= MaxDelayEntryUs;
    }
    card->AddBufDelay(static_cast<unsigned int>(us));
}

unsigned int StepTool::ReadUnsigned(QTextStream& stream)
{
    // toUInt yields 0 for a negative or non-numeric line.
    return stream.readLine().toUInt();
}
