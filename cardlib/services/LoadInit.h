#pragma once

// The library's one-time initialisation at the first open or enumeration:
// message table, calibration record, logs, clean-up of old logs. Returns 1.
int LoadInit();
