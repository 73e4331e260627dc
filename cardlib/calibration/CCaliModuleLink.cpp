/*
 * Binds the calibration module's entry points at run time and forwards each call to it. Load opens
 * libCalvero through GetDllFileFullName and resolves all ten names into an Entries table. Only
 * then does it move the library and the table into the object and set m_bBound. Every wrapper
 * checks m_bBound and answers 1 without calling anything while it is 0. The rest of the card code
 * reaches the module through the single global g_CaliModuleLink.
 */
#include "CCaliModuleLink.h"

#include "services/LibPaths.h"

#include <QLibrary>
#include <QString>

CCaliModuleLink g_CaliModuleLink;

// Function pointers typed from the declarations in BoxModule.h, so each forwarded call is checked
// against those signatures at compile time.
struct CCaliModuleLink::Entries {
    decltype(&BoxInitial) Initial = nullptr;
    decltype(&BoxCreate) Create = nullptr;
    decltype(&BoxDel) Del = nullptr;
    decltype(&BoxDelAll) DelAll = nullptr;
    decltype(&BoxSetCaliPara) SetCaliPara = nullptr;
    decltype(&BoxSetRedPara) SetRedPara = nullptr;
    decltype(&BoxEnableDiffCorr) EnableDiffCorr = nullptr;
    decltype(&BoxDisableDiffCorr) DisableDiffCorr = nullptr;
    decltype(&BoxDo2DCali) Do2DCali = nullptr;
    decltype(&BoxDo3DCali) Do3DCali = nullptr;

    template <class F>
    static bool Resolve(QLibrary& library, const char* name, F& out)
    {
        // QLibrary::resolve yields an untyped address; the cast gives it the declared type, and a
        // name that is absent leaves nullptr.
        out = reinterpret_cast<F>(library.resolve(name));
        return out != nullptr;
    }

    bool ResolveAll(QLibrary& library)
    {
        // Every name is looked up, so a missing one never leaves a stale pointer.
        bool all = Resolve(library, "BoxInitial", Initial);
        all &= Resolve(library, "BoxCreate", Create);
        all &= Resolve(library, "BoxDel", Del);
        all &= Resolve(library, "BoxDelAll", DelAll);
        all &= Resolve(library, "BoxSetCaliPara", SetCaliPara);
        all &= Resolve(library, "BoxSetRedPara", SetRedPara);
        all &= Resolve(library, "BoxEnableDiffCorr", EnableDiffCorr);
        all &= Resolve(library, "BoxDisableDiffCorr", DisableDiffCorr);
        all &= Resolve(library, "BoxDo2DCali", Do2DCali);
        all &= Resolve(library, "BoxDo3DCali", Do3DCali);
        return all;
    }
};

// m_entries starts as an empty table rather than null, so it is never a null pointer.
CCaliModuleLink::CCaliModuleLink() : m_entries(std::make_unique<Entries>()) {}

CCaliModuleLink::~CCaliModuleLink()
{
    if (m_library && m_library->isLoaded())
        m_library->unload();
}

bool CCaliModuleLink::Load()
{
    // A second Load after a success neither reopens the library nor runs Initial again.
    if (m_bBound)
        return true;
    auto library = std::make_unique<QLibrary>(QString::fromStdString(GetDllFileFullName("libCalvero.so")));
    auto entries = std::make_unique<Entries>();
    // Library and table are built in locals, so on failure the object keeps its previous state; a
    // library that loaded but lacks a name is unloaded again.
    if (!library->load() || !entries->ResolveAll(*library)) {
        if (library->isLoaded())
            library->unload();
        return false;
    }
    m_library = std::move(library);
    m_entries = std::move(entries);
    m_bBound = 1;
    // Runs the module's initialisation with mode 1 once per binding; its return code is ignored,
    // so Load still answers true.
    Initial(1);
    return true;
}

int CCaliModuleLink::Initial(unsigned int mode)
{
    return m_bBound ? m_entries->Initial(mode) : 1;
}

int CCaliModuleLink::Create(unsigned int card, unsigned int type, const void* grid, const void* red)
{
    return m_bBound ? m_entries->Create(card, type, grid, red) : 1;
}

int CCaliModuleLink::Del(unsigned int card)
{
    return m_bBound ? m_entries->Del(card) : 1;
}

int CCaliModuleLink::DelAll()
{
    return m_bBound ? m_entries->DelAll() : 1;
}

int CCaliModuleLink::SetCaliPara(unsigned int card, unsigned int type, const void* para)
{
    return m_bBound ? m_entries->SetCaliPara(card, type, para) : 1;
}

int CCaliModuleLink::SetRedPara(unsigned int card, const void* para)
{
    return m_bBound ? m_entries->SetRedPara(card, para) : 1;
}

int CCaliModuleLink::EnableDiffCorr(unsigned int card, double size, int count, const double* entries)
{
    return m_bBound ? m_entries->EnableDiffCorr(card, size, count, entries) : 1;
}

int CCaliModuleLink::DisableDiffCorr(unsigned int card)
{
    return m_bBound ? m_entries->DisableDiffCorr(card) : 1;
}

int CCaliModuleLink::Do2DCali(unsigned int card, double x, double y, int& bx, int& by, int red)
{
    // The module writes the corrected units through pointers, so the references are passed by
    // address; while unbound, bx and by keep their values.
    return m_bBound ? m_entries->Do2DCali(card, x, y, &bx, &by, red) : 1;
}

int CCaliModuleLink::Do3DCali(unsigned int card, unsigned short x, unsigned short y, unsigned short z,
                              unsigned short& ox, unsigned short& oy, unsigned short& oz)
{
    return m_bBound ? m_entries->Do3DCali(card, x, y, z, &ox, &oy, &oz) : 1;
}
