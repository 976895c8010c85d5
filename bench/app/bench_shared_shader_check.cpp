// How long the window is held, and how many compiles it starts, when the scene's materials
// share one effect file and the selected compiler takes a while to answer, as a vendor's
// offline compiler commonly does.
//
// BM_OpenSharedScene/N/M opens a scene of N materials sharing an effect file of M shaders (a
// vertex shader and M - 1 fragment shaders, every one validated) against a compiler that
// answers after MOX_BENCH_ANSWER_MS (100 by default); the peer is the same opening with one
// material (N = 1), in the same run. The opening's time should grow with M, not with N x M.
//
// BM_StepAfterOpening/<step>/<compiler> times each road that reloads the scene's effects, after
// an opening of the three-material teapot whose file has two effects and a post-process (five
// shaders): the checks (Reload KIV, Apply Shaders), the reloads (a material deleted, added,
// given another effect or a texture, the post-process chosen, an object's effect) and a
// renderer made anew (Anti-Alias), with the slow compiler and with one that never answers
// (killed at MOX_BENCH_LIMIT_MS, 4,000 by default). Each iteration opens the scene (untimed),
// times the step alone and closes the scene. The scene changes are made through the calls the
// window's dialogs and menus make (CScene's setters, which reload the effects, and the
// controller's post-process and object-effect choices); the others through the window's
// actions.
//
// Times: the wall time of what is timed (manual). Counters: "compiles", the compiles the timed
// part started, per iteration; "answer_ms" or "limit_ms". The program looks for its compilers
// beside itself: the benchmark runs itself again from a folder where the compilers' recording
// fake takes the selected compiler's name. Without a display it restarts itself under Xvfb.

#include "BenchBesideFake.h"
#include "CompilerBesideProgram.h"
#include "WidgetBenchmarkMain.h"

#include "support/CompilerTestSupport.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "compilers/CCompilerSpawner.h"
#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <utility>

namespace
{
const char c_besideFake[] = "MOX_BENCH_BESIDE_FAKE_COMPILER";

QByteArray AnswerMs()
{
    const int answer = qEnvironmentVariableIntValue("MOX_BENCH_ANSWER_MS");
    return QByteArray::number(answer > 0 ? answer : 100);
}

// Written before any window exists: a scene edited after one has gone would report its
// changes to the window's panels.
QTemporaryDir* g_folder = nullptr;
std::map<std::pair<int, int>, QString> g_sharedScenes; // by materials and shaders
QString g_stepScene, g_stepEffect, g_texture;

// M - 2 more fragment shaders, each of its own colour, for a file of M shaders.
std::string MoreShaders(int shaders)
{
    std::string more;
    for (int i = 2; i < shaders; ++i)
        more += jexpieces::ConstantFragmentShader("More" + std::to_string(i),
                                                  "0.0, 0.0, " + std::to_string(i % 10) + ".0, 1.0");
    return more;
}

void WriteScenes()
{
    for (const int materials : {1, 4, 16})
        for (const int shaders : {2, 6})
        {
            const QString folder = g_folder->filePath(QStringLiteral("%1x%2").arg(materials).arg(shaders));
            QStringList names;
            for (int i = 0; i < materials; ++i)
                names << QStringLiteral("Material %1").arg(i);
            if (QDir().mkpath(folder))
                g_sharedScenes[{materials, shaders}] = besideprogram::WriteSceneSharingOneEffect(
                    folder, names, MoreShaders(shaders), QStringLiteral("shared.kiv"));
        }
    const QString steps = g_folder->filePath(QStringLiteral("steps"));
    if (!QDir().mkpath(steps))
        return;
    g_stepScene = besideprogram::WriteThreeMaterialScene(steps, besideprogram::OtherEffectAndPostProcess());
    g_stepEffect = steps + QStringLiteral("/green.jex");
    g_texture = steps + QStringLiteral("/plain.png");
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    if (!white.save(g_texture))
        g_texture.clear();
}

// The window, shown; null (with the benchmark told) when it could not be.
std::unique_ptr<MOXKalmirWindow> ShownWindow(benchmark::State& state)
{
    auto window = std::make_unique<MOXKalmirWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
    {
        state.SkipWithError("the window was not shown");
        return nullptr;
    }
    return window;
}

bool OpenScene(const QString& scene)
{
    KalmirController* c = KalmirController::GetController();
    c->OnOpenFile(scene);
    CScenePanel* view = c->GetMainScenePanel();
    return view && QTest::qWaitForWindowExposed(view);
}

void CloseScene()
{
    KalmirController* c = KalmirController::GetController();
    if (c->GetScene())
        c->GetScene()->RestoreModified(false);
    c->CloseCurrentKiv();
}

// A case's fresh record of the fake's runs, the fake answering slowly, and the window shown.
struct SCase
{
    explicit SCase(benchmark::State& state) : window(ShownWindow(state)) {}
    const QString record = RemovedFile(g_folder->filePath(QStringLiteral("record")));
    const moxtest::ScopedEnv recorded{"MOX_FAKE_RECORD", QFile::encodeName(record)};
    const moxtest::ScopedEnv slow{"MOX_FAKE_DELAY_MS", AnswerMs()};
    const std::unique_ptr<MOXKalmirWindow> window;

    static QString RemovedFile(const QString& path)
    {
        QFile::remove(path);
        return path;
    }
};

// Times what is done as the iteration's time, and adds the compiles it started to compiles.
template <class Done> void TimeAndCount(benchmark::State& state, const QString& record, int& compiles, Done done)
{
    const int before = moxtest::recordedCompiles(record);
    QElapsedTimer clock;
    clock.start();
    done();
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    compiles += moxtest::recordedCompiles(record) - before;
}

void BM_OpenSharedScene(benchmark::State& state)
{
    const QString scene = g_sharedScenes[{int(state.range(0)), int(state.range(1))}];
    if (scene.isEmpty())
    {
        state.SkipWithError("the scene could not be written");
        return;
    }
    const SCase run(state);
    if (!run.window)
        return;
    const QString& record = run.record;
    int compiles = 0;
    for (auto _ : state)
    {
        bool opened = false;
        TimeAndCount(state, record, compiles, [&] { opened = OpenScene(scene); });
        CloseScene();
        if (!opened)
        {
            state.SkipWithError("the scene was not opened");
            return;
        }
    }
    state.counters["compiles"] = double(compiles) / double(state.iterations());
    state.counters["answer_ms"] = AnswerMs().toDouble();
}
BENCHMARK(BM_OpenSharedScene)
    ->ArgNames({"materials", "shaders"})
    ->ArgsProduct({{1, 4, 16}, {2, 6}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

enum class ECompiler
{
    Slow,
    NeverAnswers,
};

// One road that reloads the effects, made on the open step scene in the window.
using Step = void (*)(MOXKalmirWindow& window);

void ReloadKiv(MOXKalmirWindow& window)
{
    window.Form().actionReload_KIV->trigger();
}
void ApplyShaders(MOXKalmirWindow& window)
{
    window.Form().actionApply_Shaders->trigger();
}
void DeleteMaterial(MOXKalmirWindow& window)
{
    // "First", which no object uses.
    benchbeside::SelectMaterialRow(window, 0);
    window.Form().actionDelete_Material->trigger();
}
void AddMaterial(MOXKalmirWindow&)
{
    CScene* scene = KalmirController::GetController()->GetScene();
    const int added = scene->AddMaterial("Added");
    scene->SetMaterialToUseEffectFile(unsigned(added), g_stepEffect.toStdString(), "Green");
}
void AnotherEffect(MOXKalmirWindow&)
{
    KalmirController::GetController()->GetScene()->SetMaterialToUseEffectFile(2, g_stepEffect.toStdString(),
                                                                               "Other");
}
void ATexture(MOXKalmirWindow&)
{
    KalmirController::GetController()->GetScene()->SetMaterialToUseNoEffectFileEffect(2, g_texture.toStdString());
}
void PostProcess(MOXKalmirWindow&)
{
    // What the post-process menu's choice does.
    KalmirController* c = KalmirController::GetController();
    const SEffectNameInfo chosen = {CMOXTString("green.jex"), CMOXTString("Out")};
    c->GetMainScenePanel()->GetEffectManager()->SetActivePostProcess(&chosen);
    c->HandleUpdate(7);
}
void ObjectEffect(MOXKalmirWindow&)
{
    // The object menu's choice of another effect of its material's file.
    QAction other(QStringLiteral("Other"));
    other.setData(2);
    QMetaObject::invokeMethod(KalmirController::GetController(), "OnObjectChangeActiveEffect", Qt::DirectConnection,
                              Q_ARG(QAction*, &other));
}
void AntiAlias(MOXKalmirWindow& window)
{
    window.Form().actionAnti_Alias->trigger();
}

void BM_StepAfterOpening(benchmark::State& state, Step step, ECompiler compiler)
{
    if (g_stepScene.isEmpty() || g_texture.isEmpty())
    {
        state.SkipWithError("the scene could not be written");
        return;
    }
    std::unique_ptr<moxtest::ScopedEnv> hang;
    if (compiler == ECompiler::NeverAnswers)
        hang = std::make_unique<moxtest::ScopedEnv>("MOX_FAKE_HANG", "1");
    const CCompilerSpawner::ScopedTimeLimit limit(benchbeside::LimitMs());
    const SCase run(state);
    if (!run.window)
        return;
    const QString& record = run.record;
    int compiles = 0;
    for (auto _ : state)
    {
        if (!OpenScene(g_stepScene))
        {
            CloseScene();
            state.SkipWithError("the scene was not opened");
            return;
        }
        TimeAndCount(state, record, compiles, [&] { step(*run.window); });
        SetActivePostProcessTmp(nullptr);
        CloseScene();
    }
    state.SetLabel(compiler == ECompiler::Slow ? "a compiler that answers slowly" : "a compiler that never answers");
    state.counters["compiles"] = double(compiles) / double(state.iterations());
    if (compiler == ECompiler::Slow)
        state.counters["answer_ms"] = AnswerMs().toDouble();
    else
        state.counters["limit_ms"] = benchbeside::LimitMs();
}

#define MOX_STEP(name)                                                                                       \
    BENCHMARK_CAPTURE(BM_StepAfterOpening, name##_slow, name, ECompiler::Slow)                                \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)                                                                                      \
        ->UseManualTime();                                                                                   \
    BENCHMARK_CAPTURE(BM_StepAfterOpening, name##_never_answers, name, ECompiler::NeverAnswers)               \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)                                                                                      \
        ->UseManualTime()

MOX_STEP(ReloadKiv);
MOX_STEP(ApplyShaders);
MOX_STEP(DeleteMaterial);
MOX_STEP(AddMaterial);
MOX_STEP(AnotherEffect);
MOX_STEP(ATexture);
MOX_STEP(PostProcess);
MOX_STEP(ObjectEffect);
MOX_STEP(AntiAlias);
} // namespace

int main(int argc, char** argv)
{
    if (!RestartUnderXvfbWithoutDisplay(argc, argv) ||
        !benchbeside::RunBesideTheFake(argv, c_besideFake, QStringLiteral("bench_shared_shader_check"),
                                       QStringLiteral(MOX_FAKE_COMPILER)))
        return 1;
    QTemporaryDir folder;
    g_folder = &folder;
    if (folder.isValid())
        WriteScenes();
    const int status = RunWidgetBenchmarks(argc, argv);
    benchbeside::RemoveFolderBesideTheFake(c_besideFake);
    return status;
}
