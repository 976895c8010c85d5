// How long the main window stops answering, and how much memory it takes,
// while the editor's compile runs a compiler that floods its output. The
// whole road of a compile request runs in the shown window: the request, the
// compile on the pool thread through the selected configuration and the
// compiler runner, the controller's hand-over to the window's thread, and the
// compiler log dock. The compiler is the flooding stand-in, given as the
// editor's custom compiler path (run it under xvfb-run; without a display it
// falls back to the offscreen platform).
//
// Cases, by the stand-in's output:
//   normal         a few error lines (about 2 KB): the peer, the same road with
//                  a compiler that says what compilers usually say
//   lines_12MB     12 MB of error lines
//   lines_40MB     40 MB of error lines
//   one_line_40MB  one line of 40 MB
// Counters: "stall_ms", the longest gap of the window's event loop from the
// request until its end and until the log dock's text has stayed as it is for
// half a second (taken in, laid out and painted); "peak_mb", the growth of the
// process's peak resident memory over the same time (the stand-in runs as a
// process of its own); and what the user is shown: "log_lines", the lines in
// the log dock, and "left_out", 1 when the dock says how much of the output
// was left out. Every case runs three rounds; the figures are the worst round's.
#include "app/MOXKalmirWindow.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "StallWatch.h"
#include "WidgetBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace
{
struct SCase
{
    const char* name;
    const char* arguments;
};

const SCase c_cases[] = {
    {"normal", "--lines 2000"},
    {"lines_12MB", "--lines 12582912"},
    {"lines_40MB", "--lines 41943040"},
    {"one_line_40MB", "--line 41943040"},
};

const char c_shader[] = "precision mediump float;\nvoid main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Sets the peak resident memory back to what is resident now.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qWarning("the peak resident memory could not be reset");
}

// Runs the event loop for ms milliseconds.
void Settle(int ms)
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until the document has not changed for quietMs: the
// log has come in whole, however it is put into the view.
void SettleDocument(const QTextDocument* document, int quietMs)
{
    QElapsedTimer quiet;
    quiet.start();
    const QMetaObject::Connection changes =
        QObject::connect(document, &QTextDocument::contentsChanged, [&quiet] { quiet.start(); });
    while (quiet.elapsed() < quietMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(changes);
}

void BM_CompileFlood(benchmark::State& state)
{
    const SCase& c = c_cases[state.range(0)];
    CShaderEditController* editor = CShaderEditController::GetController();
    auto compilerPrints = [editor](const char* arguments)
    { editor->m_compilerPath = QStringLiteral("\"%1\" %2").arg(QStringLiteral(MOX_FLOOD_COMPILER), arguments); };

    MOXKalmirWindow window;
    window.resize(1200, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    Settle(200);

    qint64 done = 0;
    QObject::connect(editor, &CShaderEditController::sig_compileRequestDone, &window,
                     [&done](qint64 id) { done = id; });
    auto waitForEnd = [&done](qint64 id)
    {
        QElapsedTimer bound;
        bound.start();
        while (done != id && bound.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done == id;
    };

    // A fragment shader opened in the editor, as the user opens one; its
    // opening asks for a compile of its own, which the rounds do not count,
    // and which the peer's compiler answers: the memory the process already
    // has is the peer's.
    compilerPrints(c_cases[0].arguments);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("flood.fsh"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(c_shader) != qint64(sizeof c_shader - 1))
    {
        state.SkipWithError("the shader could not be written");
        return;
    }
    file.close();
    const qint64 opening = window.LatestCompileRequest();
    CShaderEditPanel* panel = window.ShaderEditor()->OnOpenFile(path) ? window.ShaderEditor()->CurrentEditPanel() : nullptr;
    // The text coming in asks for the compile a moment later.
    const bool asked = panel && QTest::qWaitFor([&] { return window.LatestCompileRequest() != opening; }, 60000);
    if (!asked || !waitForEnd(window.LatestCompileRequest()))
    {
        state.SkipWithError("the shader's opening compile did not run");
        return;
    }
    Settle(500);
    compilerPrints(c.arguments);

    double stallMs = 0;
    double peakMb = 0;
    for (auto _ : state)
    {
        ResetPeak();
        const long before = StatusKb("VmRSS");
        CStallWatch watch;
        watch.Start();
        panel->requestRecompile();
        if (!waitForEnd(window.LatestCompileRequest()))
        {
            state.SkipWithError("the compile never ended");
            return;
        }
        // The dock takes the log in, lays it out and paints it after the result came.
        SettleDocument(window.LogDock()->LogView()->document(), 500);
        stallMs = std::max(stallMs, watch.StopMs());
        peakMb = std::max(peakMb, (StatusKb("VmHWM") - before) / 1024.0);
    }
    const QTextDocument* log = window.LogDock()->LogView()->document();
    state.SetLabel(c.name);
    state.counters["stall_ms"] = stallMs;
    state.counters["peak_mb"] = peakMb;
    state.counters["log_lines"] = log->blockCount();
    state.counters["left_out"] =
        log->toPlainText().contains(QStringLiteral(" of the compiler's output left out ...")) ? 1 : 0;
    if (!log->toPlainText().contains(QStringLiteral("ERROR: 0:")) &&
        !log->toPlainText().contains(QStringLiteral("xxxxxxxxxxxxxxxx")))
        state.SkipWithError(("the log does not show the compiler's output: " + log->toPlainText().left(300).toStdString()).c_str());
}

BENCHMARK(BM_CompileFlood)
    ->DenseRange(0, int(sizeof c_cases / sizeof c_cases[0]) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
