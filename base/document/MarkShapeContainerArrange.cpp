// Moving, transforming, aligning, sizing and deleting the tools of a
// document, and the properties of the selection.
#include "MarkShapeContainer.h"

#include "QRulerView.h"
#include "SystemParam.h"

#include <algorithm>

namespace {
// A tool's index and rectangle, to order tools by centre.
struct RectFIndex {
    // Position of the tool in m_vMarkTools, carried with its rectangle so the tool can still be
    // found and moved once the entries are sorted.
    int index;
    QRectF rect;
};

// Compares horizontal centres, e.g. x 0 with width 10 and x 4 with width 2 both give 5 and so
// compare equal; stable_sort then keeps them in selection order.
bool CompareRectFX(const RectFIndex& a, const RectFIndex& b)
{
    return a.rect.x() + a.rect.width() / 2 < b.rect.x() + b.rect.width() / 2;
}

bool CompareRectFY(const RectFIndex& a, const RectFIndex& b)
{
    return a.rect.y() + a.rect.height() / 2 < b.rect.y() + b.rect.height() / 2;
}

// With no SystemParam instance the axis counts as not inverted.
bool InvertX()
{
    const SystemParam* settings = SystemParam::Instance();
    return settings && settings->InvertX();
}

bool InvertY()
{
    const SystemParam* settings = SystemParam::Instance();
    return settings && settings->InvertY();
}

// Where along one axis a rectangle is taken: its low side (on screen, so the
// larger coordinate on an inverted axis), its middle, or its high side.
enum class Side { Low, Middle, High };

// Example with start 10 and length 20: Low gives 10 (30 if inverted), Middle gives 20 whether
// inverted or not, and High gives 30 (10 if inverted).
double ValueAt(Side side, double start, double length, bool inverted)
{
    switch (side) {
    case Side::Middle:
        return start + length / 2;
    case Side::Low:
        return inverted ? start + length : start;
    case Side::High:
        break;
    }
    return inverted ? start : start + length;
}

// With no view, alignment behaves as if the centre base point were chosen.
int BasePointOf(QRulerView* view)
{
    return view ? view->GetBasePoint() : BasePointCenter;
}

// The column (X) or row (Y) of the base point; values outside the grid take
// the high side.
Side ColumnSide(int basePoint)
{
    // The base point is read as a 3×3 grid numbered row by row, so e.g. 5 is the high column of
    // the middle row; negative values also fall through to High.
    if (basePoint == 0 || basePoint == 3 || basePoint == 6)
        return Side::Low;
    if (basePoint == 1 || basePoint == 4 || basePoint == 7)
        return Side::Middle;
    return Side::High;
}

Side RowSide(int basePoint)
{
    // Rows are 0–2, 3–5 and the rest, so e.g. 4 is the middle row and 8, 9 or -1 are the high row.
    if (basePoint >= 0 && basePoint <= 2)
        return Side::Low;
    if (basePoint >= 3 && basePoint <= 5)
        return Side::Middle;
    return Side::High;
}
}

// Moves tools whether they are selected or not.
void MarkShapeContainer::MoveAllObjectRelative(double dx, double dy)
{
    for (MarkTool* record : m_vMarkTools)
        record->Move(dx, dy, false);
}

void MarkShapeContainer::MoveSelectedObjectRelative(double dx, double dy)
{
    for (MarkTool* record : m_vMarkTools) {
        if (record->GetTool() && record->GetTool()->IsSelected())
            record->Move(dx, dy, false);
    }
}

// Works on any list, including copies not yet in m_vMarkTools, which is how mirror and array
// copies are placed; records without a tool are skipped.
void MarkShapeContainer::TranslateObj(const QMatrix& matrix, QVector<MarkTool*>& records)
{
    for (MarkTool* record : records) {
        if (record->GetTool())
            record->GetTool()->Transform(matrix);
    }
}

void MarkShapeContainer::TranslateSelectObj(const QMatrix& matrix)
{
    for (MarkTool* record : m_vMarkTools) {
        if (record->GetTool() && record->GetTool()->IsSelected())
            record->GetTool()->Transform(matrix);
    }
}

void MarkShapeContainer::SetSelectObjAngle(double angle)
{
    // SelectedRecords only returns records whose tool is non-null, so GetTool() can be called
    // directly here.
    for (MarkTool* record : SelectedRecords())
        record->GetTool()->SetToolAngle(angle);
}

void MarkShapeContainer::DeletSelectTool()
{
    // The records leave m_vMarkTools before they are deleted, so the list never holds a deleted
    // record.
    qDeleteAll(TakeSelectTools());
}

QVector<MarkTool*> MarkShapeContainer::TakeSelectTools()
{
    QVector<MarkTool*> taken;
    // Walking backwards keeps the indices still to be visited valid after takeAt; prepend restores
    // document order, e.g. selected 1 and 3 are taken as 3 and then 1 but returned as [1, 3].
    for (int i = m_vMarkTools.size() - 1; i >= 0; --i) {
        const IMarkToolBase* tool = m_vMarkTools[i]->GetTool();
        if (tool && tool->IsSelected())
            taken.prepend(m_vMarkTools.takeAt(i));
    }
    return taken;
}

QVector<MarkTool*> MarkShapeContainer::SelectedRecords() const
{
    QVector<MarkTool*> selected;
    for (MarkTool* record : m_vMarkTools) {
        if (record->GetTool() && record->GetTool()->IsSelected())
            selected.append(record);
    }
    return selected;
}

bool MarkShapeContainer::BaseRect(QRectF& rect) const
{
    // Fails when the base index is out of range or its record has no tool; rect is then left
    // untouched.
    if (m_nBaseSelectedIndex < 0 || m_nBaseSelectedIndex >= m_vMarkTools.size()
        || !m_vMarkTools[m_nBaseSelectedIndex]->GetTool())
        return false;
    rect = m_vMarkTools[m_nBaseSelectedIndex]->BoundRect();
    return true;
}

void MarkShapeContainer::AlignLeft()
{
    AlignX();
}

void MarkShapeContainer::AlignRight()
{
    AlignX();
}

void MarkShapeContainer::AlignTop()
{
    AlignY();
}

void MarkShapeContainer::AlignBottom()
{
    AlignY();
}

// The base point picks the line in window terms, so one command serves
// both sides.
void MarkShapeContainer::AlignX()
{
    QRectF b;
    if (!BaseRect(b))
        return;
    const Side side = ColumnSide(BasePointOf(m_pOwerView));
    const bool inverted = InvertX();
    // Example: base x 10, width 20, Low side, axis not inverted: line is 10, and a tool at x 40
    // moves by -30. Inverted, line is 30 and a tool at x 40 with width 5 moves by -15, bringing
    // its right edge to 30.
    const double line = ValueAt(side, b.x(), b.width(), inverted);
    for (int index : GetSelectedIndex()) {
        // The base tool defines the line and never moves.
        if (index == m_nBaseSelectedIndex)
            continue;
        const QRectF t = m_vMarkTools[index]->BoundRect();
        m_vMarkTools[index]->Move(line - ValueAt(side, t.x(), t.width(), inverted), 0, false);
    }
}

void MarkShapeContainer::AlignY()
{
    QRectF b;
    if (!BaseRect(b))
        return;
    const Side side = RowSide(BasePointOf(m_pOwerView));
    const bool inverted = InvertY();
    const double line = ValueAt(side, b.y(), b.height(), inverted);
    for (int index : GetSelectedIndex()) {
        if (index == m_nBaseSelectedIndex)
            continue;
        const QRectF t = m_vMarkTools[index]->BoundRect();
        m_vMarkTools[index]->Move(0, line - ValueAt(side, t.y(), t.height(), inverted), false);
    }
}

void MarkShapeContainer::AlignCenterV()
{
    AlignCentres(true);
}

void MarkShapeContainer::AlignCenterH()
{
    AlignCentres(false);
}

// The outermost two stay; the others are spaced evenly between them.
void MarkShapeContainer::AlignCentres(bool alongX)
{
    QRectF base;
    const QVector<int> selected = GetSelectedIndex();
    // With fewer than three tools there is nothing between the outermost two; three or more also
    // keep the divisor n - 1 at 2 or more.
    if (!BaseRect(base) || selected.size() < 3)
        return;
    QVector<RectFIndex> entries;
    for (int index : selected)
        entries.append({index, m_vMarkTools[index]->BoundRect()});
    std::stable_sort(entries.begin(), entries.end(), alongX ? CompareRectFX : CompareRectFY);
    const auto centre = [alongX](const QRectF& r) {
        return alongX ? r.x() + r.width() / 2 : r.y() + r.height() / 2;
    };
    const int n = entries.size();
    const double first = centre(entries.first().rect);
    // Example: centres 0, 3 and 10 give step 5, so the middle tool moves by 0 + 5 - 3 = 2.
    const double step = (centre(entries.last().rect) - first) / (n - 1);
    // Only the interior entries move; the first and last keep their place.
    for (int k = 1; k < n - 1; ++k) {
        const double shift = first + k * step - centre(entries[k].rect);
        m_vMarkTools[entries[k].index]->Move(alongX ? shift : 0, alongX ? 0 : shift, false);
    }
}

void MarkShapeContainer::SameSelectedSize()
{
    SameSelected(true, true);
}

void MarkShapeContainer::SameSelectedWidth()
{
    SameSelected(true, false);
}

void MarkShapeContainer::SameSelectedHeight()
{
    SameSelected(false, true);
}

// A side of zero length cannot be scaled to another length: such tools, and
// a flat base tool, leave everything as it is.
void MarkShapeContainer::SameSelected(bool width, bool height)
{
    QRectF b;
    // Written as !(x > 0) so a NaN size is rejected as well as zero or negative ones.
    if (!BaseRect(b) || !(b.width() > 0) || !(b.height() > 0))
        return;
    for (int index : GetSelectedIndex()) {
        if (index == m_nBaseSelectedIndex)
            continue;
        const QRectF t = m_vMarkTools[index]->BoundRect();
        if (!(t.width() > 0) || !(t.height() > 0))
            continue;
        // A side not being matched keeps scale 1, so SameSelectedWidth leaves heights alone.
        const double sx = width ? b.width() / t.width() : 1;
        const double sy = height ? b.height() / t.height() : 1;
        const QPointF c = t.center();
        // Scales about the tool's own centre, which the translation part keeps fixed: with centre
        // (5, 5), sx 2 and sy 1, dx is 5 - 10 = -5, so x 0 maps to -5 and x 10 to 15, width 20
        // around 5.
        m_vMarkTools[index]->GetTool()->Transform(
            QMatrix(sx, 0, 0, sy, c.x() - sx * c.x(), c.y() - sy * c.y()));
    }
}

void MarkShapeContainer::SetSelectObjLayer(int layer)
{
    for (MarkTool* record : SelectedRecords())
        record->GetTool()->SetLayerNumber(layer);
}

void MarkShapeContainer::SetSelectObjWorkType(int type)
{
    // Only 0 and 1 are accepted: 1 turns work on, 0 turns it off, any other value changes nothing.
    if (type != 0 && type != 1)
        return;
    for (MarkTool* record : SelectedRecords())
        record->GetTool()->SetWork(type == 1);
}

void MarkShapeContainer::FillSelectObj(const QVector<FillParam>& fills, bool markEdge, bool fillFirst,
                                       bool showSimple)
{
    for (MarkTool* record : SelectedRecords())
        record->GetTool()->SetFillParam(fills, markEdge, fillFirst, showSimple);
}

// Exact copies: a copy must mark as its original does, flags included.
void MarkShapeContainer::CloneSelectObj(QVector<MarkTool*>& copies)
{
    for (MarkTool* record : SelectedRecords()) {
        // The copies point back to this container but are not added to m_vMarkTools; the caller
        // receives them in document order and must place them.
        MarkTool* copy = record->CloneExact();
        copy->GetTool()->setMarkShapeContainer(this);
        copies.append(copy);
    }
}

void MarkShapeContainer::InsertRecords(int index, const QVector<MarkTool*>& records)
{
    // The records occupy consecutive slots from index onwards, keeping their order; index must lie
    // within 0..size. Records without a tool are still inserted.
    for (int i = 0; i < records.size(); ++i) {
        if (records[i]->GetTool())
            records[i]->GetTool()->setMarkShapeContainer(this);
        m_vMarkTools.insert(index + i, records[i]);
    }
}
