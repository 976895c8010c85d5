// How long the main window stops answering while File > Close All Shaders closes twenty tabs of
// 20,000 lines (about 1 MB each) after a Find All over them, beside its peers in the same run:
// the same Close All without a Find All, and File > Close Shader of one such tab (the figure the
// whole Close All is to stay within, times twenty).
//
// Each iteration opens the tabs in the shown window (untimed: each opened as the user opens a
// file, its compile answered, its colouring going on in the background), runs Find All for "texture2D" (a match on
// every line) through the find dialog and closes it with Escape, as the user does, and then
// times the command from its menu action until every tab is gone, its panel deleted and the
// event loop answers again.
//
// Cases: BM_CloseAll/<tabs>/<find all: 1 or 0>, BM_CloseOne/<find all>.
// Counters: "whole_ms", the time of the command to its end; "stall_ms", the longest wait of the
// event loop meanwhile (goal: under 100); BM_CloseOne also "times_20_ms", its whole time times
// twenty.
//
// Beside them, typing in the first seconds after opening large tabs, while they are still being
// coloured in the background: BM_TypeLetter/<tabs> opens the tabs (untimed) and types letters
// into the tab in front, one per turn of the event loop, as long as a tab still waits for colours
// (at most c_letters). Counters: "key_ms", the longest time from a key to the loop answering after
// it; "stall_ms", the longest wait of the loop while typing; "colouring_tabs", the tabs still
// waiting for colours at the first key. Its peer is the same with one tab open.
//
// Every case runs three rounds; the figures are the worst round's. Without a display it restarts
// itself under Xvfb.
#include "EventLoopSpin.h"
#include "ShaderTabFiles.h"
#include "StallWatch.h"
#include "WidgetBenchmarkMain.h"

#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderHighlighter.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace
{
constexpr int c_lines = 20000;
constexpr int c_rounds = 3;
constexpr int c_boundMs = 600000;
constexpr int c_letters = 40;

// A fragment shader of about 1 MB that compiles without a message: each body line holds one match.
QByteArray LargeShader()
{
    QByteArray text = "precision mediump float;\nuniform sampler2D sampler;\nuniform vec4 tint;\n"
                      "varying vec2 uv;\nvoid main()\n{\n    vec4 colour = vec4(0.0);\n";
    for (int i = 7; i < c_lines - 2; ++i)
        text += "    colour += texture2D(sampler, uv * 0.5) * tint * 0.25;\n";
    text += "    gl_FragColor = colour;\n}\n";
    return text;
}

bool WaitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, c_boundMs);
}

// The tabs' files, or none (the case skipped with an error) when they could not be written.
QStringList WriteLargeShaders(benchmark::State& state, const QTemporaryDir& folder, int tabs)
{
    const QStringList paths = WriteShaderFiles(folder, QStringLiteral("large%1.fsh"), LargeShader(), tabs);
    if (paths.isEmpty())
        state.SkipWithError("the shaders could not be written");
    return paths;
}

// The window shown at the size every case measures it at.
void ShowWindow(MOXKalmirWindow& window)
{
    window.resize(1200, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
}

// Closes every tab between the timed steps, and waits until their panels are deleted.
void CloseAllUntimed(benchmark::State& state, MOXKalmirWindow& window)
{
    state.PauseTiming();
    window.ShaderEditor()->OnCloseAllTabs(false);
    WaitFor([] { return PanelsAlive() == 0; });
    state.ResumeTiming();
}

// The window with the tabs open, as the user opens files, and their compiles done.
bool OpenTabs(MOXKalmirWindow& window, const QStringList& paths)
{
    CShaderEditor* editor = window.ShaderEditor();
    for (const QString& path : paths)
    {
        if (!editor->OnOpenFile(path))
            return false;
    }
    window.OnShowEditor();
    return WaitFor([&] { return !editor->TypingCompileDue() && !window.CompilesRunning() && !window.RecompileDue(); });
}

// Find All for text in the find dialog the window opens, to its whole count; the dialog then
// closed with Escape.
bool FindAll(MOXKalmirWindow& window, const QString& text)
{
    bool found = false;
    QTimer::singleShot(0, &window,
                       [&]
                       {
                           auto* dialog = qobject_cast<CFindReplaceDialog*>(QApplication::activeModalWidget());
                           if (!dialog)
                               return;
                           dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->setText(text);
                           dialog->findChild<QAbstractButton*>(QStringLiteral("findAll"))->click();
                           found = WaitFor([&] { return !dialog->IsCounting(); });
                           QTest::keyClick(dialog, Qt::Key_Escape);
                       });
    window.findChild<QAction*>(QStringLiteral("actionFind"))->trigger();
    return found;
}

struct SRound
{
    double wholeMs = 0;
    double stallMs = 0;
};

bool Spin(const std::function<bool()>& done)
{
    return SpinUntil(done, c_boundMs);
}

// Triggers the action from the event loop, as the menu does, and times it until no tab of
// those open before is left, its panel deleted, and the loop answers again.
bool TimeClose(MOXKalmirWindow& window, QAction* action, int closing, SRound& round)
{
    CShaderEditor* editor = window.ShaderEditor();
    const int left = editor->TabCount() - closing;
    const int alive = PanelsAlive() - closing;
    CStallWatch watch;
    QElapsedTimer clock;
    watch.Start();
    clock.start();
    QTimer::singleShot(0, action, &QAction::trigger);
    if (!Spin([&] { return editor->TabCount() == left && PanelsAlive() == alive; }))
        return false;
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    if (!Spin([&] { return answered; }))
        return false;
    round.wholeMs = clock.nsecsElapsed() / 1e6;
    round.stallMs = watch.StopMs();
    return true;
}

void Run(benchmark::State& state, int tabs, bool findAll, bool all)
{
    QTemporaryDir folder;
    const QStringList paths = WriteLargeShaders(state, folder, tabs);
    if (paths.isEmpty())
        return;
    MOXKalmirWindow window;
    ShowWindow(window);
    QAction* action = window.findChild<QAction*>(all ? QStringLiteral("actionClose_All_Shaders")
                                                     : QStringLiteral("actionClose_Shader"));
    SRound worst;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (!OpenTabs(window, paths))
        {
            state.SkipWithError("the tabs did not open");
            return;
        }
        if (findAll && !FindAll(window, QStringLiteral("texture2D")))
        {
            state.SkipWithError("Find All did not end");
            return;
        }
        state.ResumeTiming();
        SRound round;
        if (!TimeClose(window, action, all ? tabs : 1, round))
        {
            state.SkipWithError("the tabs did not close");
            return;
        }
        state.SetIterationTime(round.wholeMs / 1000.0);
        worst.wholeMs = std::max(worst.wholeMs, round.wholeMs);
        worst.stallMs = std::max(worst.stallMs, round.stallMs);
        CloseAllUntimed(state, window);
    }
    state.counters["whole_ms"] = worst.wholeMs;
    state.counters["stall_ms"] = worst.stallMs;
    if (!all)
        state.counters["times_20_ms"] = worst.wholeMs * 20;
}

int TabsColouring()
{
    int colouring = 0;
    for (QWidget* widget : QApplication::allWidgets())
    {
        if (auto* panel = qobject_cast<CShaderEditPanel*>(widget))
        {
            const auto* highlighter = panel->document()->findChild<CShaderHighlighter*>();
            colouring += highlighter && highlighter->IsColouringPending();
        }
    }
    return colouring;
}

struct STyping
{
    double keyMs = 0;
    double stallMs = 0;
    int colouringTabs = 0;
    int letters = 0;
};

// Types letters into the focused view of the tab in front, each from the event loop as a key
// comes, and times each until the loop answers after it.
bool TypeWhileColouring(CShaderEditor& editor, STyping& typing)
{
    CShaderEditPanel* panel = editor.CurrentEditPanel();
    if (!panel)
        return false;
    panel->setFocus();
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(panel->document()->findBlockByNumber(8).position());
    panel->setTextCursor(cursor);
    typing.colouringTabs = TabsColouring();
    CStallWatch watch;
    watch.Start();
    for (int letter = 0; letter < c_letters && (letter == 0 || TabsColouring() > 0); ++letter)
    {
        QElapsedTimer clock;
        bool typed = false;
        bool answered = false;
        QTimer::singleShot(0, panel,
                           [&]
                           {
                               clock.start();
                               QWidget* focus = QApplication::focusWidget();
                               QTest::keyClick(focus ? focus : panel, Qt::Key_X);
                               typed = true;
                               QTimer::singleShot(0, [&answered] { answered = true; });
                           });
        if (!Spin([&] { return typed && answered; }))
            return false;
        typing.keyMs = std::max(typing.keyMs, clock.nsecsElapsed() / 1e6);
        ++typing.letters;
    }
    typing.stallMs = watch.StopMs();
    return true;
}

void BM_TypeLetter(benchmark::State& state)
{
    const int tabs = int(state.range(0));
    QTemporaryDir folder;
    const QStringList paths = WriteLargeShaders(state, folder, tabs);
    if (paths.isEmpty())
        return;
    MOXKalmirWindow window;
    ShowWindow(window);
    STyping worst;
    for (auto _ : state)
    {
        state.PauseTiming();
        CShaderEditor* editor = window.ShaderEditor();
        for (const QString& path : paths)
        {
            if (!editor->OnOpenFile(path))
            {
                state.SkipWithError("the tabs did not open");
                return;
            }
        }
        window.OnShowEditor();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        STyping round;
        if (!TypeWhileColouring(*editor, round))
        {
            state.SkipWithError("the letters were not typed");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        worst.keyMs = std::max(worst.keyMs, round.keyMs);
        worst.stallMs = std::max(worst.stallMs, round.stallMs);
        worst.colouringTabs = std::max(worst.colouringTabs, round.colouringTabs);
        worst.letters = std::max(worst.letters, round.letters);
        CloseAllUntimed(state, window);
    }
    state.counters["key_ms"] = worst.keyMs;
    state.counters["stall_ms"] = worst.stallMs;
    state.counters["colouring_tabs"] = worst.colouringTabs;
    state.counters["letters"] = worst.letters;
}

void BM_CloseAll(benchmark::State& state)
{
    Run(state, int(state.range(0)), state.range(1) != 0, true);
}

void BM_CloseOne(benchmark::State& state)
{
    Run(state, 20, state.range(0) != 0, false);
}

BENCHMARK(BM_CloseAll)
    ->Args({20, 1})
    ->Args({10, 1})
    ->Args({20, 0})
    ->Iterations(c_rounds)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_CloseOne)->Arg(1)->Arg(0)->Iterations(c_rounds)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TypeLetter)->Arg(19)->Arg(1)->Iterations(c_rounds)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    if (!RestartUnderXvfbWithoutDisplay(argc, argv))
        return 1;
    return RunWidgetBenchmarks(argc, argv);
}
