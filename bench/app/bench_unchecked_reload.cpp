// Delete Material in the main window after an opening that left the shaders unchecked, with
// a compiler that never answers, beside the same step with a compiler that answers at once
// (the peer), in the same run. The scene is the three-material teapot whose two shared shaders
// the effects' loads validate with the selected compiler (tests/app/CompilerBesideProgram.h); only
// its last material is drawn, and the step deletes the first, which no object uses, through
// the Scene menu's Delete Material. Each iteration opens the scene against the compiler that
// never answers (untimed: it waits the compiler's time limit once, and every material is
// listed "not checked."), times the step alone, and closes the scene. The compiler's time limit
// is MOX_BENCH_LIMIT_MS (4,000 by default) throughout.
//
// The program looks for its compilers beside itself: the benchmark runs itself again from a
// folder where the compilers' recording fake takes the selected compiler's name; it never
// answers while MOX_FAKE_HANG is set, and answers at once otherwise.
//
// Times: the step's wall time (manual; the CPU column counts the whole iteration, the opening
// and the closing too). Counters: "compiler_starts", the compiles the step
// started, per iteration; "limit_ms"; "opened_unchecked", 1 when every opening listed its three
// materials "not checked."; "deleted", 1 when every step left two materials. Without a display
// the benchmark restarts itself under Xvfb with Mesa's software OpenGL.

#include "BenchBesideFake.h"
#include "CompilerBesideProgram.h"
#include "WidgetBenchmarkMain.h"

#include "support/CompilerTestSupport.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "compilers/CCompilerSpawner.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "panels/CTaskList.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// The folder the benchmark runs from beside the fake, in the run there.
const char c_besideFake[] = "MOX_BENCH_BESIDE_FAKE_COMPILER";

// Whether the task list lists that many effect-file materials, each "not checked.".
bool ListsNotChecked(QWidget& window, int materials)
{
    const auto* list = window.findChild<CTaskList*>(QStringLiteral("TaskList"));
    if (!list)
        return false;
    int notChecked = 0;
    for (const TaskListItem& item : list->Items())
        if (item.description.contains(QStringLiteral("using effect file")))
        {
            if (!item.description.endsWith(QStringLiteral(" ... not checked.")))
                return false;
            ++notChecked;
        }
    return notChecked == materials;
}

// The scene and the fake's record, in a folder of the run's own. Written before any window
// exists: a scene edited after one has gone would report its changes to the window's panels.
QTemporaryDir* g_folder = nullptr;
QString g_scene;

void BM_DeleteMaterialAfterAnUncheckedOpening(benchmark::State& state, bool compilerAnswers)
{
    const QString scene = g_scene;
    if (scene.isEmpty())
    {
        state.SkipWithError("the scene could not be written");
        return;
    }
    const QString record = g_folder->filePath(QStringLiteral("record"));
    QFile::remove(record);
    moxtest::ScopedEnv recorded("MOX_FAKE_RECORD", QFile::encodeName(record));
    MOXKalmirWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
    {
        state.SkipWithError("the window was not shown");
        return;
    }
    KalmirController* c = KalmirController::GetController();
    const int limit = benchbeside::LimitMs();
    int starts = 0;
    bool openedUnchecked = true, deleted = true;
    for (auto _ : state)
    {
        {
            const moxtest::ScopedEnv hang("MOX_FAKE_HANG", "1");
            const CCompilerSpawner::ScopedTimeLimit opening(limit);
            c->OnOpenFile(scene);
        }
        CScenePanel* view = c->GetMainScenePanel();
        if (!view || !QTest::qWaitForWindowExposed(view) || !benchbeside::SelectMaterialRow(window, 0))
        {
            state.SkipWithError("the scene was not opened");
            return;
        }
        openedUnchecked = openedUnchecked && ListsNotChecked(window, 3);

        std::unique_ptr<moxtest::ScopedEnv> hang;
        if (!compilerAnswers)
            hang = std::make_unique<moxtest::ScopedEnv>("MOX_FAKE_HANG", "1");
        const CCompilerSpawner::ScopedTimeLimit step(limit);
        const int before = moxtest::recordedCompiles(record);
        QElapsedTimer clock;
        clock.start();
        window.Form().actionDelete_Material->trigger();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        starts += moxtest::recordedCompiles(record) - before;
        deleted = deleted && c->GetScene() && c->GetScene()->NumberOfMaterials() == 2;

        if (c->GetScene())
            c->GetScene()->RestoreModified(false);
        c->CloseCurrentKiv();
    }
    state.SetLabel(compilerAnswers ? "a compiler that answers at once" : "a compiler that never answers");
    state.counters["compiler_starts"] = double(starts) / double(state.iterations());
    state.counters["limit_ms"] = limit;
    state.counters["opened_unchecked"] = openedUnchecked ? 1 : 0;
    state.counters["deleted"] = deleted ? 1 : 0;
}

BENCHMARK_CAPTURE(BM_DeleteMaterialAfterAnUncheckedOpening, never_answers, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_DeleteMaterialAfterAnUncheckedOpening, answers_at_once, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (!RestartUnderXvfbWithoutDisplay(argc, argv) ||
        !benchbeside::RunBesideTheFake(argv, c_besideFake, QStringLiteral("bench_unchecked_reload"),
                                       QStringLiteral(MOX_FAKE_COMPILER)))
        return 1;
    QTemporaryDir folder;
    g_folder = &folder;
    if (folder.isValid())
        g_scene = besideprogram::WriteThreeMaterialScene(folder.path());
    const int status = RunWidgetBenchmarks(argc, argv);
    benchbeside::RemoveFolderBesideTheFake(c_besideFake);
    return status;
}
