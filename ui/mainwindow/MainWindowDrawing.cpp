// The main window's drawing and arrangement actions: the canvas's editing
// mode with the check marks that mirror it, the plug-in tools' actions,
// zoom, sort, undo and redo, and the enabled states, selection count and
// pointer position that follow the current canvas.

#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AuthorityManager.h"
#include "DimitionSet.h"
#include "DissimilationParam.h"
#include "ExternToolModule.h"
#include "LanguageManager.h"
#include "IMarkToolBase.h"
#include "MarkLayerParamForm.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "MirrorType.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "ToolFactory.h"

#include <QLabel>

// Builds one checkable tool-bar action for each tool info of each external module. It appends the
// action, the info and the module to three parallel vectors in step, so a shared index leads from
// a clicked action back to its info and module.
void MainWindow::initMarkTool()
{
    for (ExternToolModule* module : GetExternModules()) {
        for (MarkToolBaseInfo* info : module->m_vToolBaseInfo) {
            auto* action = new QAction(this);
            action->setCheckable(true);
            action->setIcon(info->GetIcon());
            action->setObjectName(info->GetToolClassName());
            action->setToolTip(LanguageManager::GetLanText(info->GetToolName()));
            // These three appends must stay together: on_actAddMarkTools_triggered uses the
            // action's index in m_vecToolActions to read the other two vectors.
            m_vecToolActions.append(action);
            m_vecToolInfos.append(info);
            m_vecToolModules.append(module);
            ui->toolbar_AddMarkTool->addAction(action);
        }
    }
    // Every plug-in action goes to the same slot, which tells them apart by sender.
    for (QAction* action : m_vecToolActions)
        connect(action, &QAction::triggered, this, &MainWindow::on_actAddMarkTools_triggered);
}

// Wires the file, select, point, line, undo, redo, sort, align and combine actions to their slots.
// The six align actions share onAlign, which dispatches on the sender.
void MainWindow::ConnectDrawingActions()
{
    connect(ui->action_NewFile, &QAction::triggered, this, &MainWindow::on_actDoc_New_triggered);
    connect(ui->actionOpenFlie, &QAction::triggered, this, &MainWindow::onOpenFile);
    connect(ui->actionSaveFile, &QAction::triggered, this, &MainWindow::onSaveFile);
    connect(ui->actionSaveAll, &QAction::triggered, this, &MainWindow::onSaveAllFile);
    connect(ui->Select, &QAction::triggered, this, &MainWindow::on_actSelect_triggered);
    connect(ui->actionAddPoint, &QAction::triggered, this, &MainWindow::on_actAddMarkPoint_triiger);
    connect(ui->actionaddLine, &QAction::triggered, this, &MainWindow::on_actAddLine_triiger);
    connect(ui->actionReDo, &QAction::triggered, this, &MainWindow::onRedo);
    connect(ui->actionUnDo, &QAction::triggered, this, &MainWindow::onUndo);
    connect(ui->actionSort, &QAction::triggered, this, &MainWindow::onSort);
    for (QAction* align : {ui->actionAlignLeft, ui->actionAlignRight, ui->actionAlignTop, ui->actionAlignBottom,
                           ui->actionAlignCenterH, ui->actionAlignCenterV})
        connect(align, &QAction::triggered, this, &MainWindow::onAlign);
    connect(ui->actionComposite, &QAction::triggered, this, &MainWindow::OnCombine);
    connect(ui->actionUnComposite, &QAction::triggered, this, &MainWindow::OnUnCombine);
    connect(ui->actionUnCompositeLine, &QAction::triggered, this, &MainWindow::OnUnCpmbineLine);
    connect(ui->actionCompositeLine, &QAction::triggered, this, &MainWindow::OnCombineLine);
}

// Clears the check marks on the plug-in tool bar and on the four listed mode actions. Callers then
// check the one action that matches the mode they set.
void MainWindow::UnSelectAllTooll()
{
    for (QAction* action : ui->toolbar_AddMarkTool->actions())
        action->setChecked(false);
    for (QAction* action : {ui->actionTeaching, ui->actionTeachArc, ui->actionTeachCircle, ui->actionscaleRegion})
        action->setChecked(false);
}

// With no open canvas this returns before touching any check mark.
void MainWindow::on_actSelect_triggered()
{
    QRulerView* view = GetCurDoc();
    if (!view)
        return;
    UnSelectAllTooll();
    view->SetOperatorOnView(OperatorSelect);
    ui->Select->setChecked(true);
}

// The placing actions share this method, and checked is the action's state after the click. For
// example, clicking an unchecked Point action gives checked true: the canvas goes to
// OperatorPoint, the action is checked and the view is returned. Clicking it again gives false:
// the canvas falls back to select mode with Select checked, and nullptr is returned, as it also is
// with no canvas.
QRulerView* MainWindow::PlaceMode(bool checked, int mode, QAction* action)
{
    QRulerView* view = GetCurDoc();
    if (!view)
        return nullptr;
    UnSelectAllTooll();
    if (!checked) {
        ui->Select->setChecked(true);
        view->SetOperatorOnView(OperatorSelect);
        return nullptr;
    }
    // mode arrives as an int, so callers must pass an OperatorOnView value.
    view->SetOperatorOnView(static_cast<OperatorOnView>(mode));
    // The action is re-checked here because UnSelectAllTooll may just have cleared it, as it does
    // for the teach and plug-in actions.
    action->setChecked(true);
    return view;
}

void MainWindow::on_actAddMarkPoint_triiger(bool checked)
{
    PlaceMode(checked, OperatorPoint, ui->actionAddPoint);
}

void MainWindow::on_actAddLine_triiger(bool checked)
{
    PlaceMode(checked, OperatorLine, ui->actionaddLine);
}

void MainWindow::on_actionAddRect_triggered(bool checked)
{
    PlaceMode(checked, OperatorRectangle, ui->actionAddRect);
}

void MainWindow::on_actionAddCircle_triggered(bool checked)
{
    PlaceMode(checked, OperatorCircle, ui->actionAddCircle);
}

void MainWindow::on_actionAddText_triggered(bool checked)
{
    PlaceMode(checked, OperatorText, ui->actionAddText);
}

// Teach circle and teach arc are among the actions UnSelectAllTooll clears, so their check mark
// survives only through PlaceMode's setChecked(true).
void MainWindow::on_actionTeachCircle_triggered(bool checked)
{
    PlaceMode(checked, OperatorTeachCircle, ui->actionTeachCircle);
}

void MainWindow::on_actionTeachArc_triggered(bool checked)
{
    PlaceMode(checked, OperatorTeachArc, ui->actionTeachArc);
}

// Finds the clicked plug-in action, switches the canvas to tool placing and gives the canvas a
// fresh MarkTool wrapping a new instance of that tool's class.
void MainWindow::on_actAddMarkTools_triggered(bool checked)
{
    // Unchecked by its click, the tool's action stays unchecked beside
    // Select, so the next click on it places again.
    auto* action = qobject_cast<QAction*>(QObject::sender());
    const int index = m_vecToolActions.indexOf(action);
    // A call not made by a plug-in action has a null sender or a foreign sender, so indexOf gives
    // -1 and nothing changes.
    if (index < 0)
        return;
    // A null result means the click unchecked the action or no canvas is open, and then no tool
    // instance is created.
    QRulerView* view = PlaceMode(checked, OperatorPlaceTool, action);
    if (!view)
        return;
    // A plug-in that makes no tool leaves the mode without an object to place:
    // the object an earlier tool action left must not be placed in its name.
    IMarkToolBase* tool = CreateToolInstance(m_vecToolModules[index]->m_pCreateTool,
                                             m_vecToolInfos[index]->GetToolClassName());
    view->SetCurAddMarkTool(tool ? new MarkTool(tool) : nullptr);
}

// The combine slots forward to the current canvas and do nothing without one; the selection they
// act on is the canvas's own.
void MainWindow::OnCombine()
{
    if (QRulerView* view = GetCurDoc())
        view->Combine();
}

void MainWindow::OnUnCombine()
{
    if (QRulerView* view = GetCurDoc())
        view->UnCombine();
}

void MainWindow::OnUnCpmbineLine()
{
    if (QRulerView* view = GetCurDoc())
        view->UnCombineLine();
}

// Chooses between the point-curve join and the general curve join from the types of the selected
// objects.
void MainWindow::OnCombineLine()
{
    QRulerView* view = GetCurDoc();
    if (!view)
        return;
    // Points alone join into one curve; anything else takes the curve join.
    MarkShapeContainer* tools = view->GetMarkTools();
    // allPoints starts true, so an empty selection also takes CombineCurve(true).
    bool allPoints = true;
    for (int index : tools->GetSelectedIndex()) {
        MarkTool* record = (*tools)[index];
        // A missing record or tool counts as a non-point. The loop stops at the first non-point:
        // three points give CombineCurve(true), while two points and a line give CombineCurve().
        if (!record || !record->GetTool() || !record->GetTool()->IsPoint()) {
            allPoints = false;
            break;
        }
    }
    if (allPoints)
        view->CombineCurve(true);
    else
        view->CombineCurve();
}

// Runs the align that matches the sending action. A sender other than the six align actions,
// including a direct call, aligns nothing.
void MainWindow::onAlign()
{
    QRulerView* view = GetCurDoc();
    if (!view)
        return;
    const QObject* action = sender();
    if (action == ui->actionAlignLeft)
        view->AlignLeft();
    else if (action == ui->actionAlignRight)
        view->AlignRight();
    else if (action == ui->actionAlignTop)
        view->AlignTop();
    else if (action == ui->actionAlignBottom)
        view->AlignBottom();
    else if (action == ui->actionAlignCenterH)
        view->AlignCenterH();
    else if (action == ui->actionAlignCenterV)
        view->AlignCenterV();
}

// The same-size, same-width and same-height actions are enabled only while two or more objects are
// selected (see SelectObjChange).
void MainWindow::on_actionsameSize_triggered()
{
    if (QRulerView* view = GetCurDoc())
        view->SameSelectedSize();
}

void MainWindow::on_actionsameWidth_triggered()
{
    if (QRulerView* view = GetCurDoc())
        view->SameSelectedWidth();
}

void MainWindow::on_actionsameHeight_triggered()
{
    if (QRulerView* view = GetCurDoc())
        view->SameSelectedHeight();
}

// Mirror and array act on a selection; without one they do nothing.
static QRulerView* WithSelection(QRulerView* view)
{
    // A null view passes through as null, and a view with zero selected objects also yields null.
    return view && view->GetSelectedToolCnt() > 0 ? view : nullptr;
}

void MainWindow::on_actionmirrorTB_triggered()
{
    if (QRulerView* view = WithSelection(GetCurDoc()))
        view->MirrorSelectObj(MirrorUpDown);
}

void MainWindow::on_actionmirrorLR_triggered()
{
    if (QRulerView* view = WithSelection(GetCurDoc()))
        view->MirrorSelectObj(MirrorLeftRight);
}

void MainWindow::on_actionarrayObj_triggered()
{
    if (QRulerView* view = WithSelection(GetCurDoc()))
        view->ArraySelectObj();
}

// Asks for dissimilation parameters and applies them to the current selection.
void MainWindow::on_actionalienation_triggered()
{
    QRulerView* view = WithSelection(GetCurDoc());
    if (!view)
        return;
    // The selection the dialog was opened on takes its result.
    const QRulerView::Hold hold(view);
    DimitionSet dialog(true, this, true);
    // Any result other than Accepted, such as a cancel or a close, leaves the selection untouched.
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The parameters are filled from the dialog and passed by pointer; they live on the stack
    // until the call returns.
    DissimilationParam param;
    dialog.GetDimitionParam(param);
    view->DissimilationSelectObj(&param);
}

void MainWindow::on_actionImportCAD_triggered()
{
    QRulerView* view = GetCurDoc();
    if (!view)
        return;
    // An import leaves the canvas in select mode, with no placing mode checked:
    // a drag on the imported drawing must select, not draw.
    UnSelectAllTooll();
    ui->Select->setChecked(true);
    view->SetOperatorOnView(OperatorSelect);
    view->ImportVectorFile();
}

void MainWindow::on_actionscaleSelect_triggered()
{
    if (QRulerView* view = GetCurDoc()) {
        view->ScaleSelectObjRegion();
        view->update();
    }
}

void MainWindow::on_actionscaleReset_triggered()
{
    if (QRulerView* view = GetCurDoc()) {
        view->ResetView();
        view->update();
    }
}

// Enlarge(true) zooms in and Enlarge(false) zooms out. update() then schedules a repaint at the
// new scale, as in the neighbouring view slots.
void MainWindow::on_actionzoomIn_triggered()
{
    if (QRulerView* view = GetCurDoc()) {
        view->Enlarge(true);
        view->update();
    }
}

void MainWindow::on_actionzoomOut_triggered()
{
    if (QRulerView* view = GetCurDoc()) {
        view->Enlarge(false);
        view->update();
    }
}

// Unlike PlaceMode, this ignores the click's checked state. Every click enters region zoom and
// re-checks the action, even when the click itself unchecked it.
void MainWindow::on_actionscaleRegion_triggered()
{
    QRulerView* view = GetCurDoc();
    if (!view)
        return;
    UnSelectAllTooll();
    ui->actionscaleRegion->setChecked(true);
    view->SetOperatorOnView(OperatorZoomRegion);
}

void MainWindow::onSort()
{
    if (QRulerView* view = GetCurDoc())
        view->Sort();
}

void MainWindow::onUndo()
{
    if (QRulerView* view = GetCurDoc())
        view->Undo();
}

void MainWindow::onRedo()
{
    if (QRulerView* view = GetCurDoc())
        view->Redo();
}

// The argument order is redo first and then undo.
void MainWindow::enableRedoUndo(bool redo, bool undo)
{
    ui->actionReDo->setEnabled(redo);
    ui->actionUnDo->setEnabled(undo);
}

// Only count is used; the geometry, angle and work type are ignored. Without a canvas it returns
// before the layer panel hears of the change. Without edit permission the enabled states stay as
// they are, but the layer panel is still told. With edit permission, a count of 1 enables mirror,
// array, alienation and red-loop preview but disables align, same-size and composite, which need 2
// or more. The split, curve-combine and ungroup actions follow the canvas's own checks rather than
// the count.
void MainWindow::SelectObjChange(double x, double y, double w, double h, double angle, int workType, int count)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(w);
    Q_UNUSED(h);
    Q_UNUSED(angle);
    Q_UNUSED(workType);
    if (!GetCurDoc())
        return;
    if (AuthorityManager::CanEditMarkTool()) {
        for (QAction* action : {ui->actionAlignLeft, ui->actionAlignRight, ui->actionAlignTop,
                                ui->actionAlignBottom, ui->actionAlignCenterH, ui->actionAlignCenterV,
                                ui->actionsameSize, ui->actionsameWidth, ui->actionsameHeight,
                                ui->actionComposite})
            action->setEnabled(count >= 2);
        for (QAction* action : {ui->actionmirrorTB, ui->actionmirrorLR, ui->actionarrayObj,
                                ui->actionalienation, ui->actionRedLoopPreview})
            action->setEnabled(count >= 1);
        SetSelectObjCnt(count);
        ui->actionUnCompositeLine->setEnabled(m_pCurDoc->CanSplit());
        ui->actionCompositeLine->setEnabled(m_pCurDoc->CanCombineCurve());
        ui->actionUnComposite->setEnabled(m_pCurDoc->CanUnCombine());
    }
    m_pLayerParamForm->SelectObjChanged();
}

// Shows the scanner-side position to three decimals. For example, (12.5, -3) shows as
// "X:12.500,Y:-3.000".
void MainWindow::onMouseMoveEvent(QPointF ptMirror, QPoint ptWnd)
{
    Q_UNUSED(ptWnd);
    m_pLabelMousePos->setText(QString::asprintf("X:%.3f,Y:%.3f", ptMirror.x(), ptMirror.y()));
}

// Brings the check marks back in line after the canvas changes its own mode. All listed marks are
// cleared, and Select is checked only when the canvas is in select mode.
void MainWindow::OnChangeOperatorOnView()
{
    QRulerView* view = GetCurDoc();
    if (!view)
        return;
    UnSelectAllTooll();
    if (view->GetOperatorOnView() == OperatorSelect)
        ui->Select->setChecked(true);
}
