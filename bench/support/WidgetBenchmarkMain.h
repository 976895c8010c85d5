#pragma once

#include "BenchmarkMain.h"

#include <QApplication>
#include <QTemporaryDir>

// The main of a benchmark program on widgets. The program's controllers read
// (and on first use create) their stores under HOME, so HOME is a folder of the
// run's own. Without a display, or when the display is not wanted, the widgets
// go to the offscreen platform (unless QT_QPA_PLATFORM names one).
inline int RunWidgetBenchmarks(int argc, char** argv, bool useDisplay = true)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && (!useDisplay || qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunSelectedBenchmarks(argc, argv);
}
