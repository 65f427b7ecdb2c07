// Runs the registered benchmarks inside a Qt application: on the X server of DISPLAY when
// there is one (run under Xvfb for figures that paint), offscreen when there is none.
// A platform set in QT_QPA_PLATFORM wins.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

namespace tankora::bench {

inline int runBenchmarksInQtApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tankora::bench
