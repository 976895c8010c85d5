#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

/// Without a display, restarts this program once under Xvfb with the GL tests' software
/// OpenGL, with the same arguments; returns (true) only when there is a display or this is
/// already the restarted program. False, with the reason on stderr, when Xvfb could not be
/// started.
inline bool RestartUnderXvfbWithoutDisplay(int argc, char** argv)
{
    if (std::getenv("DISPLAY") || std::getenv("MOX_BENCH_UNDER_XVFB"))
        return true;
    setenv("MOX_BENCH_UNDER_XVFB", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("QT_XCB_GL_INTEGRATION", "xcb_glx", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1280x1024x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    return false;
}

/// Runs the benchmarks the command line selects; 1 (nothing run) when it has arguments
/// neither the benchmark library nor the program took.
inline int RunSelectedBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
