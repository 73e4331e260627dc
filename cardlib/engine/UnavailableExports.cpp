// Card-resident programs this library does not build yet: wobble units,
// laser-module programs, laser switching by input or encoder, the Z axis and
// the calibration test figures. Their exports exist so that every declared
// function links; each answers "general failure" and leaves one log line, and
// none touches the card or a running task.

#include "TQMarkCardLib.h"
#include "engine/YLog.h"
#include "services/MessageTable.h"

namespace {

int NotAvailable(const char* name)
{
    logInfo.text(name, YLog::Info, "not available in this library");
    return TQ_ERR_GENERAL;
}

} // namespace

extern "C" {

int TQ_WobStart(int, unsigned int) { return NotAvailable("TQ_WobStart"); }
int TQ_WobUnitClear(void) { return NotAvailable("TQ_WobUnitClear"); }
int TQ_WobUnit(DOT3*, int, unsigned int) { return NotAvailable("TQ_WobUnit"); }
int TQ_WobUnitPow(DOT3*, int, unsigned int, int, double*, double*, int)
{
    return NotAvailable("TQ_WobUnitPow");
}
int TQ_WobEnd(void) { return NotAvailable("TQ_WobEnd"); }
int TQ_LaserWaveEnd(void) { return NotAvailable("TQ_LaserWaveEnd"); }
int TQ_LaserModuleStart(unsigned int) { return NotAvailable("TQ_LaserModuleStart"); }
int TQ_VknLaserModuleStart(unsigned short*, unsigned int, int)
{
    return NotAvailable("TQ_VknLaserModuleStart");
}
int TQ_MarkLaserByIO(unsigned int) { return NotAvailable("TQ_MarkLaserByIO"); }
int TQ_MarkLaserByIO2(unsigned int, int, int) { return NotAvailable("TQ_MarkLaserByIO2"); }
int TQ_MarkLaserByEnc(unsigned int, int, int, int, int) { return NotAvailable("TQ_MarkLaserByEnc"); }
int TQ_SetParaAxisZ(void) { return NotAvailable("TQ_SetParaAxisZ"); }
int TQ_MarkTestRect(void) { return NotAvailable("TQ_MarkTestRect"); }
int TQ_MarkGuideXY(int) { return NotAvailable("TQ_MarkGuideXY"); }

} // extern "C"
