/*
 * Hands the program's start to RunTestProgram with a plain QApplication.
 */
#include "TestProgram.h"

int main(int argc, char** argv)
{
    return RunTestProgram(argc, argv);
}
