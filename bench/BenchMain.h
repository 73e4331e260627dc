#pragma once

// The benchmark programs' one entry: the application object a benchmark
// needs (widgets run on the offscreen platform unless one is set), the
// benchmark library's arguments, then what the program built lazily is torn
// down while the application object still lives.

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <functional>

template <typename App>
int RunBenchmarks(int argc, char** argv, const std::function<void()>& tearDown = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (tearDown)
        tearDown();
    benchmark::Shutdown();
    return 0;
}
