// The memory twenty tabs of 20,000 lines of shader text hold, and whether closing them gives it
// back: ten rounds of opening the twenty tabs (each coloured to its end, the find dialog's
// typing search and the word under the caret run over it) and closing them all. After each round
// it prints, from the allocator's own figures (glibc's mallinfo2), the bytes the program still
// has allocated ("in_use_MB") and the resident memory ("rss_MB", /proc/self/status), and after
// the opening of the first round what the open tabs held.
// - "open_MB": what twenty open tabs held above the start (allocated bytes);
// - "growth_MB": allocated bytes after the last round less those after the first (goal: about 0,
//   so that nothing the tabs held stays after they close);
// - "rss_after_MB": the resident memory at the end, after the allocator gave its free pages back
//   (malloc_trim).
// Each round also prints the editor panels still alive ("panels_alive", 0 expected), and the end
// the memory once the editor itself is gone. MOX_TAB_MEMORY_ROUNDS=n runs n rounds.
#include "WidgetBenchmarkMain.h"
#include "EditorBenchSupport.h"
#include "PeakMemory.h"
#include "ShaderTabFiles.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorDelegate.h"
#include "shader_editor/ShaderHighlighter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <malloc.h>

namespace
{
using namespace editorbench;

double InUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

QByteArray ShaderLines(int lines)
{
    static const char* const body[] = {
        "    vec4 c = texture2D(s, v);\n", "    c.rgb *= fog;\n", "    gl_FragColor = c;\n", "\n",
        "    float e = 0.5;\n",
    };
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += body[i % 5];
    return text;
}

void TabMemory(benchmark::State& state)
{
    constexpr int c_tabs = 20;
    constexpr int c_rounds = 10;
    QTemporaryDir dir;
    const QStringList paths = WriteShaderFiles(dir, QStringLiteral("tab%1.fsh"), ShaderLines(20000), c_tabs);
    if (paths.isEmpty())
    {
        state.SkipWithError("cannot make the files");
        return;
    }
    double openMB = 0, firstMB = 0, lastMB = 0;
    for (auto _ : state)
    {
        CQuietDelegate delegate;
        auto owned = std::make_unique<CShaderEditor>(CShaderEditor::Tabbed, &delegate);
        CShaderEditor& editor = *owned;
        editor.resize(900, 700);
        editor.show();
        if (!QTest::qWaitForWindowExposed(&editor))
            qWarning("the editor window was not exposed");
        UntilTheLoopAnswers();
        malloc_trim(0);
        const double start = InUseMB();
        std::printf("start: in_use_MB %.1f rss_MB %.1f\n", start, StatusKiB("VmRSS:") / 1024.0);
        const int rounds = qEnvironmentVariableIntValue("MOX_TAB_MEMORY_ROUNDS") > 0 ? qEnvironmentVariableIntValue("MOX_TAB_MEMORY_ROUNDS") : c_rounds;
        for (int round = 1; round <= rounds; ++round)
        {
            for (const QString& path : paths)
            {
                editor.OnOpenFile(path);
                CShaderEditPanel* panel = editor.CurrentEditPanel();
                const auto* highlighter = panel->document()->findChild<CShaderHighlighter*>();
                while (highlighter && highlighter->IsColouringPending())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                // The word under the caret, then the find dialog's typing search over the tab.
                QTextCursor cursor = panel->textCursor();
                cursor.setPosition(10);
                panel->setTextCursor(cursor);
                QTest::qWait(150);
                auto* dialog = new CFindReplaceDialog(&editor, FindOptFlags(eFindTextual));
                editor.ServeFindDialog(*dialog);
                dialog->show();
                QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit")), Qt::Key_E);
                UntilTheLoopAnswers();
                // As the window does: the dialog goes once closed.
                dialog->close();
                delete dialog;
                UntilTheLoopAnswers();
            }
            if (round == 1)
                openMB = InUseMB() - start;
            editor.OnCloseAllTabs(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            UntilTheLoopAnswers();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The closed tabs are freed one per turn of the event loop.
            QElapsedTimer freeing;
            freeing.start();
            while (PanelsAlive() > 0 && freeing.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            malloc_trim(0);
            const double inUse = InUseMB();
            if (round == 1)
                firstMB = inUse;
            lastMB = inUse;
            const int panels = PanelsAlive();
            std::printf("round %d: in_use_MB %.1f rss_MB %.1f panels_alive %d\n", round, inUse,
                        StatusKiB("VmRSS:") / 1024.0, panels);
            std::fflush(stdout);
        }
        // What the editor itself kept of the tabs it had goes with it.
        owned.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
        std::printf("editor closed: in_use_MB %.1f rss_MB %.1f\n", InUseMB(), StatusKiB("VmRSS:") / 1024.0);
    }
    state.counters["open_MB"] = openMB;
    state.counters["growth_MB"] = lastMB - firstMB;
    state.counters["rss_after_MB"] = StatusKiB("VmRSS:") / 1024.0;
}
} // namespace

BENCHMARK(TabMemory)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, false);
}
