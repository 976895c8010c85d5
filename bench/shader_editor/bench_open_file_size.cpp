// What the editor's File > Open costs for a file far too large for it, chosen by mistake (a
// capture, a video; here a sparse file of 2 GiB, which takes no room on the disk), beside the same
// open of an ordinary shader file as the peer, in the same run.
//
// - "ms": the time OnOpenFile holds the window (the median of the rounds);
// - "peak_growth_MB": how far the peak of the process's memory rose above what it held before the
//   open (the peak is reset before each round where the kernel allows it);
// - quality: "opened" (1 when a tab came), "said_why" (1 when the message gave the file's size and
//   that it is too large; the small file has no message and counts 0).
#include "WidgetBenchmarkMain.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorDelegate.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

class CQuietDelegate : public IShaderEditorDelegate
{
public:
    QString lastError;
    int DoModifiedDocumentRequest(bool) override { return 0x800000; }
    int DoPrintDialog(QPrinter*, bool) override { return 0; }
    bool DoFileSaveAs(QString&, const QString&) override { return false; }
    bool DoFileOpen(QStringList&) override { return false; }
    void IOError(const QString&, const QString& details) override { lastError = details; }
};

// A value in KiB of /proc/self/status ("VmHWM:", "VmRSS:"); 0 when unknown.
long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Resets the peak of the process's memory to what it holds now (Linux 4.0 and later).
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

QString MakeFile(const QTemporaryDir& dir, bool large)
{
    const QString path = dir.filePath(large ? QStringLiteral("capture.fsh") : QStringLiteral("shader.fsh"));
    const std::string name = QFile::encodeName(path).toStdString();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString();
    bool made = false;
    if (large)
        made = ::ftruncate(fd, off_t(1) << 31) == 0;
    else
    {
        std::string text = "precision mediump float;\nvoid main()\n{\n";
        while (text.size() < 4000)
            text += "    gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0);\n";
        text += "}\n";
        made = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    return ::close(fd) == 0 && made ? path : QString();
}

void BM_OpenThroughTheEditor(benchmark::State& state)
{
    const bool large = state.range(0) != 0;
    state.SetLabel(large ? "sparse_2GiB" : "small_peer");
    QTemporaryDir dir;
    const QString path = MakeFile(dir, large);
    if (path.isEmpty())
    {
        state.SkipWithError("cannot make the file");
        return;
    }
    std::vector<double> ms;
    double peakGrowthMB = 0;
    bool opened = false;
    bool saidWhy = false;
    for (auto _ : state)
    {
        CQuietDelegate delegate;
        CShaderEditor editor(CShaderEditor::Tabbed, &delegate);
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        const bool ok = editor.OnOpenFile(path);
        const qint64 ns = clock.nsecsElapsed();
        const long peak = StatusKiB("VmHWM:");
        state.SetIterationTime(ns / 1e9);
        ms.push_back(ns / 1e6);
        peakGrowthMB = std::max(peakGrowthMB, std::max(0L, peak - before) / 1024.0);
        opened = ok && editor.TabCount() == 1;
        saidWhy = delegate.lastError.contains(QStringLiteral("too large"), Qt::CaseInsensitive) &&
                  delegate.lastError.contains(QStringLiteral("2147483648 bytes"));
        editor.OnCloseAllTabs(false);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["peak_growth_MB"] = peakGrowthMB;
    state.counters["opened"] = opened ? 1 : 0;
    state.counters["said_why"] = saidWhy ? 1 : 0;
}

BENCHMARK(BM_OpenThroughTheEditor)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
