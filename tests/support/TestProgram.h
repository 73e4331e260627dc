#pragma once

#include "FullDisk.h"

#include <QApplication>
#include <QTextCodec>
#include <gtest/gtest.h>

// Mirrors the program entry: UTF-8 locale codec first (the log folder and the
// language files have non-ASCII names), then the application object on the
// offscreen platform. Closing the last window must not end a test's event loop.
// A test program whose application object must play the program's own (a
// QApplication subclass) runs its tests through this from a main of its own.
// Before any thread starts, the program takes a mount namespace of its own
// where it may (FullDisk mounts small filesystems there).
template <class Application = QApplication> int RunTestProgram(int& argc, char** argv)
{
    EnterOwnMountNamespace();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
