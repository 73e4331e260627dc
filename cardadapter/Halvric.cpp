/*
 * Defines the library's load hook, which returns 1, and Halvric's constructor.
 */
#include "Halvric.h"

int InitTQMarkCardLib()
{
    return 1;
}

Halvric::Halvric() = default;
