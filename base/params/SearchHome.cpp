/*
 * Reads and writes the homing record in the [SearchHome] section through one key list: VisitKeys
 * hands each key name, member and read default to the visitor's Flag or Int, so IniKeyReader fills
 * the members and IniKeyWriter stores them from the same list in the same order.
 */
#include "SearchHome.h"

#include "IniKeyReader.h"
#include "IniKeyWriter.h"

namespace {
const char* const kSection = "SearchHome";
}

template <class Self, class Visitor>
void SearchHome::VisitKeys(Self& h, Visitor& v)
{
    v.Flag("StartSearchHome", h.StartSearchHome, 0);
    v.Flag("SearchHomeEndSignal", h.SearchHomeEndSignal, 0);
    v.Int("SearchHomeOutIndex", h.SearchHomeOutIndex, 0);
    v.Int("SearchHomeEndTime", h.SearchHomeEndTime, 100);
    v.Flag("HighLevelEnable", h.HighLevelEnable, 1);
    // Per-axis keys carry the axis number as a suffix; axis 3 gives EnableSearchHome3,
    // WaitSearchHome3 and SearchHomeIndex3.
    for (int i = 0; i < AxisCount; ++i) {
        v.Flag(QStringLiteral("EnableSearchHome%1").arg(i), h.EnableSearchHome[i], 1);
        v.Flag(QStringLiteral("WaitSearchHome%1").arg(i), h.WaitSearchHome[i], 1);
        v.Int(QStringLiteral("SearchHomeIndex%1").arg(i), h.SearchHomeIndex[i], 0);
    }
}

void SearchHome::ReadParaData(ProfIniFile& ini)
{
    IniKeyReader reader(ini, kSection);
    VisitKeys(*this, reader);
}

void SearchHome::SaveParaData(ProfIniFile& ini) const
{
    IniKeyWriter writer(ini, kSection);
    VisitKeys(*this, writer);
}
