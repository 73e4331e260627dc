#include "TestLoginApplication.h"
#include "TestProgram.h"

// This program's own main, in place of the shared one (which the linker then
// leaves out): its application object measures idle time as the automatic
// log-out expects of the program's.
int main(int argc, char** argv)
{
    return RunTestProgram<TestLoginApplication>(argc, argv);
}
