// Stands in for the text tool plug-in in canvas tests: module and class
// "Letterine". Its set-up opens a dialog through the modal seam, so a test
// accepts or refuses it; an accepted placement puts the tool's 2 mm square
// outline at the clicked point. Its own record line is a number that the edit
// entry copies from one tool to another.
#include "IMarkToolBase.h"
#include "MarkToolBaseInfo.h"
#include "ModalSeam.h"

#include <QDialog>
#include <QTextStream>

namespace {
class Letterine : public IMarkToolBase
{
public:
    Letterine()
    {
        SetMarkToolName("Letterine");
        ResetEdges();
    }
    Letterine(const Letterine& other) : IMarkToolBase(other), m_at(other.m_at), m_nValue(other.m_nValue)
    {
        ResetEdges();
    }

    bool CanFill() override { return true; }
    IMarkToolBase* CloneSub() override { return new Letterine(*this); }
    bool SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply) override
    {
        const auto* other = dynamic_cast<const Letterine*>(source);
        if (!apply || !other)
            return false;
        m_nValue = other->m_nValue;
        return true;
    }
    bool SetSub(const QPointF& point, bool place, int, MarkShapeContainer*) override
    {
        QDialog dialog;
        dialog.setObjectName("LetterineSet");
        if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
            return false;
        m_nValue = dialog.property("value").isValid() ? dialog.property("value").toInt() : m_nValue;
        if (place)
            m_at = point;
        ResetEdges();
        FillMarkTool();
        return true;
    }
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override
    {
        stream << m_at.x() << '\n' << m_at.y() << '\n' << m_nValue << '\n';
    }
    QString GetToolClassName() const override { return QStringLiteral("Letterine"); }
    QString GetToolModuleName() const override { return QStringLiteral("Letterine"); }
    void ReadSub(QTextStream& stream) override
    {
        const double x = ReadDouble(stream);
        const double y = ReadDouble(stream);
        m_at = QPointF(x, y);
        m_nValue = ReadInt(stream);
    }
    void TransformSub(const QMatrix& matrix) override { m_at = TransPoint(m_at, matrix); }
    void ResetEdges() override
    {
        ToolLock lock(m_mutex);
        const QPointF a = m_at - QPointF(1, 1);
        m_vEdges = {{a, a + QPointF(2, 0), a + QPointF(2, 2), a + QPointF(0, 2), a}};
    }

private:
    QPointF m_at;
    int m_nValue = 1;
};

MarkToolBaseInfo g_info;
}

extern "C" {

void FreeExternLib()
{
}

void LoadExternLib()
{
    g_info.SetClassName("Letterine");
    g_info.SetToolName("Letterine");
}

QVector<MarkToolBaseInfo*> GetToolBaseInfo()
{
    return {&g_info};
}

IMarkToolBase* CreateTool(const QString& className)
{
    return className == "Letterine" ? new Letterine : nullptr;
}
}
