/*
 * Edits the geometry and work type of the objects selected on a QRulerView canvas. SetRulerView
 * attaches a canvas and subscribes to its SelectChanged signal. Each refresh writes the boxes with
 * m_bUpdate cleared, so the valueChanged handlers it triggers return at once. Each edit handler
 * rereads the selection's position and size from the canvas and compares the box value with it. It
 * then asks the canvas to move, scale or rotate by the difference and logs the change with the
 * selected indexes. Editing requires a canvas and AuthorityManager::CanEditMarkTool().
 */
#include "MarkToolProperty.h"
#include "ui_MarkToolProperty.h"

#include "AuthorityManager.h"
#include "CenterType.h"
#include "FieldEdits.h"
#include "FillParamSet.h"
#include "LanguageManager.h"
#include "MainWindow.h"
#include "MarkLog.h"
#include "MarkShapeContainer.h"
#include "ModalSeam.h"

#include <QStringList>
#include <cmath>

namespace {
// The boxes' bound: a position or step beyond it is not shown and not taken.
const double kBoxLimit = 999997;
// The choices of the move-step combo; MoveDistChanged parses whatever text it shows.
const char* const kMoveSteps[] = {"10", "1", "0.1", "0.01", "0.001"};
const int kDefaultMoveStep = 3;  // "0.01"
// The tool class name whose presence in the selection disables the fill button.
const char* const kGroupClass = "MarkToolCombine";

// Equal as the boxes show them: thousandths cut toward zero.
bool EqualDouble(double a, double b)
{
    // Example: 1.2345 and 1.2349 both give 1234 and count as equal; so do 0.0009 and -0.0009,
    // since both give 0.
    return std::trunc(a * 1000) == std::trunc(b * 1000);
}

bool EqualPos(double a, double b)
{
    // Positions count as unchanged within an absolute difference below 0.001.
    return std::fabs(a - b) < 0.001;
}

void PlaceRightOf(QWidget* widget, const QWidget* left, int gap)
{
    // right() is x + width - 1, so the +1 puts the widget flush against the left one before the
    // gap.
    widget->move(left->geometry().right() + 1 + gap, left->y());
}

void PlaceUnder(QWidget* widget, const QWidget* above, int gap)
{
    // The new widget takes the upper one's x, width and height.
    widget->setGeometry(above->x(), above->geometry().bottom() + 1 + gap, above->width(), above->height());
}
}

MarkToolProperty::MarkToolProperty(QWidget* parent) : QFrame(parent), ui(new Ui::MarkToolProperty)
{
    ui->setupUi(this);
    SetUIText();
    // The layout must be done before the CenterType grid is built inside widgetBasePoint.
    SetUIPos();
    m_pCenterType = new CenterType(ui->widgetBasePoint);

    connect(m_pCenterType, &CenterType::BasePointChangedSignal, this, &MarkToolProperty::BasePointChanged);
    connect(ui->pushButtonCenter, &QPushButton::clicked, this, &MarkToolProperty::Move2Center);
    using Changed = void (QDoubleSpinBox::*)(double);
    const Changed valueChanged = &QDoubleSpinBox::valueChanged;
    connect(ui->doubleSpinBoxPosX, valueChanged, this, &MarkToolProperty::ChangePosX);
    connect(ui->doubleSpinBoxPosY, valueChanged, this, &MarkToolProperty::ChangePosY);
    // ChangeWidth is overloaded; only the double version follows the box.
    connect(ui->doubleSpinBoxWidth, valueChanged, this, qOverload<double>(&MarkToolProperty::ChangeWidth));
    connect(ui->doubleSpinBoxHeight, valueChanged, this, &MarkToolProperty::ChangeHeight);
    connect(ui->doubleSpinBoxAngle, valueChanged, this, &MarkToolProperty::ChangeAngle);
    connect(ui->comboBoxMoveDist, &QComboBox::editTextChanged, this, &MarkToolProperty::MoveDistChanged);

    // Index 0 is not working and 1 is working, the same integers the canvas reports and takes as
    // work type.
    ui->comboBoxWorkType->addItem(LanguageManager::GetLanText("不工作"));
    ui->comboBoxWorkType->addItem(LanguageManager::GetLanText("工作"));
    for (const char* step : kMoveSteps)
        ui->comboBoxMoveDist->addItem(QString::fromLatin1(step));
    ui->comboBoxMoveDist->setCurrentIndex(kDefaultMoveStep);
    // A box left empty for a mixed selection still holds the last value it
    // showed; typing that value must act all the same.
    new FieldEdits(this);
}

MarkToolProperty::~MarkToolProperty()
{
    delete ui;
}

void MarkToolProperty::SetUIText()
{
    ui->labelPoxX->setText(LanguageManager::GetLanText("位置X"));
    ui->labelPosY->setText(LanguageManager::GetLanText("位置Y"));
    ui->labelWidth->setText(LanguageManager::GetLanText("宽度"));
    ui->labelHeight->setText(LanguageManager::GetLanText("高度"));
    ui->labelAngle->setText(LanguageManager::GetLanText("角度"));
    ui->labelBasePoint->setText(LanguageManager::GetLanText("基准点"));
    ui->pushButtonApply->setText(LanguageManager::GetLanText("应用<<"));
    ui->pushButtonCenter->setText(LanguageManager::GetLanText("居中"));
    ui->pushButtonFill->setText(LanguageManager::GetLanText("填充设置"));
    ui->checkBoxSameScale->setText(LanguageManager::GetLanText("等比缩放"));
    ui->labelMoveDist->setText(LanguageManager::GetLanText("对象移动当量"));
}

void MarkToolProperty::SetUIPos()
{
    const int margin = 2;
    // Row 1: the X and Y pairs.
    ui->labelPoxX->move(margin, margin);
    PlaceRightOf(ui->doubleSpinBoxPosX, ui->labelPoxX, 6);
    PlaceRightOf(ui->labelPosY, ui->doubleSpinBoxPosX, 5);
    PlaceRightOf(ui->doubleSpinBoxPosY, ui->labelPosY, 2);
    // Row 2: width and height under them.
    PlaceUnder(ui->labelWidth, ui->labelPoxX, 2);
    PlaceUnder(ui->doubleSpinBoxWidth, ui->doubleSpinBoxPosX, 2);
    PlaceUnder(ui->labelHeight, ui->labelPosY, 2);
    PlaceUnder(ui->doubleSpinBoxHeight, ui->doubleSpinBoxPosY, 2);
    // Row 3: the angle, and the proportions box under the Y caption.
    PlaceUnder(ui->labelAngle, ui->labelWidth, 2);
    PlaceUnder(ui->doubleSpinBoxAngle, ui->doubleSpinBoxWidth, 2);
    ui->checkBoxSameScale->move(ui->labelPosY->x(), ui->doubleSpinBoxAngle->y());
    // Row 4: the grid centred under the angle box, its caption centred on
    // its height, the work type level with its top and the fill button
    // ending one pixel above its bottom.
    QFrame* grid = ui->widgetBasePoint;
    const QRect angle = ui->doubleSpinBoxAngle->geometry();
    // Example: an angle box at x 50 and 100 wide, with a 60-wide grid, puts the grid at 50 + 20 =
    // 70.
    grid->move(angle.x() + (angle.width() - grid->width()) / 2, angle.bottom() + 1 + 2);
    ui->labelBasePoint->move(margin, grid->y() + (grid->height() - ui->labelBasePoint->height()) / 2);
    ui->comboBoxWorkType->move(ui->labelPosY->x(), grid->y());
    ui->pushButtonFill->move(ui->labelPosY->x(),
                             grid->geometry().bottom() - 1 - ui->pushButtonFill->height() + 1);
    // Row 5: the move step.
    ui->labelMoveDist->move(margin, grid->geometry().bottom() + 1 + 3);
    PlaceRightOf(ui->comboBoxMoveDist, ui->labelMoveDist, 2);
    PlaceRightOf(ui->pushButtonMove2Zero, ui->comboBoxMoveDist, 2);
    // Row 6: centre and apply.
    const int buttonsTop = ui->labelMoveDist->geometry().bottom() + 1 + 3;
    ui->pushButtonCenter->move(20, buttonsTop);
    ui->pushButtonApply->setGeometry(ui->pushButtonCenter->geometry().right() + 1 + 30, buttonsTop,
                                     ui->pushButtonCenter->width(), ui->pushButtonCenter->height());
}

void MarkToolProperty::SetRulerView(QRulerView* view)
{
    // Reattaching the same canvas would add nothing; a new one drops the old connection first, so
    // only one canvas drives the panel.
    if (view == m_pRulerView)
        return;
    if (m_connSelect)
        disconnect(m_connSelect);
    m_pRulerView = view;
    if (view) {
        m_connSelect = connect(view, &QRulerView::SelectChanged, this,
                               qOverload<double, double, double, double, double, int, int>(
                                   &MarkToolProperty::SelectObjChange));
        m_pCenterType->setCheck(view->GetBasePoint());
    }
    // Refreshes even for null, which leaves the boxes as they are.
    SelectObjChange();
}

void MarkToolProperty::SelectObjChange(double dbX, double dbY, double dbW, double dbH, double dbAngle,
                                       int nWorkType, int nSelectedCnt)
{
    m_bUpdate = false;
    if (!m_pRulerView) {
        m_bUpdate = true;
        return;
    }
    // With nothing selected the boxes keep their values; the work type and fill button are
    // refreshed anyway.
    if (nSelectedCnt > 0)
        ShowSelection(dbX, dbY, dbW, dbH, dbAngle);
    ShowWorkTypeAndFill(nWorkType);
    m_bUpdate = true;
}

void MarkToolProperty::SelectObjChange()
{
    m_bUpdate = false;
    if (!m_pRulerView) {
        m_bUpdate = true;
        return;
    }
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    // Pulls the geometry from the canvas itself, for refreshes not started by its signal.
    if (m_pRulerView->GetSelectObjPos(x, y, w, h, angle))
        ShowSelection(x, y, w, h, angle);
    ShowWorkTypeAndFill(m_pRulerView->GetSelectObjWorkType());
    m_bUpdate = true;
}

void MarkToolProperty::ShowSelection(double x, double y, double w, double h, double angle)
{
    QDoubleSpinBox* const boxes[] = {ui->doubleSpinBoxPosX, ui->doubleSpinBoxPosY, ui->doubleSpinBoxWidth,
                                     ui->doubleSpinBoxHeight};
    // No angle to show: nothing to edit either.
    if (angle > 180) {
        for (QDoubleSpinBox* box : boxes)
            box->clear();
        ui->doubleSpinBoxAngle->clear();
        setEnabled(false);
        return;
    }
    // Without the right the panel stays as the window left it.
    if (AuthorityManager::CanEditMarkTool())
        setEnabled(true);
    // A box left empty shows nothing whatever it holds, so it is written
    // even when its old value equals the new one.
    auto show = [](QDoubleSpinBox* box, double value) {
        // A cleared box shows no text, so it must be written even when its held value already
        // equals the new one.
        if (box->cleanText().isEmpty() || !EqualDouble(box->value(), value))
            box->setValue(value);
    };
    // Different angles among the selected objects (-360): no common angle.
    if (angle < -180)
        ui->doubleSpinBoxAngle->clear();
    else
        show(ui->doubleSpinBoxAngle, angle);
    const double values[] = {x, y, w, h};
    // The order matches boxes: X, Y, width, height.
    for (int i = 0; i < 4; ++i)
        show(boxes[i], values[i]);
}

void MarkToolProperty::ShowWorkTypeAndFill(int workType)
{
    ui->comboBoxWorkType->setCurrentIndex(workType);
    // A group carries the fills of its members, not one of its own.
    const MarkShapeContainer* doc = m_pRulerView->GetMarkTools();
    const QVector<int> selected = doc->GetSelectedIndex();
    bool fillable = !selected.isEmpty();
    const QString group = QString::fromLatin1(kGroupClass);
    for (int index : selected) {
        const IMarkToolBase* tool = (*doc)[index]->GetTool();
        if (tool && tool->GetToolClassName() == group) {
            fillable = false;
            break;
        }
    }
    ui->pushButtonFill->setEnabled(fillable);
}

bool MarkToolProperty::MayEdit() const
{
    return m_pRulerView && AuthorityManager::CanEditMarkTool();
}

bool MarkToolProperty::EditableSelection(double& x, double& y, double& w, double& h, double& angle) const
{
    // False during a refresh, so values the panel itself writes are not sent back to the canvas.
    return m_bUpdate && MayEdit() && m_pRulerView->GetSelectObjPos(x, y, w, h, angle);
}

void MarkToolProperty::NoteChange(const QString& text)
{
    QStringList indexes;
    // Example: tools 2 and 5 selected give "工具2,5" followed by the text.
    for (int index : m_pRulerView->GetMarkTools()->GetSelectedIndex())
        indexes << QString::number(index);
    MarkLog::Instance()->ShowNode(NoteType::ChangeParam,
                                  QString::fromUtf8("工具") + indexes.join(QLatin1Char(',')) + text);
}

void MarkToolProperty::NoteChange(const char* phrase, double value)
{
    // The value is logged with three decimals.
    NoteChange(QString::fromUtf8(phrase) + QString::number(value, 'f', 3));
}

void MarkToolProperty::ChangePosX(double dbPosx)
{
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    if (!EditableSelection(x, y, w, h, angle) || EqualPos(dbPosx, x))
        return;
    // Moves by the difference only, e.g. x 10 and a box value of 12.5 move the selection by 2.5.
    m_pRulerView->MoveSelectObjRelative(dbPosx - x, 0);
    NoteChange("修改X坐标为", dbPosx);
}

void MarkToolProperty::ChangePosY(double dbPosY)
{
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    if (!EditableSelection(x, y, w, h, angle) || EqualPos(dbPosY, y))
        return;
    m_pRulerView->MoveSelectObjRelative(0, dbPosY - y);
    NoteChange("修改Y坐标为", dbPosY);
}

void MarkToolProperty::ScaleWidth(double width, double x, double y, double w)
{
    // A zero or negative width, or one unchanged, does nothing; a factor from them would collapse
    // or mirror the selection.
    if (width == w || width <= 0 || w <= 0)
        return;
    const double s = width / w;
    // Example: width 20 set to 30 gives factor 1.5; with proportional scaling the height is scaled
    // by 1.5 too; the reference point is the selection's x and y.
    m_pRulerView->ScaleSelectedObj(s, ui->checkBoxSameScale->isChecked() ? s : 1.0, x, y);
    NoteChange("修改宽度为", width);
}

void MarkToolProperty::ChangeWidth(double dbWidht)
{
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    if (EditableSelection(x, y, w, h, angle))
        ScaleWidth(dbWidht, x, y, w);
}

void MarkToolProperty::ChangeWidth()
{
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    // Unlike the slot version, this does not check m_bUpdate and reads the width from the box
    // itself.
    if (!MayEdit() || !m_pRulerView->GetSelectObjPos(x, y, w, h, angle))
        return;
    const double width = ui->doubleSpinBoxWidth->value();
    if (width == w || width <= 0 || w <= 0)
        return;
    MarkShapeContainer* doc = m_pRulerView->GetMarkTools();
    for (int index : doc->GetSelectedIndex())
        (*doc)[index]->GetTool()->SetAngleChanged(false);
    ScaleWidth(width, x, y, w);
}

void MarkToolProperty::ChangeHeight(double dbHeight)
{
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    // The same guards as ScaleWidth, for the vertical axis.
    if (!EditableSelection(x, y, w, h, angle) || dbHeight == h || dbHeight <= 0 || h <= 0)
        return;
    const double s = dbHeight / h;
    m_pRulerView->ScaleSelectedObj(ui->checkBoxSameScale->isChecked() ? s : 1.0, s, x, y);
    NoteChange("修改高度为", dbHeight);
}

void MarkToolProperty::ChangeAngle(double dbAngle)
{
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    // Any exact difference from the canvas angle rotates; equal angles are not applied again.
    if (!EditableSelection(x, y, w, h, angle) || dbAngle == angle)
        return;
    m_pRulerView->ChangeSelectedObjAngle(dbAngle);
    NoteChange("修改角度为", dbAngle);
}

void MarkToolProperty::on_pushButtonApply_clicked()
{
    double x = 0, y = 0, w = 0, h = 0, angle = 0;
    if (!MayEdit() || !m_pRulerView->GetSelectObjPos(x, y, w, h, angle))
        return;
    // An axis without extent keeps it: its factor is 0 about the reference point.
    const double sx = w != 0 ? ui->doubleSpinBoxWidth->value() / w : 0;
    const double sy = h != 0 ? ui->doubleSpinBoxHeight->value() / h : 0;
    // Both axes are scaled in one step from the boxes; no log entry is written.
    m_pRulerView->ScaleSelectedObj(sx, sy, x, y);
}

void MarkToolProperty::Move2Center()
{
    if (!MayEdit())
        return;
    // Centring uses the canvas's own target, and the log records it with the selected indexes.
    m_pRulerView->MoveSelected2Center();
    NoteChange(QString::fromUtf8("居中"));
}

void MarkToolProperty::on_comboBoxWorkType_currentIndexChanged(int index)
{
    // The refresh sets the combo to the work type the canvas reports, which
    // this comparison keeps from being written back.
    if (!MayEdit() || m_pRulerView->GetSelectedToolCnt() == 0)
        return;
    if (m_pRulerView->GetSelectObjWorkType() != index)
        m_pRulerView->SetSelectObjWorkType(index);
}

void MarkToolProperty::MoveDistChanged(QString str)
{
    bool ok = false;
    // Example: "0.01" sets a step of 0.01 for the canvas's key moves and for the single step of
    // all four boxes; text that is not a number changes nothing.
    const double step = str.toDouble(&ok);
    // A step beyond the boxes' bound would carry the selection where no
    // field, file or painter can follow.
    if (!ok || !std::isfinite(step) || std::fabs(step) > kBoxLimit)
        return;
    QRulerView::SetKeyMoveDist(step);
    for (QDoubleSpinBox* box : {ui->doubleSpinBoxPosX, ui->doubleSpinBoxPosY, ui->doubleSpinBoxWidth,
                                ui->doubleSpinBoxHeight})
        box->setSingleStep(step);
}

void MarkToolProperty::BasePointChanged(BasePoint bp)
{
    // A new base point changes the reference for x and y, so the boxes are refreshed after it is
    // set.
    if (!m_pRulerView || m_pRulerView->GetBasePoint() == bp)
        return;
    m_pRulerView->SetBasePoint(bp);
    SelectObjChange();
}

void MarkToolProperty::on_pushButtonFill_clicked()
{
    if (!MayEdit())
        return;
    MarkShapeContainer* doc = m_pRulerView->GetMarkTools();
    const QVector<int> selected = doc->GetSelectedIndex();
    if (selected.isEmpty())
        return;
    const int base = doc->GetBaseSelectedIndex();
    // The dialog starts from one tool's fills: the base-selected tool when several are selected
    // and its index is valid, otherwise the first selected.
    const int index = base >= 0 && base < doc->Size() && selected.size() > 1 ? base : selected.first();
    bool markEdge = false;
    bool fillFirst = false;
    bool showSimple = false;
    const QVector<FillParam> fills = (*doc)[index]->GetFillParam(markEdge, fillFirst, showSimple);
    FillParamSet dialog(fills, markEdge, fillFirst, showSimple, MainWindow::Instance());
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The accepted settings are applied to every selected object, not only the one the dialog
    // started from.
    m_pRulerView->FillSelectedObj(dialog.GetFillParams(), dialog.IsMarkEdge(), dialog.IsFillFirst(),
                                  dialog.IsShowSimple());
}
