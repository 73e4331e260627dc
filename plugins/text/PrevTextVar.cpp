#include "PrevTextVar.h"

#include "MarkShapeContainer.h"
#include "QRulerView.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTextStream>
#include <QThread>

namespace {
QString RunTextAt(MarkShapeContainer& doc, int index)
{
    const QVector<MarkTool*> tools = doc.GetMarkTools();
    if (index < 0 || index >= tools.size() || !tools[index])
        return QString();
    IMarkToolBase* tool = tools[index]->GetTool();
    if (!tool || !tool->HasRunText())
        return QString();
    return tool->GetRunText();
}
}

QString PrevTextVar::GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer* doc, bool& ok)
{
    ok = true;
    return GetCurText(doc);
}

QString PrevTextVar::GetCurText(MarkShapeContainer* doc) const
{
    if (!doc)
        return QString();
    // The object list changes only in the GUI thread, and there under the
    // paint lock; another thread reads it, and the tool it finds, under that
    // lock, so the tool cannot be taken out and deleted meanwhile.
    QRulerView* view = doc->GetOwerView();
    const bool guiThread = qApp && QThread::currentThread() == qApp->thread();
    if (guiThread || !view)
        return RunTextAt(*doc, m_nIndex);
    QMutexLocker lock(view->GetPaintLock());
    return RunTextAt(*doc, m_nIndex);
}

void PrevTextVar::SaveSubClass(QTextStream& stream) const
{
    stream << m_nIndex << '\n';
}

void PrevTextVar::ReadSubClass(QTextStream& stream)
{
    m_nIndex = stream.readLine().toInt();
}

bool PrevTextVar::SetVarText(const QString&, const QString&)
{
    return true;
}
