// The plug-in contract: the loader finds these four by name.
#include "BarCodeManager.h"
#include "CodeRecord.h"
#include "Letterine.h"
#include "MarkToolBaseInfo.h"
#include "ShapeFontManager.h"
#include "TTFManager.h"

// Always empty: the text tool has no palette button; the canvas's text mode
// creates it by module and class name.
static QVector<MarkToolBaseInfo*> g_ToolBaseInfoLetterine;

extern "C" {

Q_DECL_EXPORT void LoadExternLib()
{
    TTFManager::InitTTFManager();
    ShapeFontManager::Instance();
    BarCodeManager::InitBarCodeManager();
    CreateCodeRecord();
}

// The fonts and the code record go with the library: its code is unloaded
// after this, and every tool it made is gone by then.
Q_DECL_EXPORT void FreeExternLib()
{
    ReleaseCodeRecord();
    ShapeFontManager::Release();
    TTFManager::ReleaseTTFManager();
}

Q_DECL_EXPORT IMarkToolBase* CreateTool(const QString& className)
{
    if (className != QLatin1String("Letterine"))
        return nullptr;
    return new Letterine;
}

Q_DECL_EXPORT QVector<MarkToolBaseInfo*> GetToolBaseInfo()
{
    g_ToolBaseInfoLetterine.clear();
    return g_ToolBaseInfoLetterine;
}
}
