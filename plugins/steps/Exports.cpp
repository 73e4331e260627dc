// The plug-in contract: the loader finds these four by name. The library
// is linked so that its own references to them and to the palette bind
// inside it, whatever else the process has loaded under the same names.
#include "MarkToolBaseInfo.h"
#include "StepPalette.h"

Q_DECL_EXPORT QVector<MarkToolBaseInfo*> g_ToolBaseInfo;

extern "C" {

Q_DECL_EXPORT void LoadExternLib()
{
    AppendStepPalette(g_ToolBaseInfo);
}

Q_DECL_EXPORT void FreeExternLib()
{
    qDeleteAll(g_ToolBaseInfo);
    g_ToolBaseInfo.clear();
}

Q_DECL_EXPORT IMarkToolBase* CreateTool(const QString& className)
{
    return CreateStepTool(className);
}

Q_DECL_EXPORT QVector<MarkToolBaseInfo*> GetToolBaseInfo()
{
    return g_ToolBaseInfo;
}
}
