// One compile round trip of a typical 200-line fragment shader through the
// newer-architecture configuration and its offline compiler: source written,
// compiler run with profiling, log and profile parsed, files removed.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"
#include "support/EffectText.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_TarskFragmentRoundTrip(benchmark::State& state)
{
    const ICompilerConfiguration* tarsk = CompilerWisdom::availableCompilers().at(2);
    CompileInputData input;
    input.id = 1;
    input.kind = CompilerWisdom::Fragment;
    input.source = moxtest::longFragmentShader();
    input.options.insert(QStringLiteral("profile"), true);
    CCompiler compiler;
    // The version banner is asked once per process and cached; keep it out of the figure.
    tarsk->getVersionStr(false);

    for (auto _ : state)
    {
        const CompileOutput result = compiler.runCompile(tarsk->getInstance(), input);
        if (!result.success || result.lineCycles.isEmpty())
        {
            state.SkipWithError("compile failed");
            break;
        }
        benchmark::DoNotOptimize(result.lineCycles.size());
    }
    state.counters["lines"] = input.source.count(QLatin1Char('\n'));
}
BENCHMARK(BM_TarskFragmentRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
