#include "AppTestMain.h"

#include "QGlobalApplication.h"
#include "TestProgram.h"

#include <QDateTime>

namespace {
ApplicationConstruction g_construction{};

// Runs before the first test: the application object exists, and no test
// has sent it an event yet.
class ConstructionRecord : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_construction.stamp = TestApplication()->LastOperatorTime();
        g_construction.after = QDateTime::currentMSecsSinceEpoch();
    }
};
}

QGlobalApplication* TestApplication()
{
    return static_cast<QGlobalApplication*>(QCoreApplication::instance());
}

ApplicationConstruction ConstructionTimes()
{
    return g_construction;
}

// This program's own main, in place of the shared one (which the linker then
// leaves out): its application object is the program's own.
int main(int argc, char** argv)
{
    g_construction.before = QDateTime::currentMSecsSinceEpoch();
    ::testing::AddGlobalTestEnvironment(new ConstructionRecord);
    return RunTestProgram<QGlobalApplication>(argc, argv);
}
