// How long the editor panel holds the event loop, measured in the shown panel
// (run it under xvfb-run; without a display it falls back to the offscreen
// platform) beside a plain QPlainTextEdit given the same font, text and typing.
//
// - Open: time from handing the text over until the first paint of the text
//   has finished ("open_ms", the median of the rounds), and the longest stall
//   of the event loop after that while the colouring of the rest goes on
//   ("stall_ms"); "open_vs_plain" is the median open time over the plain
//   editor's, measured in the same rounds.
// - CommentAtTop: "/*" typed at the very top of a shader that closes no block
//   comment below (every line turns into comment), then "*/" typed after it
//   (every line turns back); "open_stall_ms" and "close_stall_ms" are the
//   longest gaps seen by a 1 ms timer from the typing until the colouring has
//   caught up, "catch_up_ms" the time until then; "longest_slice_ms" is the
//   longest colouring slice the panel's highlighter timed itself.
// Beside "plain" and "panel" runs "panel_at_once": the panel colouring every
// edit at once, as QSyntaxHighlighter does.
// - Keystroke: one character typed into the middle of a visible line and
//   removed again; "ms_per_key" is the time the key events take (highlighting
//   included, painting not), goal at most 1 ms.
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderHighlighter.h"
#include "PaintSpy.h"
#include "StallWatch.h"
#include "WidgetBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <vector>
#include <functional>
#include <memory>

namespace
{
enum EEditor
{
    ePlain = 0,
    ePanel = 1,
    // The panel colouring every edit at once, on to the last line it reaches.
    ePanelAtOnce = 2,
};

const char* const c_editorNames[] = {"plain", "panel", "panel_at_once"};

QString Shader(int lines)
{
    static const char* const body[] = {
        "    vec4 colour = texture2D(sTexture, vTexCoord) * mix(a, b, 0.5); // sample",
        "    float fog = clamp((gl_FragCoord.z - 0.25) * 1.5f, 0.0, 1.0);",
        "    highp vec3 n = normalize(vNormal);",
        "#ifdef USE_FOG",
        "    colour.rgb = mix(colour.rgb, uFogColour, fog);",
        "#endif",
        "    if (colour.a < 0.01) discard;",
        "    gl_FragColor = colour;",
    };
    QString text = QStringLiteral("precision mediump float;\nuniform sampler2D sTexture;\nvoid main()\n{\n");
    for (int i = 4; i < lines - 1; ++i)
        text += QString::fromUtf8(body[i % 8]) + QLatin1Char('\n');
    text += QStringLiteral("}");
    return text;
}

struct SWindow
{
    std::unique_ptr<QPlainTextEdit> editor;
    CShaderEditPanel* panel = nullptr;

    explicit SWindow(EEditor kind)
    {
        if (kind == ePlain)
        {
            editor = std::make_unique<QPlainTextEdit>();
            CShaderEditPanel reference(nullptr, QString());
            editor->setFont(reference.font());
            editor->setLineWrapMode(QPlainTextEdit::NoWrap);
            editor->setWordWrapMode(QTextOption::NoWrap);
        }
        else
        {
            panel = new CShaderEditPanel(nullptr, QString());
            editor.reset(panel);
            if (kind == ePanelAtOnce)
                Highlighter()->SetBackgroundColouring(false);
        }
        editor->resize(900, 700);
        editor->show();
        if (!QTest::qWaitForWindowExposed(editor.get()))
            qWarning("the editor window was not exposed");
    }

    CShaderHighlighter* Highlighter() const
    {
        return panel ? panel->document()->findChild<CShaderHighlighter*>() : nullptr;
    }

    // Both take the bytes of a file: the plain editor decodes them as the
    // panel does.
    void SetText(const QByteArray& bytes)
    {
        if (panel)
            panel->SetContent(bytes);
        else
            editor->setPlainText(QString::fromUtf8(bytes.constData(), bytes.size()));
    }
};

// Runs the event loop until done() holds (checked between events), then for
// a further settle time, so that late work is seen too.
void RunUntil(const std::function<bool()>& done, int settleMs = 30)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < settleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// True once the colouring has caught up: the last line shows what its text
// calls for (in a comment: the comment colour, else the code colours).
bool LastLineColoured(QPlainTextEdit& editor, bool commented)
{
    const QTextBlock last = editor.document()->lastBlock().previous();
    const QVector<QTextLayout::FormatRange> formats = last.layout()->formats();
    if (formats.isEmpty())
        return false;
    const bool isComment = formats.size() == 1 && formats[0].start == 0 &&
                           formats[0].length == last.length() - 1 &&
                           formats[0].format.foreground().color() == QColor(0, 108, 0);
    return isComment == commented;
}

struct SOpening
{
    double openMs = 0;
    double stallMs = 0;
};

// Opens text in a new window of the kind: the time until the text is first
// painted, then the longest stall until the colouring has caught up.
SOpening Open(EEditor kind, const QByteArray& text)
{
    SWindow window(kind);
    RunUntil([] { return true; });
    CPaintSpy spy;
    window.editor->viewport()->installEventFilter(&spy);
    QElapsedTimer open;
    open.start();
    window.SetText(text);
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    SOpening result;
    result.openMs = open.nsecsElapsed() / 1e6;
    CStallWatch watch;
    watch.Start();
    RunUntil([&] { return kind == ePlain || LastLineColoured(*window.editor, false); });
    result.stallMs = watch.StopMs();
    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each round opens the text in the plain editor and in the kind measured, one
// right after the other, so that both meet the same load.
void BM_Open(benchmark::State& state)
{
    const EEditor kind = EEditor(state.range(0));
    const int lines = int(state.range(1));
    const QByteArray text = Shader(lines).toUtf8();
    std::vector<double> opens, plainOpens;
    double stallMs = 0;
    for (auto _ : state)
    {
        const SOpening opened = Open(kind, text);
        opens.push_back(opened.openMs);
        stallMs = std::max(stallMs, opened.stallMs);
        if (kind != ePlain)
        {
            state.PauseTiming();
            plainOpens.push_back(Open(ePlain, text).openMs);
            state.ResumeTiming();
        }
    }
    state.SetLabel(c_editorNames[kind]);
    state.counters["open_ms"] = Median(opens);
    state.counters["stall_ms"] = stallMs;
    if (kind != ePlain)
        state.counters["open_vs_plain"] = Median(opens) / Median(plainOpens);
}

void BM_CommentAtTop(benchmark::State& state)
{
    const EEditor kind = EEditor(state.range(0));
    const int lines = int(state.range(1));
    double openStall = 0, closeStall = 0, catchUp = 0, longestSlice = 0;
    for (auto _ : state)
    {
        SWindow window(kind);
        window.SetText(Shader(lines).toUtf8());
        RunUntil([&] { return kind == ePlain || LastLineColoured(*window.editor, false); });
        window.editor->moveCursor(QTextCursor::Start);

        CStallWatch watch;
        watch.Start();
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(0, [&] { QTest::keyClicks(window.editor.get(), QStringLiteral("/*")); });
        RunUntil([&] { return kind == ePlain ? clock.elapsed() > 5 : LastLineColoured(*window.editor, true); },
                 0);
        catchUp = std::max(catchUp, clock.nsecsElapsed() / 1e6);
        RunUntil([] { return true; });
        openStall = std::max(openStall, watch.StopMs());

        watch.Start();
        clock.start();
        QTimer::singleShot(0, [&] { QTest::keyClicks(window.editor.get(), QStringLiteral("*/")); });
        RunUntil([&] { return kind == ePlain ? clock.elapsed() > 5 : LastLineColoured(*window.editor, false); },
                 0);
        catchUp = std::max(catchUp, clock.nsecsElapsed() / 1e6);
        RunUntil([] { return true; });
        closeStall = std::max(closeStall, watch.StopMs());
        if (CShaderHighlighter* highlighter = window.Highlighter())
            longestSlice = std::max(longestSlice, highlighter->SliceStatistics().longestSlice / 1e6);
    }
    state.SetLabel(c_editorNames[kind]);
    if (kind == ePanel)
        state.counters["longest_slice_ms"] = longestSlice;
    state.counters["open_stall_ms"] = openStall;
    state.counters["close_stall_ms"] = closeStall;
    state.counters["catch_up_ms"] = kind == ePlain ? 0 : catchUp;
}

void BM_Keystroke(benchmark::State& state)
{
    const EEditor kind = EEditor(state.range(0));
    const int lines = int(state.range(1));
    SWindow window(kind);
    window.SetText(Shader(lines).toUtf8());
    RunUntil([&] { return kind == ePlain || LastLineColoured(*window.editor, false); });
    QTextCursor cursor(window.editor->document()->findBlockByNumber(lines / 2));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 12);
    window.editor->setTextCursor(cursor);
    window.editor->centerCursor();
    RunUntil([] { return true; });

    double seconds = 0;
    long keys = 0;
    for (auto _ : state)
    {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(window.editor.get(), Qt::Key_X);
        QTest::keyClick(window.editor.get(), Qt::Key_Backspace);
        seconds += clock.nsecsElapsed() / 1e9;
        keys += 2;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(c_editorNames[kind]);
    state.counters["ms_per_key"] = keys ? seconds / keys * 1000 : 0;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int lines : {10000, 100000})
        for (int kind : {ePlain, ePanel, ePanelAtOnce})
            b->Args({kind, lines});
}

BENCHMARK(BM_Open)->Apply(Sizes)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentAtTop)->Apply(Sizes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Apply(Sizes)->Iterations(200)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
