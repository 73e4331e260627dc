#include "CPowerFun.h"

CPowerFun g_power[2];
