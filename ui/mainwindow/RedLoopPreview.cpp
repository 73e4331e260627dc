#include "RedLoopPreview.h"
#include "ui_RedLoopPreview.h"

#include "Form_Marking.h"
#include "MainWindow.h"
#include "QRulerView.h"
#include "SystemParam.h"

#include <QHideEvent>
#include <QShowEvent>

namespace {
// Passes of the looping preview follow each other after this many milliseconds.
const int kLoopDelayMs = 10;
}

RedLoopPreview::RedLoopPreview(QWidget* parent) : QDialog(parent), ui(new Ui::RedLoopPreview)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    hide();
    setWindowTitle(QString::fromUtf8("红光循环预览"));
}

RedLoopPreview::~RedLoopPreview()
{
    delete ui;
}

void RedLoopPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system's own show (after a minimise) starts nothing.
    if (event->spontaneous())
        return;
    Form_Marking* box = Form_Marking::Instance();
    m_bPreviewing = box && box->StartMarkPreview(true, true, kLoopDelayMs, MarkType_RedLight);
    // Refused beside another run (the box said why): no nudge may move the
    // objects that run marks.
    if (!m_bPreviewing)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void RedLoopPreview::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        EndPreview();
}

void RedLoopPreview::EndPreview()
{
    if (!m_bPreviewing)
        return;
    m_bPreviewing = false;
    Form_Marking* box = Form_Marking::Instance();
    if (box && box->RunsRedLoop())
        box->StopMark();
}

void RedLoopPreview::on_pushButtonUp_clicked()
{
    Nudge(0, -1);
}

void RedLoopPreview::on_pushButtonDown_clicked()
{
    Nudge(0, 1);
}

// Left moves by +x and Right by -x, as the machines' operators know it; do
// not swap them.
void RedLoopPreview::on_pushButtonLeft_clicked()
{
    Nudge(1, 0);
}

void RedLoopPreview::on_pushButtonRight_clicked()
{
    Nudge(-1, 0);
}

void RedLoopPreview::Nudge(int dx, int dy)
{
    MainWindow* window = MainWindow::Instance();
    m_pDoc = window ? window->GetCurDoc() : nullptr;
    if (!m_pDoc)
        return;
    const double step = QRulerView::GetKeyMoveDist() * (SystemParam::Instance()->InvertY() ? -1 : 1);
    // The card holds many passes written before the press: the preview
    // rebuilds its list, as for the red-view arrow keys, or the move would
    // show only after them. Only a running preview is refreshed: the
    // refresh stops the list on the card.
    m_pDoc->NudgeSelectObj(dx * step, dy * step, window->IsRedView());
}
