/*
 * A status frame with three parts: a list of status lines, two output indicators, and four buttons
 * that act on the current document's object list. The indicator pictures mirror the red-light and
 * protective-gas states that IOOutputSet reports for the card MarkCardInstance returns.
 * SetRedLight and SetProtectGas show the present state at setup, and eventFilter flips an output
 * on each press. Presses only arrive once this view has been installed as the labels' event
 * filter.
 */
#include "StatuseView.h"
#include "ui_StatuseView.h"

#include "IOOutputSet.h"
#include "MainWindow.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "QRulerView.h"
#include "TQListViewEx.h"

#include <QMouseEvent>

namespace {
// The object list of the current document, or null.
TQListViewEx* CurrentObjectList()
{
    // Any link may be missing (no window, or no open document). In that case the move buttons do
    // nothing.
    MainWindow* window = MainWindow::Instance();
    QRulerView* view = window ? window->GetCurDoc() : nullptr;
    return view ? view->GetObjListView() : nullptr;
}
}

StatuseView::StatuseView(QWidget* parent) : QFrame(parent), ui(new Ui::StatuseView)
{
    ui->setupUi(this);
}

StatuseView::~StatuseView()
{
    delete ui;
}

void StatuseView::ShowText(const QString& text, DebugInfoType type)
{
    Q_UNUSED(type);
    ui->listWidget->insertItem(ui->listWidget->count(), text);
}

void StatuseView::ClearText()
{
    ui->listWidget->clear();
}

void StatuseView::SetRedLight(int output, const QString& name)
{
    ui->labelLaserRed->setText(name);
    ui->label_Bindicate_red->setEnabled(output >= 0);
    // The output number only decides whether the indicator is live. The state shown comes from
    // IOOutputSet's own accessor for that output.
    if (output >= 0)
        ShowOutput(ui->label_Bindicate_red, IOOutputSet::Instance()->RedLightEnabled(MarkCardInstance::Instance()));
}

void StatuseView::SetProtectGas(int output, const QString& name)
{
    ui->labelExternSet->setText(name);
    ui->label_Bprotective_gas->setEnabled(output >= 0);
    if (output >= 0)
        ShowOutput(ui->label_Bprotective_gas,
                   IOOutputSet::Instance()->ProtectGasEnabled(MarkCardInstance::Instance()));
}

QLabel* StatuseView::RedLabel() const
{
    return ui->label_Bindicate_red;
}

QLabel* StatuseView::GasLabel() const
{
    return ui->label_Bprotective_gas;
}

void StatuseView::ShowOutput(QLabel* indicator, bool on)
{
    // Both pictures come from the Qt resource system, named by the leading ":".
    indicator->setPixmap(QPixmap(on ? QStringLiteral(":/Res/btncheckon2.png") : QStringLiteral(":/Res/btncheckoff2.png")));
}

bool StatuseView::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses act; releases and every other event pass through untouched. A press on an
    // object other than the two labels changes nothing.
    if (event->type() == QEvent::MouseButtonPress) {
        IOOutputSet* outputs = IOOutputSet::Instance();
        IMarkCardBase* card = MarkCardInstance::Instance();
        if (watched == ui->label_Bindicate_red) {
            // The new state is the inverse of what the card reports now, not of the picture. A
            // picture that is out of step with the output is therefore corrected by the press.
            const bool on = !outputs->RedLightEnabled(card);
            outputs->SetRedLight(card, on);
            ShowOutput(ui->label_Bindicate_red, on);
        } else if (watched == ui->label_Bprotective_gas) {
            const bool on = !outputs->ProtectGasEnabled(card);
            outputs->SetProtectGas(card, on);
            ShowOutput(ui->label_Bprotective_gas, on);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void StatuseView::on_listWidget_doubleClicked(const QModelIndex& index)
{
    Q_UNUSED(index);
    // A double-click anywhere in the list clears every line, whichever item was hit.
    ClearText();
}

void StatuseView::on_pushButtonMoveUp_clicked()
{
    // The object list is looked up anew on each click, so the move always applies to the document
    // that is current at that moment.
    if (TQListViewEx* list = CurrentObjectList())
        list->MoveObjUp();
}

void StatuseView::on_pushButtonMoveTop_clicked()
{
    if (TQListViewEx* list = CurrentObjectList())
        list->MoveObj2First();
}

void StatuseView::on_pushButtonMoveDown_clicked()
{
    if (TQListViewEx* list = CurrentObjectList())
        list->MoveObjDown();
}

void StatuseView::on_pushButtonMoveBotton_clicked()
{
    if (TQListViewEx* list = CurrentObjectList())
        list->MoveObj2Last();
}
