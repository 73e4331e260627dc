/*
 * Lists the document's objects that come before the given position as "index.name" rows and turns
 * the chosen row into an earlier-object part holding that index. SetTextVar only selects a stored
 * index the list has, and Update checks the row again against the live document, so the held part
 * changes only when a valid text object is chosen.
 */
#include "PreTextSet.h"

#include "MarkShapeContainer.h"
#include "PrevTextVar.h"
#include "ui_PreTextSet.h"

PreTextSet::PreTextSet(MarkShapeContainer* doc, int position, QWidget* parent)
    : QWidget(parent),
      ui(new Ui_PreTextSet),
      m_pDoc(doc),
      m_nPosition(position),
      m_Part(new PrevTextVar)
{
    ui->setupUi(this);
    const QVector<MarkTool*> tools = m_pDoc ? m_pDoc->GetMarkTools() : QVector<MarkTool*>();
    // Rows at or past the position are never listed: a position of 3 in a document of 5 objects
    // lists rows 0 to 2.
    const int rows = std::min(m_nPosition, int(tools.size()));
    for (int i = 0; i < rows; ++i) {
        const IMarkToolBase* tool = tools[i] ? tools[i]->GetTool() : nullptr;
        ui->listWidget->addItem(QString::number(i) + '.' + (tool ? tool->GetMarkToolName() : QString()));
    }
}

PreTextSet::~PreTextSet()
{
    delete ui;
}

void PreTextSet::SetTextVar(const TQTextProxy& part)
{
    if (part.IsEmpty() || part->VarType() != TextVarType_PrevText)
        return;
    m_Part = part;
    const int index = static_cast<const PrevTextVar*>(part.operator->())->GetIndex();
    if (index >= 0 && index < ui->listWidget->count())
        ui->listWidget->setCurrentRow(index);
}

bool PreTextSet::Update()
{
    const int row = ui->listWidget->currentRow();
    const QVector<MarkTool*> tools = m_pDoc ? m_pDoc->GetMarkTools() : QVector<MarkTool*>();
    // The object list may have changed since the rows were filled, so both bounds and the pointer
    // are checked again.
    if (row < 0 || row >= std::min(m_nPosition, int(tools.size())) || !tools[row])
        return false;
    IMarkToolBase* tool = tools[row]->GetTool();
    if (!tool || !tool->HasRunText())
        return false;
    m_Part = TQTextProxy(new PrevTextVar(row));
    return true;
}
