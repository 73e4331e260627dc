/*
 * Stays null until the laser panel installs itself.
 */
#include "IModbusLaser.h"

IModbusLaser* IModbusLaser::m_hInstance = nullptr;
