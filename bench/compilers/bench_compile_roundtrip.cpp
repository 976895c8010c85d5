// One compile round trip of a typical 200-line fragment shader through the
// newer-architecture configuration and its offline compiler: source written,
// compiler run with profiling, log and profile parsed, files removed.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

#include <benchmark/benchmark.h>

namespace
{

QString fragmentShader()
{
    QString text = QStringLiteral("precision mediump float;\n"
                                  "uniform sampler2D sAlbedo;\n"
                                  "uniform sampler2D sNormal;\n"
                                  "uniform vec3 lightDir[4];\n"
                                  "uniform vec3 lightColour[4];\n"
                                  "uniform vec3 eyePos;\n"
                                  "varying vec2 uv;\n"
                                  "varying vec3 worldPos;\n"
                                  "varying vec3 worldNormal;\n");
    for (int f = 0; f < 18; ++f)
    {
        text += QStringLiteral("vec3 shade%1(vec3 n, vec3 l, vec3 c)\n"
                               "{\n"
                               "    float d = max(dot(n, l), 0.0);\n"
                               "    vec3 h = normalize(l + normalize(eyePos - worldPos));\n"
                               "    float s = pow(max(dot(n, h), 0.0), %2.0);\n"
                               "    vec3 r = c * (d + s * 0.%3);\n"
                               "    r = mix(r, r * r, 0.%4);\n"
                               "    return clamp(r, 0.0, 1.0);\n"
                               "}\n")
                    .arg(f)
                    .arg(8 + f)
                    .arg(f + 1)
                    .arg(9 - f % 9);
    }
    text += QStringLiteral("void main()\n"
                           "{\n"
                           "    vec4 albedo = texture2D(sAlbedo, uv);\n"
                           "    vec3 n = normalize(texture2D(sNormal, uv).xyz * 2.0 - 1.0 + worldNormal);\n"
                           "    vec3 colour = vec3(0.0);\n"
                           "    for (int i = 0; i < 4; ++i)\n"
                           "    {\n"
                           "        colour += shade0(n, lightDir[i], lightColour[i]);\n"
                           "    }\n");
    for (int f = 1; f < 18; ++f)
    {
        text += QStringLiteral("    colour += shade%1(n, lightDir[%2], lightColour[%2]) * 0.0%3;\n")
                    .arg(f)
                    .arg(f % 4)
                    .arg(f % 9 + 1);
    }
    text += QStringLiteral("    if (albedo.a < 0.1)\n"
                           "        discard;\n"
                           "    gl_FragColor = vec4(colour * albedo.rgb, albedo.a);\n"
                           "}\n");
    return text;
}

void BM_TarskFragmentRoundTrip(benchmark::State& state)
{
    const ICompilerConfiguration* tarsk = CompilerWisdom::availableCompilers().at(2);
    CompileInputData input;
    input.id = 1;
    input.kind = CompilerWisdom::Fragment;
    input.source = fragmentShader();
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
