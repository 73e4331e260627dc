#pragma once

#include "BoxModule.h"

#include <memory>

class QLibrary;

// The binding of the old-box calibration module, whose ten entry points
// live in libCalvero (loaded by name from the working directory). Every
// operation answers 1 and leaves its outputs alone while nothing is bound.
class CCaliModuleLink
{
public:
    CCaliModuleLink();
    ~CCaliModuleLink();
    CCaliModuleLink(const CCaliModuleLink&) = delete;
    CCaliModuleLink& operator=(const CCaliModuleLink&) = delete;

    // Binds the module when it is not bound; false when libCalvero or one of
    // the entry points is missing. The first binding initialises the module.
    bool Load();
    bool Bound() const { return m_bBound != 0; }

    int Initial(unsigned int mode);
    int Create(unsigned int card, unsigned int type, const void* grid, const void* red);
    int Del(unsigned int card);
    int DelAll();
    int SetCaliPara(unsigned int card, unsigned int type, const void* para);
    int SetRedPara(unsigned int card, const void* para);
    int EnableDiffCorr(unsigned int card, double size, int count, const double* entries);
    int DisableDiffCorr(unsigned int card);
    int Do2DCali(unsigned int card, double x, double y, int& bx, int& by, int red);
    int Do3DCali(unsigned int card, unsigned short x, unsigned short y, unsigned short z, unsigned short& ox,
                 unsigned short& oy, unsigned short& oz);

private:
    struct Entries;

    std::unique_ptr<QLibrary> m_library;
    int m_bBound = 0;
    std::unique_ptr<Entries> m_entries;
};

extern CCaliModuleLink g_CaliModuleLink;
