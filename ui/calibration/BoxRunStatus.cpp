/*
 * One process-wide instance, created on the first call, holds the shared flags.
 */
#include "BoxRunStatus.h"

BoxRunStatus* BoxRunStatus::Instance()
{
    static BoxRunStatus status;
    return &status;
}
