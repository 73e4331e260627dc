// The plug-in contract: the loader finds these four by name. The library is
// linked so that its own references to them and to the palette bind inside
// it, whatever else the process has loaded under the same names.
#include "Conveyra.h"
#include "MarkToolBaseInfo.h"
#include "SystemParam.h"

#include <QIcon>

Q_DECL_EXPORT QVector<MarkToolBaseInfo*> g_ToolBaseInfoFlyMark;

extern "C" {

Q_DECL_EXPORT void LoadExternLib() {}

// The entries go with the library: nothing the host keeps outlives it.
Q_DECL_EXPORT void FreeExternLib()
{
    qDeleteAll(g_ToolBaseInfoFlyMark);
    g_ToolBaseInfoFlyMark.clear();
}

Q_DECL_EXPORT IMarkToolBase* CreateTool(const QString& className)
{
    if (className != QLatin1String("Conveyra"))
        return nullptr;
    return new Conveyra;
}

// Offered in the marking mode, and in the custom and central-control modes
// while the fly switch is on; never in the welding mode.
Q_DECL_EXPORT QVector<MarkToolBaseInfo*> GetToolBaseInfo()
{
    const SystemParam* settings = SystemParam::Instance();
    const int mode = settings ? settings->GetWorkMode() : 0;
    if (mode == 0 || (mode > 1 && settings && settings->EnableFlyMarkTool())) {
        auto* entry = new MarkToolBaseInfo;
        entry->SetToolName(QStringLiteral("FlyMark"));
        entry->SetToolDesc(QStringLiteral("FlyMark"));
        entry->SetClassName(QStringLiteral("Conveyra"));
        entry->SetIcon(QIcon(QStringLiteral(":/Res/31FlyMarkSet.bmp")));
        g_ToolBaseInfoFlyMark.append(entry);
    }
    return g_ToolBaseInfoFlyMark;
}
}
