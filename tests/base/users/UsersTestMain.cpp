#include "TestLoginApplication.h"

#include <QTextCodec>
#include <gtest/gtest.h>

// This program's own main, in place of the shared one (which the linker then
// leaves out): the same start, but with an application object that measures
// idle time as the automatic log-out expects of the program's.
int main(int argc, char** argv)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestLoginApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
