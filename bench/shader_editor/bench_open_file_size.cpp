// What the editor's File > Open, and typing into the tab then, cost by the size of the file, in
// the shown editor, beside the same of an ordinary shader file of 4 KB as the peer, in the same run:
// - "lines_at_limit": the largest file a tab opens (CShaderEditPanel::FileSizeLimit()), lines of
//   shader text; "one_line_at_limit": the same bytes with a space for every line end, one line;
// - "long_lines_at_limit": the same bytes in lines of 20,000 characters (an effect file of long
//   lines, which a scene loads);
// - "lines_at_2MiB", "long_lines_at_2MiB", "one_line_at_2MiB": the same at 2 MiB, what a tab opened
//   before it took every effect file a scene loads, beside which the limit's cost is read;
// - "sparse_1GiB", "sparse_2GiB": a file far too large for a tab, chosen by mistake (a capture, a
//   video; sparse, it takes no room on the disk).
// MOX_BENCH_OPEN_BYTES=n opens files of n bytes instead of the limit (to measure a limit before
// choosing it).
//
// - "ms": the time from the open until the tab has painted its text and the event loop answers
//   again (a zero timer fires; the median of the rounds);
// - "peak_growth_MB": how far the peak of the process's memory rose above what it held before the
//   open, until then (the peak is reset before each round where the kernel allows it);
// - "coloured_s", "stall_ms", "coloured_growth_MB": after the tab shows, the time until the
//   colouring of the rest of the text has ended, the longest stall of the event loop meanwhile,
//   and the peak growth up to then (0 when no tab came);
// - "type_ms": after that, the longest of ten keystrokes typed in the middle of the text, from the
//   key until the tab has painted it and the event loop answers again (0 when no tab came);
// - "mark_ms": after that, with the cursor on a word of nearly every line ("colour") in the
//   middle of the text, the marking of that word's matches until the tab has painted them and the
//   event loop answers again (0 when no tab came);
// - quality: "opened" (1 when a tab came), "said_why" (1 when the message gave the file's size and
//   that it is too large; a file that opens has no message and counts 0).
#include "PaintSpy.h"
#include "PeakMemory.h"
#include "StallWatch.h"
#include "WidgetBenchmarkMain.h"
#include "EditorBenchSupport.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorDelegate.h"
#include "shader_editor/ShaderHighlighter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace editorbench;


enum EFile
{
    eSmallPeer = 0,
    eLinesAtLimit = 1,
    eOneLineAtLimit = 2,
    eSparse1GiB = 3,
    eSparse2GiB = 4,
    eLinesAt2MiB = 5,
    eOneLineAt2MiB = 6,
    eLongLinesAtLimit = 7,
    eLongLinesAt2MiB = 8,
};

const char* const c_fileNames[] = {"small_peer",       "lines_at_limit",     "one_line_at_limit",
                                   "sparse_1GiB",      "sparse_2GiB",        "lines_at_2MiB",
                                   "one_line_at_2MiB", "long_lines_at_limit", "long_lines_at_2MiB"};

// The length of a line in the files of long lines.
constexpr size_t c_longLine = 20000;

uint64_t LimitBytes()
{
    const char* given = std::getenv("MOX_BENCH_OPEN_BYTES");
    return given && *given ? std::strtoull(given, nullptr, 10) : CShaderEditPanel::FileSizeLimit();
}

// Lines of shader text, size bytes in all (newlines turned to spaces for one line; lines of
// lineLength characters when that is not 0).
std::string ShaderText(uint64_t size, bool oneLine, size_t lineLength = 0)
{
    static const char* const body[] = {
        "    vec4 colour = texture2D(sTexture, vTexCoord) * mix(a, b, 0.5); // sample\n",
        "    float fog = clamp((gl_FragCoord.z - 0.25) * 1.5, 0.0, 1.0);\n",
        "    highp vec3 n = normalize(vNormal);\n",
        "#ifdef USE_FOG\n",
        "    colour.rgb = mix(colour.rgb, uFogColour, fog);\n",
        "#endif\n",
        "    if (colour.a < 0.01) discard;\n",
        "    gl_FragColor = colour;\n",
    };
    std::string text = "precision mediump float;\nuniform sampler2D sTexture;\nvoid main()\n{\n";
    text.reserve(size);
    for (size_t i = 0; text.size() < size; ++i)
        text += body[i % 8];
    text.resize(size);
    if (size > 0)
        text.back() = '}';
    if (oneLine || lineLength)
        std::replace(text.begin(), text.end(), '\n', ' ');
    for (size_t end = lineLength; lineLength && end < text.size(); end += lineLength)
        text[end - 1] = '\n';
    return text;
}

QString MakeFile(const QTemporaryDir& dir, EFile kind, uint64_t* size)
{
    const QString path = dir.filePath(QString::fromLatin1(c_fileNames[kind]) + QStringLiteral(".fsh"));
    const std::string name = QFile::encodeName(path).toStdString();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString();
    bool made = false;
    if (kind == eSparse1GiB || kind == eSparse2GiB)
    {
        *size = uint64_t(1) << (kind == eSparse1GiB ? 30 : 31);
        made = ::ftruncate(fd, off_t(*size)) == 0;
    }
    else
    {
        const bool at2MiB = kind == eLinesAt2MiB || kind == eOneLineAt2MiB || kind == eLongLinesAt2MiB;
        const uint64_t bytes = kind == eSmallPeer ? 4000 : at2MiB ? uint64_t(2) << 20 : LimitBytes();
        const bool longLines = kind == eLongLinesAtLimit || kind == eLongLinesAt2MiB;
        const std::string text =
            ShaderText(bytes, kind == eOneLineAtLimit || kind == eOneLineAt2MiB, longLines ? c_longLine : 0);
        *size = text.size();
        made = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    return ::close(fd) == 0 && made ? path : QString();
}

struct SRound
{
    double ms = 0;
    double peakGrowthMB = 0;
    double colouredS = 0;
    double stallMs = 0;
    double colouredGrowthMB = 0;
    double typeMs = 0;
    double markMs = 0;
    bool opened = false;
    QString error;
};

// The longest of ten keystrokes typed in the middle of the panel's text, each until it is painted
// and the event loop answers again.
double TypeInTheMiddle(CShaderEditPanel* panel)
{
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(panel->document()->characterCount() / 2);
    panel->setTextCursor(cursor);
    panel->setFocus();
    UntilTheLoopAnswers();
    double longest = 0;
    for (int i = 0; i < 10; ++i)
    {
        QElapsedTimer key;
        key.start();
        CPaintSpy spy;
        panel->viewport()->installEventFilter(&spy);
        QTest::keyClick(panel, Qt::Key_A);
        while (!spy.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        UntilTheLoopAnswers();
        longest = std::max(longest, key.nsecsElapsed() / 1e6);
    }
    return longest;
}

// The marking of the matches of a common word under the cursor in the middle of the text, until
// it is painted and the event loop answers again.
double MarkACommonWord(CShaderEditor* editor, CShaderEditPanel* panel)
{
    const QTextCursor word = panel->document()->find(QStringLiteral("colour"),
                                                     panel->document()->characterCount() / 2);
    if (word.isNull())
        return 0;
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(word.selectionStart() + 1);
    panel->setTextCursor(cursor);
    UntilTheLoopAnswers();
    QElapsedTimer clock;
    clock.start();
    CPaintSpy spy;
    panel->viewport()->installEventFilter(&spy);
    editor->OnHighlightCursorMatches();
    panel->viewport()->update();
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    UntilTheLoopAnswers();
    return clock.nsecsElapsed() / 1e6;
}

SRound OpenOnce(const QString& path)
{
    CQuietDelegate delegate;
    CShaderEditor editor(CShaderEditor::Tabbed, &delegate);
    editor.resize(900, 700);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        qWarning("the editor window was not exposed");
    UntilTheLoopAnswers();

    SRound round;
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const bool ok = editor.OnOpenFile(path);
    CShaderEditPanel* panel = editor.CurrentEditPanel();
    round.opened = ok && panel && editor.TabCount() == 1;
    if (round.opened)
    {
        CPaintSpy spy;
        panel->viewport()->installEventFilter(&spy);
        panel->viewport()->update();
        while (!spy.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    UntilTheLoopAnswers();
    round.ms = clock.nsecsElapsed() / 1e6;
    round.peakGrowthMB = std::max(0L, StatusKiB("VmHWM:") - before) / 1024.0;

    if (round.opened)
    {
        const auto* highlighter = panel->document()->findChild<CShaderHighlighter*>();
        CStallWatch watch;
        watch.Start();
        while (highlighter && highlighter->IsColouringPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        round.stallMs = watch.StopMs();
        round.colouredS = clock.nsecsElapsed() / 1e9;
        round.colouredGrowthMB = std::max(0L, StatusKiB("VmHWM:") - before) / 1024.0;
        round.typeMs = TypeInTheMiddle(panel);
        round.markMs = MarkACommonWord(&editor, panel);
    }
    round.error = delegate.lastError;
    editor.OnCloseAllTabs(false);
    return round;
}

void BM_OpenThroughTheEditor(benchmark::State& state)
{
    const EFile kind = EFile(state.range(0));
    state.SetLabel(c_fileNames[kind]);
    QTemporaryDir dir;
    uint64_t size = 0;
    const QString path = MakeFile(dir, kind, &size);
    if (path.isEmpty())
    {
        state.SkipWithError("cannot make the file");
        return;
    }
    std::vector<double> ms;
    SRound worst;
    for (auto _ : state)
    {
        const SRound round = OpenOnce(path);
        state.SetIterationTime(round.ms / 1e3);
        ms.push_back(round.ms);
        worst.peakGrowthMB = std::max(worst.peakGrowthMB, round.peakGrowthMB);
        worst.colouredS = std::max(worst.colouredS, round.colouredS);
        worst.stallMs = std::max(worst.stallMs, round.stallMs);
        worst.colouredGrowthMB = std::max(worst.colouredGrowthMB, round.colouredGrowthMB);
        worst.typeMs = std::max(worst.typeMs, round.typeMs);
        worst.markMs = std::max(worst.markMs, round.markMs);
        worst.opened = round.opened;
        worst.error = round.error;
        // The memory the round took goes back before the next one is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["bytes"] = double(size);
    state.counters["ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["peak_growth_MB"] = worst.peakGrowthMB;
    state.counters["coloured_s"] = worst.colouredS;
    state.counters["stall_ms"] = worst.stallMs;
    state.counters["coloured_growth_MB"] = worst.colouredGrowthMB;
    state.counters["type_ms"] = worst.typeMs;
    state.counters["mark_ms"] = worst.markMs;
    state.counters["opened"] = worst.opened ? 1 : 0;
    state.counters["said_why"] = worst.error.contains(QStringLiteral("too large"), Qt::CaseInsensitive) &&
                                         worst.error.contains(QStringLiteral("(%1 bytes)").arg(size))
                                     ? 1
                                     : 0;
}

// The peer and the files refused at once take little time: three rounds. A file at the limit
// takes seconds a round: one.
BENCHMARK(BM_OpenThroughTheEditor)
    ->Arg(eSmallPeer)
    ->Arg(eSparse1GiB)
    ->Arg(eSparse2GiB)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenThroughTheEditor)
    ->Arg(eLinesAt2MiB)
    ->Arg(eLinesAtLimit)
    ->Arg(eLongLinesAt2MiB)
    ->Arg(eLongLinesAtLimit)
    ->Arg(eOneLineAt2MiB)
    ->Arg(eOneLineAtLimit)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
