// Start-up of the program beside a bare Qt OpenGL widget program (one widget of the
// main window's size that clears one frame), both started as processes in the same
// run, alternately, on one display:
// - the command `moxkalmir --screenshot=large.bmp large.kiv` on a scene of a million
//   triangles (100 meshes), from the launch to the screenshot written and closed, beside
//   the bare program's launch to its one frame shown, with the peak resident size of
//   both whole processes as /usr/bin/time reports it (the child's ru_maxrss from wait4);
//   once with a fresh HOME for every run, once in a HOME where a run before saved its
//   settings and layout, as a user's next start finds it;
// - the program's own start to its first painted frame, without a scene.
// The ratios of the means are reported as counters. Without a display the program
// restarts itself under Xvfb with Mesa's software OpenGL, as the GL tests run.

#include "BenchmarkMain.h"
#include "FirstFrameClock.h"
#include "LargeScene.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace
{
std::string g_home;

// What one run of a program took: milliseconds from just before its launch to the
// moment the benchmark waits for (a file written, or a first frame shown), and the
// program's peak resident size over its whole run, in MiB.
struct SRunCost
{
    double ms = 0.0;
    double peakMiB = 0.0;
    double endMs = 0.0; ///< launch to the program's end
};

// The process's environment with HOME set to home (unchanged when home is empty).
std::vector<std::string> EnvironmentWithHome(const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (home.empty() || std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    if (!home.empty())
        env.push_back("HOME=" + home);
    return env;
}

// The child's peak is taken from wait4, which counts the peak of the process it was started
// from, up to the exec, as a floor: this benchmark's own, which stays small.
pid_t Spawn(const std::vector<std::string>& arguments, int outputTo, const std::string& home = std::string())
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputTo >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputTo, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = EnvironmentWithHome(home);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

// Waits for the end of pid; its peak resident size in MiB (/usr/bin/time's %M, which is in
// KiB, over 1024). Throws unless it ends with status 0.
double Reap(pid_t pid, const std::string& program)
{
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("lost " + program);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed");
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs program with its arguments; the time is taken when the file name in folder has
// been written and closed.
SRunCost RunUntilWritten(const std::vector<std::string>& arguments, const std::string& folder,
                         const std::string& name, const std::string& home)
{
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0)
        throw std::runtime_error("cannot watch " + folder);
    const int64_t start = MonotonicNanoseconds();
    const pid_t pid = Spawn(arguments, -1, home);
    int64_t written = 0;
    alignas(inotify_event) char buffer[4096];
    while (written == 0)
    {
        pollfd ready = {watch, POLLIN, 0};
        if (poll(&ready, 1, 500) == 0)
        {
            // Ended without writing it?
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                close(watch);
                throw std::runtime_error(arguments[0] + " ended without writing " + name);
            }
            continue;
        }
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len && name == event->name)
                written = MonotonicNanoseconds();
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    SRunCost cost;
    cost.ms = static_cast<double>(written - start) / 1e6;
    cost.peakMiB = Reap(pid, arguments[0]);
    cost.endMs = static_cast<double>(MonotonicNanoseconds() - start) / 1e6;
    return cost;
}

// Runs a probe that prints the time of its first frame; the time is that frame's, and
// the run ends right after it.
/// Everything the other end writes to fd until it closes; closes fd.
std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

SRunCost RunUntilFirstFrame(const std::string& program, const std::string& home = std::string())
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    const int64_t start = MonotonicNanoseconds();
    const pid_t pid = Spawn({program}, out[1], home);
    close(out[1]);
    const std::string text = ReadToEnd(out[0]);
    SRunCost cost;
    cost.peakMiB = Reap(pid, program);
    cost.endMs = static_cast<double>(MonotonicNanoseconds() - start) / 1e6;
    const size_t at = text.find("first_frame_ns=");
    if (at == std::string::npos)
        throw std::runtime_error(program + " reported no first frame");
    const long long frame = std::atoll(text.c_str() + at + std::strlen("first_frame_ns="));
    cost.ms = static_cast<double>(frame - start) / 1e6;
    return cost;
}

// The large scene, written once into the run's folder by a child process: making it takes
// some 70 MB, which would otherwise stay in this process's peak and so in the floor under
// every program's peak it starts.
const std::string& LargeScenePath()
{
    static const std::string path = []
    {
        const std::string p = g_home + "/large.kiv";
        const pid_t writer = fork();
        if (writer == 0)
            _exit(benchscene::WriteLargeScene(p) ? 0 : 1);
        int status = 0;
        if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("cannot write the large scene");
        return p;
    }();
    return path;
}

// The command opening the large scene and writing its screenshot in HOME home, launch to
// written file; the file must hold something.
SRunCost OpenLargeSceneWithScreenshot(const std::string& home)
{
    const std::string shot = g_home + "/large.bmp";
    std::remove(shot.c_str());
    const SRunCost cost =
        RunUntilWritten({MOX_PROGRAM, "--screenshot=" + shot, LargeScenePath()}, g_home, "large.bmp", home);
    struct stat info;
    if (stat(shot.c_str(), &info) != 0 || info.st_size == 0)
        throw std::runtime_error("no screenshot written");
    return cost;
}

// A new empty HOME below the run's folder.
std::string NewHome(const char* kind)
{
    std::string pattern = g_home + "/home-" + kind + "-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("cannot make a HOME in " + g_home);
    return pattern;
}

enum EHome
{
    eFreshHome,
    eSavedHome
};

// The command in each iteration, in a fresh HOME each time (eFreshHome) or in one HOME where
// an untimed run before saved the settings and layout (eSavedHome), and the bare program
// after it, alternately, so load changes hit both alike. The bare program gets a HOME of the
// same kind: with a fresh one it compiles the shaders Qt keeps in its cache there. The ratio sets the command's launch
// to its written file beside the bare program's whole run (launch, one frame cleared and
// shown, end): a run that ends once its one result is there, each. The bare program's
// launch to its frame alone, the command's launch to its end, and both peaks (the mean of
// the runs and the highest) are reported beside.
void BM_OpenLargeSceneScreenshot(benchmark::State& state)
{
    const bool saved = state.range(0) == eSavedHome;
    double kalmir = 0.0, kalmirEnd = 0.0, bare = 0.0, bareFrame = 0.0;
    double kalmirPeak = 0.0, barePeak = 0.0, kalmirPeakMax = 0.0, barePeakMax = 0.0;
    std::string savedHome;
    try
    {
        if (saved)
        {
            savedHome = NewHome("saved");
            OpenLargeSceneWithScreenshot(savedHome);
            RunUntilFirstFrame(MOX_STARTUP_PROBE_BARE_GL, savedHome);
        }
        for (auto _ : state)
        {
            const std::string home = saved ? savedHome : NewHome("fresh");
            const SRunCost k = OpenLargeSceneWithScreenshot(home);
            if (!saved)
                std::filesystem::remove_all(home);
            const std::string bareHome = saved ? savedHome : NewHome("fresh");
            const SRunCost b = RunUntilFirstFrame(MOX_STARTUP_PROBE_BARE_GL, bareHome);
            if (!saved)
                std::filesystem::remove_all(bareHome);
            kalmir += k.ms;
            kalmirEnd += k.endMs;
            bare += b.endMs;
            bareFrame += b.ms;
            kalmirPeak += k.peakMiB;
            barePeak += b.peakMiB;
            kalmirPeakMax = std::max(kalmirPeakMax, k.peakMiB);
            barePeakMax = std::max(barePeakMax, b.peakMiB);
        }
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    if (!savedHome.empty())
        std::filesystem::remove_all(savedHome);
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(saved ? "saved settings and layout" : "fresh HOME");
    state.counters["triangles"] = benchscene::c_Meshes * benchscene::c_TrianglesPerMesh;
    state.counters["moxkalmir_to_file_ms"] = kalmir / n;
    state.counters["moxkalmir_to_end_ms"] = kalmirEnd / n;
    state.counters["bare_qt_gl_to_end_ms"] = bare / n;
    state.counters["bare_qt_gl_to_frame_ms"] = bareFrame / n;
    state.counters["ratio"] = bare > 0.0 ? kalmir / bare : 0.0;
    state.counters["ratio_to_bare_frame"] = bareFrame > 0.0 ? kalmir / bareFrame : 0.0;
    state.counters["moxkalmir_peak_MiB"] = kalmirPeak / n;
    state.counters["moxkalmir_peak_max_MiB"] = kalmirPeakMax;
    state.counters["bare_qt_gl_peak_MiB"] = barePeak / n;
    state.counters["bare_qt_gl_peak_max_MiB"] = barePeakMax;
}
// Starts program, reads its output to the end and returns the time from just
// before the start to the first frame it reports, in milliseconds.
double StartToFirstFrameMs(const char* program)
{
    return RunUntilFirstFrame(program).ms;
}

void Run(benchmark::State& state, const char* program)
{
    for (auto _ : state)
    {
        try
        {
            state.SetIterationTime(StartToFirstFrameMs(program) / 1000.0);
        }
        catch (const std::exception& e)
        {
            state.SkipWithError(e.what());
            break;
        }
    }
}

void BM_StartToFirstFrame_MOXKalmir(benchmark::State& state)
{
    Run(state, MOX_STARTUP_PROBE_KALMIR);
}
void BM_StartToFirstFrame_BareQtGL(benchmark::State& state)
{
    Run(state, MOX_STARTUP_PROBE_BARE_GL);
}

// Both programs alternately in each iteration, so load changes hit both alike.
void BM_StartToFirstFrame_Ratio(benchmark::State& state)
{
    double kalmir = 0.0;
    double bare = 0.0;
    for (auto _ : state)
    {
        try
        {
            kalmir += StartToFirstFrameMs(MOX_STARTUP_PROBE_KALMIR);
            bare += StartToFirstFrameMs(MOX_STARTUP_PROBE_BARE_GL);
        }
        catch (const std::exception& e)
        {
            state.SkipWithError(e.what());
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["moxkalmir_ms"] = kalmir / n;
    state.counters["bare_qt_gl_ms"] = bare / n;
    state.counters["ratio"] = bare > 0.0 ? kalmir / bare : 0.0;
}

BENCHMARK(BM_OpenLargeSceneScreenshot)
    ->ArgName("saved")
    ->Arg(eFreshHome)
    ->Arg(eSavedHome)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_StartToFirstFrame_MOXKalmir)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstFrame_BareQtGL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstFrame_Ratio)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    if (!RestartUnderXvfbWithoutDisplay(argc, argv))
        return 1;
    // The programs' settings go to a HOME of the run's own unless a case gives one; every
    // start in it after the first restores what the one before saved, as a user's would.
    char home[] = "/tmp/mox-bench-startup-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    g_home = home;
    setenv("HOME", home, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int status = RunSelectedBenchmarks(argc, argv);
    const std::string remove = "rm -rf '" + g_home + "'";
    return std::system(remove.c_str()) == 0 ? status : 1;
}
