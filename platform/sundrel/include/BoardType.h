#pragma once

// The board the program runs on: 0 or 1. Callers choose serial devices, the
// media folder, update packages and the install folder by it. This build
// always reports 0 unless a test selects another value (SundrelTesting.h).
int GetCMType();
