/*
 * Holds the text a text tool marks and its parts. The var flag picks between the static text and
 * the parts' current texts joined in order; Next steps each part and records the time. The copy
 * functions clone parts together with their run state, so a stepped copy can be merged back. Save
 * and Read use the same order: flag, static text, last update, part count, then each part's block.
 */
#include "TQText.h"

#include "MarkLog.h"
#include "ReservedText.h"
#include "TQTextVar.h"
#include "TextClock.h"

#include <QLocale>
#include <QTextStream>

namespace {
// This fixed C-locale pattern reads back the same way in any locale.
const QString kLastUpdateFormat = QStringLiteral("ddd MMM d hh:mm:ss yyyy");
}

void TQText::SetStaticText(const QString& text)
{
    m_strStaticText = OneRecordLine(text);
}

void TQText::AddTextVar(const TQTextProxy& part)
{
    if (!part.IsEmpty())
        m_vParts.append(part);
}

void TQText::InsertTextVar(int index, const TQTextProxy& part)
{
    if (part.IsEmpty())
        return;
    // qBound clamps the index: -3 inserts at 0, and 10 with 4 parts appends at 4.
    m_vParts.insert(qBound(0, index, m_vParts.size()), part);
}

void TQText::RemoveAt(int index)
{
    // An out-of-range index is ignored.
    if (index >= 0 && index < m_vParts.size())
        m_vParts.remove(index);
}

void TQText::ChangeIndex(int a, int b)
{
    // Negative, equal or too-large indices leave the list unchanged.
    if (a < 0 || b < 0 || a == b || std::max(a, b) >= m_vParts.size())
        return;
    std::swap(m_vParts[a], m_vParts[b]);
}

bool TQText::Next(MarkShapeContainer* doc)
{
    const QDateTime now = TextClock::Now();
    bool allOk = true;
    // With a static text no part is stepped and the result is true, yet the last update still
    // moves to now.
    if (m_bVarText) {
        for (TQTextProxy& part : m_vParts) {
            bool ok = false;
            // Only ok is used here; the text is read later through GetCurText.
            part->GetNext(m_LastUpdate, now, doc, ok);
            allOk = allOk && ok;
        }
    }
    m_LastUpdate = now;
    return allOk;
}

TQText TQText::CopyWithRunState() const
{
    TQText copy;
    copy.m_bVarText = m_bVarText;
    copy.m_strStaticText = m_strStaticText;
    copy.m_LastUpdate = m_LastUpdate;
    copy.m_vParts.reserve(m_vParts.size());
    for (const TQTextProxy& part : m_vParts)
        copy.m_vParts.append(TQTextProxy(part->CloneRunState()));
    return copy;
}

TQText TQText::CopyWithRunStateOf(const TQText& live, const TQText& opened,
                                  const QVector<int>& origins) const
{
    // Starts from this text's parts with their run state; only matching parts are then replaced.
    TQText copy = CopyWithRunState();
    copy.m_LastUpdate = live.m_LastUpdate;
    for (int k = 0; k < m_vParts.size() && k < origins.size(); ++k) {
        const int from = origins[k];
        // A -1 origin, or one beyond either list, keeps this text's own part.
        if (from < 0 || from >= opened.Size() || from >= live.Size())
            continue;
        // The record holds a part's settings (a serial number's with its
        // current number, which the operator can set).
        if (m_vParts[k]->Saved() != opened[from]->Saved()
            || live[from]->GetTextVarClassName() != m_vParts[k]->GetTextVarClassName())
            continue;
        // For example, with origins {1, -1}: part 0 becomes a run-state clone of live[1] if its
        // record still equals opened[1] and live[1] has the same class; part 1 stays as edited.
        copy.m_vParts[k] = TQTextProxy(live[from]->CloneRunState());
    }
    return copy;
}

QString TQText::GetCurrent(MarkShapeContainer* doc) const
{
    if (!m_bVarText)
        return m_strStaticText;
    QString text;
    for (const TQTextProxy& part : m_vParts)
        text += part->GetCurText(doc);
    return text;
}

void TQText::Save(QTextStream& stream) const
{
    // Read expects exactly these four lines, in this order, before the part blocks.
    stream << (m_bVarText ? 1 : 0) << '\n'
           << m_strStaticText << '\n'
           << FormatLastUpdate(m_LastUpdate) << '\n'
           << m_vParts.size() << '\n';
    for (const TQTextProxy& part : m_vParts)
        part.Save(stream);
}

bool TQText::Read(QTextStream& stream)
{
    m_bVarText = stream.readLine().toInt() != 0;
    m_strStaticText = stream.readLine();
    m_LastUpdate = ParseLastUpdate(stream.readLine());
    const int count = stream.readLine().toInt();
    m_vParts.clear();
    // A count from a damaged record is bounded by the lines that are left.
    for (int i = 0; i < count && !stream.atEnd(); ++i) {
        // The handle starts empty, so Read fills it or leaves it null.
        TQTextProxy part(nullptr);
        QString unknown;
        part.Read(stream, &unknown);
        if (part.IsEmpty()) {
            // Its own lines cannot be told apart from the record's next
            // fields, so nothing after it is read as what it seems to be.
            MarkLog::Instance()->ShowNote_Error(
                QStringLiteral("Letterine: unknown text part \"%1\"; the parts from it on are dropped")
                    .arg(unknown));
            // Parts read before the unknown one stay in m_vParts.
            return false;
        }
        m_vParts.append(std::move(part));
    }
    return true;
}

QString TQText::FormatLastUpdate(const QDateTime& time)
{
    // An invalid time writes an empty line, which ParseLastUpdate turns back into an invalid time.
    return time.isValid() ? QLocale::c().toString(time, kLastUpdateFormat) : QString();
}

QDateTime TQText::ParseLastUpdate(const QString& line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return QDateTime();
    // Qt's text date form pads nothing: "Sat Dec 4 ..." and "Sat Dec 14 ...".
    return QLocale::c().toDateTime(text.simplified(), kLastUpdateFormat);
}
