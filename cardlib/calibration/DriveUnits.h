#pragma once

#include <cstdint>

// Conversions between millimetres, 16-bit field units, 21-bit drive units
// and the table units of the new-box tables, over the correction box of
// half-size h (the current box half-size of the calibration link).

constexpr int getTailBit() { return 5; }
constexpr int REAL_1Pulse2DriveOrgPos() { return 32; }
constexpr uint32_t kDriveMax = 0x1FFFFF;

uint32_t REAL_mmPos2DriveOrgPos(double mm);
void REAL_mmPos2DriveOrgPos(const double* mm, unsigned int* out);
double REAL_mmPos2DriveOrgPosDB(double mm);
void REAL_mmPos2DriveOrgPosDB(const double* mm, double* out);
// Truncated, not clamped: -h gives 0, +h gives 65536.
int mmPos2DB65535(double mm);
double REAL_65535Pos2mmPos(double p);
uint32_t REAL_65535Pos2DriveOrgPos(int p);
// Drive position through the laser table to corrected field units.
void LookUpTable(const unsigned int* drive, unsigned int* out, double* outDB);
void LookUpTable(const double* mm, unsigned int* out, double* outDB);
