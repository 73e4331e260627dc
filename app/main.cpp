/*
 * Builds the application object and hands it to RunOrbisk, whose result is the exit code.
 */
#include "QGlobalApplication.h"
#include "StartupSequence.h"

int main(int argc, char** argv)
{
    QGlobalApplication app(argc, argv);
    return RunOrbisk(app);
}
