#include "AppTestMain.h"

#include "QGlobalApplication.h"

#include <QDateTime>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {
QGlobalApplication* g_application = nullptr;
ApplicationConstruction g_construction{};
}

QGlobalApplication* TestApplication()
{
    return g_application;
}

ApplicationConstruction ConstructionTimes()
{
    return g_construction;
}

// As the shared test main, but with the program's own application object.
int main(int argc, char** argv)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_construction.before = QDateTime::currentMSecsSinceEpoch();
    QGlobalApplication app(argc, argv);
    g_construction.stamp = app.LastOperatorTime();
    g_construction.after = QDateTime::currentMSecsSinceEpoch();
    g_application = &app;
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
