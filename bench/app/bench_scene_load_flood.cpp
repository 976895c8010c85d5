// A scene's load against a compiler that floods its output, beside the same load
// against a compiler that answers with a few lines, in the same run: the command
// `moxkalmir --screenshot=shot.bmp three.kiv` on a scene of three materials whose
// effects share two shaders, which the load validates with the selected compiler once
// each, every material's load given their outputs. The program is
// linked into a folder beside the flooding stand-in under the selected compiler's
// name; the stand-in prints MOX_FLOOD_LINES bytes of error lines and rejects each
// shader, so every rejected shader's kept output (its first and last 4,000 lines and
// one saying what was left out) goes into the task list on the window's thread
// before the first frame.
//
// Each iteration runs both loads, alternately, so load changes hit both alike, each
// in a fresh HOME. Counters: "<case>_to_frame_ms", launch to the screenshot written
// (the first frame); "<case>_to_end_ms", launch to the program's end; "ratio", the
// flood's time to its frame over the peer's; "<case>_frame_ok", 1 when the run ended
// with status 0 and its frame written and readable. A run is bounded by
// MOX_BENCH_RUN_BOUND_S seconds (default 300): one that does not end within it is
// killed and its times are the bound's, its "frame_ok" 0. MOX_BENCH_PROGRAM, when set,
// names the program to run instead of the build's (another build's, for a comparison). Without a display the
// benchmark restarts itself under Xvfb with Mesa's software OpenGL, as the GL tests run.

#include "BenchmarkMain.h"
#include "CompilerBesideProgram.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>


namespace
{
struct SLoad
{
    double toFrameMs = 0.0;
    double toEndMs = 0.0;
    bool frameOk = false;
};

int RunBoundMs()
{
    const int seconds = qEnvironmentVariableIsSet("MOX_BENCH_RUN_BOUND_S") ? qEnvironmentVariableIntValue("MOX_BENCH_RUN_BOUND_S") : 300;
    return (seconds > 0 ? seconds : 300) * 1000;
}

// One screenshot run of program on scene in a fresh HOME, with the stand-in printing
// floodBytes of error lines.
SLoad Load(const QString& program, const QString& scene, long long floodBytes)
{
    SLoad load;
    QTemporaryDir home;
    if (!home.isValid())
        return load;
    const QString shot = home.filePath(QStringLiteral("shot.bmp"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MOX_FLOOD_LINES"), QString::number(floodBytes));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(home.path());
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());

    const int bound = RunBoundMs();
    QElapsedTimer clock;
    clock.start();
    run.start(program, {QStringLiteral("--screenshot=shot.bmp"), scene});
    if (!run.waitForStarted(30000))
        return load;
    bool ended = false;
    while (!ended && clock.elapsed() < bound)
    {
        ended = run.waitForFinished(5);
        if (load.toFrameMs == 0.0 && QFileInfo::exists(shot))
            load.toFrameMs = clock.nsecsElapsed() / 1e6;
    }
    load.toEndMs = clock.nsecsElapsed() / 1e6;
    if (!ended)
    {
        run.kill();
        run.waitForFinished(10000);
        load.toFrameMs = load.toEndMs = bound;
        return load;
    }
    if (load.toFrameMs == 0.0)
        load.toFrameMs = load.toEndMs;
    load.frameOk = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 && !QImage(shot).isNull();
    return load;
}

void BM_SceneLoadFlood(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString built = qEnvironmentVariableIsSet("MOX_BENCH_PROGRAM") ? qEnvironmentVariable("MOX_BENCH_PROGRAM")
                                                                          : QStringLiteral(MOX_PROGRAM);
    const QString program = folder.isValid() ? besideprogram::ProgramBesideCompiler(
                                                   folder.path(), built, QStringLiteral(MOX_FLOOD_COMPILER))
                                             : QString();
    const QString scene = program.isEmpty() ? QString() : besideprogram::WriteThreeMaterialScene(folder.path());
    if (scene.isEmpty())
    {
        state.SkipWithError("the program, its compiler or the scene could not be placed");
        return;
    }
    const long long c_fewLines = 400;         // a few error lines, about ten
    const long long c_flood = 12LL * 1024 * 1024; // 12 MB of error lines
    double few = 0, fewEnd = 0, flood = 0, floodEnd = 0;
    bool fewOk = true, floodOk = true;
    for (auto _ : state)
    {
        const SLoad f = Load(program, scene, c_fewLines);
        const SLoad g = Load(program, scene, c_flood);
        few += f.toFrameMs;
        fewEnd += f.toEndMs;
        flood += g.toFrameMs;
        floodEnd += g.toEndMs;
        fewOk = fewOk && f.frameOk;
        floodOk = floodOk && g.frameOk;
    }
    const double n = double(state.iterations());
    state.SetLabel("three materials, two shaders rejected for each");
    state.counters["few_lines_to_frame_ms"] = few / n;
    state.counters["few_lines_to_end_ms"] = fewEnd / n;
    state.counters["flood_to_frame_ms"] = flood / n;
    state.counters["flood_to_end_ms"] = floodEnd / n;
    state.counters["ratio"] = few > 0 ? flood / few : 0.0;
    state.counters["few_lines_frame_ok"] = fewOk ? 1 : 0;
    state.counters["flood_frame_ok"] = floodOk ? 1 : 0;
}

BENCHMARK(BM_SceneLoadFlood)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    if (!RestartUnderXvfbWithoutDisplay(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    return RunSelectedBenchmarks(argc, argv);
}
