// A tool plug-in built only for the loader tests. The module name comes from
// the build (one source, several libraries); every call of the plug-in
// contract is appended to "plugin-events.txt" in the program directory, so a
// test can see the order of the calls after the library is gone.
#include "IMarkToolBase.h"
#include "MarkToolBaseInfo.h"
#include "ProgramDir.h"

#include <QFile>
#include <QTextStream>

namespace {
const QString kModule = QStringLiteral(PLUGIN_MODULE);

void Record(const QString& event)
{
    QFile file(ProgramDir::filePath("plugin-events.txt"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((kModule + ":" + event + "\n").toUtf8());
}

class PluginTool : public IMarkToolBase
{
public:
    PluginTool() { SetMarkToolName("plugin tool"); }
    PluginTool(const PluginTool& other) : IMarkToolBase(other), m_nValue(other.m_nValue) {}

    IMarkToolBase* CloneSub() override { return new PluginTool(*this); }
    // Placed wherever the canvas is clicked.
    bool SetSub(const QPointF&, bool, int, MarkShapeContainer*) override { return true; }
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream& stream) override { stream << m_nValue << '\n'; }
    QString GetToolClassName() const override { return QStringLiteral("PluginTool"); }
    QString GetToolModuleName() const override { return kModule; }
    void ReadSub(QTextStream& stream) override { m_nValue = ReadInt(stream); }
    void TransformSub(const QMatrix&) override {}
    void ResetEdges() override {}

private:
    int m_nValue = 7;
};

MarkToolBaseInfo g_info;
}

extern "C" {

#ifndef PLUGIN_WITHOUT_FREE
void FreeExternLib()
{
    Record("Free");
}
#endif

void LoadExternLib()
{
    g_info.SetClassName("PluginTool");
#ifdef PLUGIN_WITHOUT_TOOL
    g_info.SetToolName("Plug-in without tool");
#else
    g_info.SetToolName("Plug-in tool");
#endif
    Record("Load");
}

QVector<MarkToolBaseInfo*> GetToolBaseInfo()
{
    return {&g_info};
}

IMarkToolBase* CreateTool(const QString& className)
{
#ifdef PLUGIN_WITHOUT_TOOL
    Q_UNUSED(className);
    return nullptr;
#else
    if (className != "PluginTool")
        return nullptr;
    return new PluginTool;
#endif
}
}
