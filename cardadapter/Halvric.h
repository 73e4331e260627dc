#pragma once

// The program's entry calls this once before the main window starts, so the
// adapter library is loaded with the executable. Returns 1.
extern "C" __attribute__((visibility("default"))) int InitTQMarkCardLib();

// The library's name class; nothing creates one.
class Halvric
{
public:
    Halvric();
};
