// What the load of a scene's effects costs by the size of the files a material's effect is read
// from, beside the same load of an ordinary effect file and shader file as the peer, in the same
// run. Each round makes the effect manager of a one-material scene anew and loads its effects as
// opening the scene does: the effect file is parsed, the fragment shader file it names is read,
// put to the selected stand-in compiler and compiled by the GL, three times over (the effect and
// its white and depth-complexity forms).
// - "effect_at_limit": the effect file at CMOXTJEXParser::EffectFileSizeLimit() (comment lines
//   after the effect), its shader ordinary;
// - "effect_code_at_limit": the effect file at its limit, its fragment shader written in it, code
//   on every line;
// - "shader_comments_at_limit": the shader file at CMOXTJEXParser::ShaderFileSizeLimit(), a
//   shader followed by comment lines;
// - "shader_code_at_limit": the shader file at the limit, one statement a line, all of it code
//   the compilers work through;
// - "shader_errors_at_limit": the shader file at the limit, an error on every line, so the
//   compiler's log is as long as it gets;
// - "sparse_1GiB_shader", "sparse_1GiB_effect": a file far too large, named by mistake (a capture,
//   a video; sparse, it takes no room on the disk).
// MOX_BENCH_LOAD_BYTES=n makes the files "at the limit" n bytes instead (to measure a limit before
// choosing it).
//
// - "ms": the time of the load (the median of the rounds);
// - "peak_growth_MB": how far the peak of the process's memory rose above what it held before the
//   load (the peak is reset before each round where the kernel allows it);
// - quality: "loaded" (1 when the material's row says the effect passed or was not checked),
//   "said_size" (1 when a row names the file's size in bytes; a file that loads counts 0).
#include "../../tests/support/OddSizedFiles.h"
#include "../support/PeakMemory.h"
#include "support/JexPieces.h"
#include "support/RecordingOutput.h"
#include "support/TestGLContext.h"
#include "support/scene_fixture.h"

#include "engine/CEffectManager.h"
#include "engine/COGLRenderer.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTglExt.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace scenefixture;

namespace
{

enum EShape
{
    ePeer = 0,
    eEffectAtLimit,
    eShaderCommentsAtLimit,
    eShaderCodeAtLimit,
    eShaderErrorsAtLimit,
    eSparseShader,
    eSparseEffect,
    eEffectCodeAtLimit,
};

const char* const c_shapeNames[] = {"peer",
                                    "effect_at_limit",
                                    "shader_comments_at_limit",
                                    "shader_code_at_limit",
                                    "shader_errors_at_limit",
                                    "sparse_1GiB_shader",
                                    "sparse_1GiB_effect",
                                    "effect_code_at_limit"};

// The limit of the file a shape is at: the effect file's, or the shader file's.
uint64_t LimitBytes(bool effect)
{
    const char* given = std::getenv("MOX_BENCH_LOAD_BYTES");
    if (given && *given)
        return std::strtoull(given, nullptr, 10);
    return effect ? CMOXTJEXParser::EffectFileSizeLimit() : CMOXTJEXParser::ShaderFileSizeLimit();
}

const char c_shaderHead[] = "precision mediump float;\nvoid main()\n{\n    vec4 c = vec4(0.0);\n";
const char c_shaderTail[] = "    gl_FragColor = c;\n}\n";

// head, then line over and over, then tail, size bytes in all (the last line cut to fit).
std::string Repeated(const std::string& head, const std::string& line, const std::string& tail, uint64_t size)
{
    std::string text = head;
    text.reserve(size);
    while (text.size() + line.size() + tail.size() <= size)
        text += line;
    text += tail;
    text.resize(size, ' ');
    return text;
}

std::string ShaderText(EShape shape, uint64_t size)
{
    switch (shape)
    {
    case eShaderCommentsAtLimit:
        return Repeated(std::string(c_shaderHead) + c_shaderTail,
                        "// " + std::string(76, 'x') + "\n", "", size);
    case eShaderCodeAtLimit:
        return Repeated(c_shaderHead, "    c += vec4(0.001, 0.002, 0.003, 0.0) * c.x;\n", c_shaderTail, size);
    case eShaderErrorsAtLimit:
        return Repeated(c_shaderHead, "    c += notDeclared * 2.0;\n", c_shaderTail, size);
    default:
        return std::string(c_shaderHead) + c_shaderTail;
    }
}

std::string EffectText(const std::string& shaderFile)
{
    return std::string(jexpieces::c_header) + "[TEXTURES]\n[/TEXTURES]\n" + jexpieces::c_objectVertexShader +
           "[FRAGMENTSHADER]\n\tNAME FS\n\tFILE " + shaderFile + "\n[/FRAGMENTSHADER]\n" +
           "[EFFECT]\n\tNAME Effect\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}

// An effect file of size bytes whose fragment shader is written in it, code on every line (eight
// statements a line, as the parser takes 5,000 lines at most).
std::string InlineCodeEffect(uint64_t size)
{
    std::string statements;
    for (int i = 0; i < 8; ++i)
        statements += "c += vec4(0.001, 0.002, 0.003, 0.0) * c.x; ";
    const std::string head = std::string(jexpieces::c_header) + "[TEXTURES]\n[/TEXTURES]\n" +
                             jexpieces::c_objectVertexShader +
                             "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n"
                             "precision mediump float;\nvoid main()\n{\nvec4 c = vec4(0.0);\n";
    const std::string tail = "gl_FragColor = c;\n}\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                             "[EFFECT]\n\tNAME Effect\n\tATTRIBUTE inVertex POSITION\n"
                             "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    const uint64_t lines = std::min<uint64_t>(4900, size / (statements.size() + 1) + 1);
    const size_t perLine = static_cast<size_t>((size - head.size() - tail.size()) / lines);
    std::string line = statements;
    while (line.size() < perLine)
        line += statements;
    return Repeated(head, line + "\n", tail, size);
}

// The GL context, its extension table and the scene, made once.
struct SWorld
{
    CTestGLContext gl;
    CMOXTglExt table;
    SMOXTContext context;
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    RecordingOutput hostOutput;
    std::unique_ptr<CScene> scene;
    std::unique_ptr<COGLRenderer> renderer;

    SWorld()
    {
        if (!gl.Failure().empty())
            throw std::runtime_error(gl.Failure() + " (run under xvfb-run)");
        std::memset(static_cast<void*>(&table), 0, sizeof table);
        table.loaded = false;
        table.LoadExtensions();
        context.pglesExt = &table;
        settings->viewportWidth = settings->viewportHeight = 32;
        scene = LoadWithMaterial("__sphere.kiv");
        renderer = std::make_unique<COGLRenderer>(scene.get(), settings, &hostOutput);
        renderer->APIInit(false, nullptr);
    }
};

SWorld& World()
{
    // Every round compiles as a scene's first opening does: Mesa's cache of compiled shaders
    // would answer the rounds after the first, and another run's, at once.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    static SWorld world;
    return world;
}

struct SRound
{
    double ms = 0;
    double peakGrowthMB = 0;
    bool loaded = false;
    bool saidSize = false;
};

SRound LoadOnce(const std::string& effectFile, uint64_t refusedSize)
{
    SWorld& world = World();
    world.scene->SetMaterialToUseEffectFile(0, effectFile, "Effect");
    CRecordingOutput output;
    std::vector<CRenderPass> passes;
    SRound round;
    ResetPeak();
    const long before = StatusKiB("VmHWM:");
    const auto start = std::chrono::steady_clock::now();
    {
        CEffectManager manager(world.scene.get(), world.settings, &passes, &output, nullptr);
        manager.Init(&world.context, world.renderer->Get3DCapabilities());
        round.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        round.peakGrowthMB = std::max(0L, StatusKiB("VmHWM:") - before) / 1024.0;
    }
    const auto endsWith = [](const std::string& text, const std::string& end)
    { return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0; };
    for (const auto& item : output.items)
        if (item.type == TaskListType::eMaterial)
            round.loaded = endsWith(item.text, "... passed.") || endsWith(item.text, "... not checked.");
    const std::string bytes = "(" + std::to_string(refusedSize) + " bytes)";
    for (const auto& item : output.parsed)
        round.saidSize = round.saidSize || (refusedSize != 0 && item.text.find(bytes) != std::string::npos);
    return round;
}

void BM_LoadSceneEffects(benchmark::State& state)
{
    const EShape shape = EShape(state.range(0));
    state.SetLabel(c_shapeNames[shape]);
    try
    {
        World();
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    TempDir dir;
    const std::string effect = dir.File("effect.jex");
    const std::string shader = dir.File("effect.fsh");
    const uint64_t limit = LimitBytes(shape == eEffectAtLimit || shape == eEffectCodeAtLimit);
    uint64_t refused = 0;
    bool made = true;
    if (shape == eSparseShader || shape == eSparseEffect)
    {
        refused = uint64_t(1) << 30;
        made = moxtest::MakeSparseFile(shape == eSparseShader ? shader : effect, refused);
        WriteText(shape == eSparseShader ? effect : shader,
                  shape == eSparseShader ? EffectText(shader) : ShaderText(ePeer, 0));
    }
    else
    {
        WriteText(shader, ShaderText(shape, limit));
        std::string text = EffectText(shader);
        if (shape == eEffectAtLimit)
            text = Repeated(text, "// " + std::string(8188, 'x') + "\n", "", limit);
        if (shape == eEffectCodeAtLimit)
            text = InlineCodeEffect(limit);
        WriteText(effect, text);
    }
    if (!made)
    {
        state.SkipWithError("cannot make the file");
        return;
    }
    std::vector<double> ms;
    SRound worst;
    for (auto _ : state)
    {
        const SRound round = LoadOnce(effect, refused);
        state.SetIterationTime(round.ms / 1e3);
        ms.push_back(round.ms);
        worst.peakGrowthMB = std::max(worst.peakGrowthMB, round.peakGrowthMB);
        worst.loaded = round.loaded;
        worst.saidSize = round.saidSize;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["bytes"] = double(refused ? refused : shape == ePeer ? 0 : limit);
    state.counters["ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["peak_growth_MB"] = worst.peakGrowthMB;
    state.counters["loaded"] = worst.loaded ? 1 : 0;
    state.counters["said_size"] = worst.saidSize ? 1 : 0;
}

// The peer and the refused files take little time: three rounds. A file at the limit may take
// seconds a round: one.
BENCHMARK(BM_LoadSceneEffects)
    ->Arg(ePeer)
    ->Arg(eSparseShader)
    ->Arg(eSparseEffect)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSceneEffects)
    ->Arg(eEffectAtLimit)
    ->Arg(eShaderCommentsAtLimit)
    ->Arg(eShaderCodeAtLimit)
    ->Arg(eShaderErrorsAtLimit)
    ->Arg(eEffectCodeAtLimit)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
