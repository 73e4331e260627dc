/*
 * Builds an editor for the waveform points: two flag check boxes, then a grid of read-only header
 * and row-number cells beside a time and a power spin box per row. The constructor copies the
 * points into m_points and the boxes before it arms EditPowerChanged. After that, each edit is
 * written into m_points and the whole list is emitted. SetUIPos lays everything out from the width
 * on every resize and, for a line, puts captions over the two fixed rows.
 */
#include "ListPFEdit.h"

#include "FieldEdits.h"
#include "LanguageManager.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QResizeEvent>

namespace {
const int kRowHeight = 24;
const int kHeaderTop = 24;
const int kRowsTop = 48;
// With 20 points this is 10, the first row of a line's second half.
const int kHalf = ListPFEdit::PointCount / 2;
const double kTimeMax = 100000;
const double kPowerMax = 100;

// For a line, rows 0 and 10 start its two halves and show captions instead of spin boxes.
bool IsFixedLineRow(int row)
{
    return row == 0 || row == kHalf;
}
}

ListPFEdit::ListPFEdit(bool isLine, bool enabled, bool xIsDistance, const QPointF* points, QWidget* parent)
    : QWidget(parent), m_bLine(isLine), m_bEnabled(enabled), m_bXIsDistance(xIsDistance)
{
    resize(400, 300);
    m_pEnableBox = new QCheckBox(LanguageManager::GetLanText(isLine ? "使能直线波形" : "使能单点波形"), this);
    m_pEnableBox->setChecked(enabled);
    m_pDistanceBox = new QCheckBox(LanguageManager::GetLanText("X轴是否是距离"), this);
    m_pDistanceBox->setChecked(xIsDistance);
    m_pDistanceBox->setVisible(isLine);
    for (QCheckBox* box : {m_pEnableBox, m_pDistanceBox})
        connect(box, &QCheckBox::stateChanged, this, &ListPFEdit::CheckBoxStateChanged);

    m_spinBoxes.resize(2);
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < PointCount; ++row) {
            auto* box = new QDoubleSpinBox(this);
            box->setDecimals(2);
            box->setRange(0, column == 0 ? kTimeMax : kPowerMax);
            connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &ListPFEdit::EditPowerChanged);
            m_spinBoxes[column] << box;
        }
    }
    for (int row = 0; row < PointCount; ++row)
        m_rowNumbers << NewCell(QString::asprintf("%02d", isLine ? row % kHalf : row));
    m_headers << NewCell(LanguageManager::GetLanText("编号"))
              << NewCell(LanguageManager::GetLanText("时间") + QStringLiteral("ms"))
              << NewCell(LanguageManager::GetLanText("功率") + QStringLiteral("(%)"));
    if (isLine) {
        m_captions << NewCell(LanguageManager::GetLanText("渐进")) << NewCell(LanguageManager::GetLanText("起始"))
                   << NewCell(LanguageManager::GetLanText("渐出")) << NewCell(LanguageManager::GetLanText("起始"));
    }

    m_points.resize(PointCount);
    for (int row = 0; row < PointCount; ++row) {
        m_points[row] = points[row];
        m_spinBoxes[0][row]->setValue(points[row].x());
        m_spinBoxes[1][row]->setValue(points[row].y());
    }
    // Set only after the points are loaded, so EditPowerChanged ignores the valueChanged signals
    // that setValue fires above.
    m_bInitialised = true;
    new FieldEdits(this);
    move(120, 500);
    SetUIPos();
}

QLineEdit* ListPFEdit::NewCell(const QString& text)
{
    auto* cell = new QLineEdit(text, this);
    cell->setReadOnly(true);
    return cell;
}

void ListPFEdit::GetPowerStatus(bool& enabled, bool& xIsDistance) const
{
    enabled = m_bEnabled;
    xIsDistance = m_bXIsDistance;
}

void ListPFEdit::CheckBoxStateChanged(int state)
{
    // Each box changes only its own flag; checked and partially checked both count as set.
    if (sender() == m_pEnableBox)
        m_bEnabled = state != Qt::Unchecked;
    else if (sender() == m_pDistanceBox)
        m_bXIsDistance = state != Qt::Unchecked;
}

void ListPFEdit::EditPowerChanged(double value)
{
    if (!m_bInitialised)
        return;
    for (int column = 0; column < 2; ++column) {
        // The sender is looked up in each column in turn: its index is the row, and the column
        // decides whether X or Y changes.
        const int row = m_spinBoxes[column].indexOf(static_cast<QDoubleSpinBox*>(sender()));
        if (row < 0)
            continue;
        if (column == 0)
            m_points[row].setX(value);
        else
            m_points[row].setY(value);
        // The list goes out whole, including the fixed rows' values loaded at construction.
        emit PowerChanged(m_points);
        return;
    }
}

void ListPFEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SetUIPos();
}

void ListPFEdit::SetUIPos()
{
    const int w = width();
    // A width of 400 puts the enable box at x 0 to 198 and the distance box at x 202 to 400.
    m_pEnableBox->setGeometry(0, 0, w / 2 - 2, kRowHeight);
    m_pDistanceBox->setGeometry(w / 2 + 2, 0, w / 2 - 2, kRowHeight);
    // Three equal columns: a width of 400 gives 133 pixels each.
    const int column = w / 3;
    for (int c = 0; c < 3; ++c)
        m_headers[c]->setGeometry(c * column, kHeaderTop, column, kRowHeight);
    for (int row = 0; row < PointCount; ++row) {
        // Rows start below the check boxes and the header, so row 19 lies at y 504.
        const int y = kRowsTop + kRowHeight * row;
        m_rowNumbers[row]->setGeometry(0, y, column, kRowHeight);
        for (int c = 0; c < 2; ++c)
            m_spinBoxes[c][row]->setGeometry((c + 1) * column, y, column, kRowHeight);
        if (!m_bLine || !IsFixedLineRow(row))
            continue;
        // Row 0 takes captions 0 and 1, and row 10 takes captions 2 and 3, one over each spin-box
        // column.
        const int first = row == 0 ? 0 : 2;
        for (int c = 0; c < 2; ++c) {
            // Disabled and hidden again on every layout, so the fixed rows never take input.
            m_spinBoxes[c][row]->setEnabled(false);
            m_spinBoxes[c][row]->hide();
            m_captions[first + c]->setGeometry((c + 1) * column, y, column, kRowHeight);
        }
    }
}
