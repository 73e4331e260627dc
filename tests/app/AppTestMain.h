#pragma once

#include <QtGlobal>

class QGlobalApplication;

// The application object of this test program, built by its main as the
// program's main builds it.
QGlobalApplication* TestApplication();

// Milliseconds since the epoch just before the application object was
// built and before the first test ran, and the last-activity stamp it held
// before the first test.
struct ApplicationConstruction {
    qint64 before;
    qint64 stamp;
    qint64 after;
};
ApplicationConstruction ConstructionTimes();
