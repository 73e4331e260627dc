/*
 * Makes tools by module and class name: built-in classes come from a fixed table, and plug-in
 * classes from the CreateTool entry point each loaded module exports. LoadExternToolModules fills
 * the global list from the folder in file-name order. CreateToolInstanceClass searches that list.
 * FreeExternModules runs last, calling each module's FreeExternLib before its library is unloaded.
 */
#include "ToolFactory.h"

#include "MarkShapeContainer.h"
#include "MarkToolCircle.h"
#include "MarkToolCombine.h"
#include "MarkToolImportVectorFile.h"
#include "MarkToolLine.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPoint.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolPointSpiral.h"
#include "MarkToolRectangle.h"
#include "ModalSeam.h"
#include "ProgramDir.h"

#include <QDir>
#include <QLibrary>
#include <functional>
#include <map>

QVector<ExternToolModule*> g_externModules;

namespace {
const QString kBuiltInModule = QStringLiteral("Cordane");

using ToolMaker = std::function<IMarkToolBase*()>;

const std::map<QString, ToolMaker>& BuiltInTools()
{
    // Built once, on first use. Lookup is by exact, case-sensitive class name, and each maker
    // returns a new tool that the caller then owns.
    static const std::map<QString, ToolMaker> tools = {
        {"MarkToolPoint", [] { return new MarkToolPoint(); }},
        {"MarkToolRectangle", [] { return new MarkToolRectangle(); }},
        {"MarkToolLine", [] { return new MarkToolLine(); }},
        {"MarkToolCircle", [] { return new MarkToolCircle(); }},
        {"MarkToolCombine", [] { return new MarkToolCombine(); }},
        {"MarkToolImportVectorFile", [] { return new MarkToolImportVectorFile(); }},
        {"MarkToolPointSpiral", [] { return new MarkToolPointSpiral(); }},
        {"MarkToolLineSpiral", [] { return new MarkToolLineSpiral(); }},
        {"MarkToolPointArraySpiral", [] { return new MarkToolPointArraySpiral(); }},
    };
    return tools;
}

// "libAbc.so" and "xyzAbc.so" both give "Abc".
QString ModuleName(const QString& fileName)
{
    // Drops the first three characters and the last three (".so"): "libAbc.so" has 9 characters,
    // so mid(3, 3) gives "Abc".
    return fileName.mid(3, fileName.size() - 6);
}

void ReportUnloadable(const QLibrary& library)
{
    ModalSeam::Inform(QStringLiteral("asd"), library.errorString());
}

ExternToolModule* LoadModule(const QString& folder, const QString& fileName)
{
    const QString path = folder + "/" + fileName;
    auto* library = new QLibrary(path);
    // A file that will not load is reported with the loader's error text and skipped.
    if (!library->load()) {
        ReportUnloadable(*library);
        delete library;
        return nullptr;
    }
    auto* module = new ExternToolModule;
    module->m_pLoadExternLib = reinterpret_cast<LoadExternLibFunc>(library->resolve("LoadExternLib"));
    module->m_pFreeExternLib = reinterpret_cast<FreeExternLibFunc>(library->resolve("FreeExternLib"));
    module->m_pCreateTool = reinterpret_cast<CreateToolFunc>(library->resolve("CreateTool"));
    module->m_pGetToolBaseInfo =
        reinterpret_cast<GetToolBaseInfoFunc>(library->resolve("GetToolBaseInfo"));
    // All four entry points are needed; a library lacking any of them is unloaded and dropped
    // without a message.
    if (!module->m_pLoadExternLib || !module->m_pFreeExternLib || !module->m_pCreateTool
        || !module->m_pGetToolBaseInfo) {
        library->unload();
        delete library;
        delete module;
        return nullptr;
    }
    module->m_strName = ModuleName(fileName);
    module->m_pLibrary = library;
    module->m_strPath = path;
    return module;
}
}

IMarkToolBase* CreateToolCordane(const QString& className)
{
    const auto& tools = BuiltInTools();
    const auto found = tools.find(className);
    return found == tools.end() ? nullptr : found->second();
}

IMarkToolBase* CreateToolInstance(CreateToolFunc create, const QString& className)
{
    // A null entry point gives a null tool instead of a call.
    return create ? create(className) : nullptr;
}

IMarkToolBase* CreateToolInstanceClass(const QString& module, const QString& className)
{
    if (module == kBuiltInModule)
        return CreateToolCordane(className);
    // Modules are searched in load order. When two files give one name ("libAbc.so" and
    // "xyzAbc.so"), the first in file-name order is used.
    for (ExternToolModule* loaded : g_externModules) {
        if (loaded->m_strName == module)
            return CreateToolInstance(loaded->m_pCreateTool, className);
    }
    return nullptr;
}

void LoadExternToolModules()
{
    const QString folder = ProgramDir::filePath("MarkTools");
    const QStringList files =
        QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& fileName : files) {
        // Only files ending in ".so", in any case, are tried. The list is already sorted by name
        // ignoring case, and that fixes the load order.
        if (!fileName.endsWith(".so", Qt::CaseInsensitive))
            continue;
        ExternToolModule* module = LoadModule(folder, fileName);
        if (!module)
            continue;
        // The library's own start-up runs before its palette entries are asked for.
        module->m_pLoadExternLib();
        module->m_vToolBaseInfo = module->m_pGetToolBaseInfo();
        g_externModules.append(module);
    }
}

QVector<ExternToolModule*> GetExternModules()
{
    // A copy of the list; the modules it points to stay owned here until FreeExternModules.
    return g_externModules;
}

void FreeExternModules()
{
    // The clipboard's kept copies may hold plug-in tools.
    MarkShapeContainer::ForgetClipboardCopies();
    // Each module's release runs while its code is still loaded. Then the library and module
    // objects are deleted and the list is emptied, so no lookup finds a freed module.
    for (ExternToolModule* module : g_externModules) {
        module->m_pFreeExternLib();
        module->m_pLibrary->unload();
        delete module->m_pLibrary;
        delete module;
    }
    g_externModules.clear();
}
