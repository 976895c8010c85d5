// Reads generated XML effects from memory, and in the same iterations parses the
// same bytes with pugixml alone: a 1 MB effect heavy in pipelines (400 shaders,
// 300 pipelines), a 2 MB effect heavy in shader text (400 shaders, 200 textures,
// 60 pipelines) and a small one (4 shaders, 2 pipelines), each with three API
// versions. The reader is handed bytes it may not write, so the like-with-like
// peer is pugixml's load_buffer of the same bytes, which copies them before
// parsing in place just as the reader does (reader_to_pugixml_time). The ratio
// to an in-place parse of a copy made outside the timer is printed beside it
// (reader_to_inplace_time). The application never reads XML effects, so there
// is no floor.
#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace
{

// Each shader gets one extra code element per name here. Together with the content that names no
// version they make up the four entries the benchmark expects in pipelinesByVersion.
const char* const c_versions[] = {"es2", "es3", "vulkan"};

// What a generated effect holds.
struct SEffectShape
{
    // Must not be zero, like buffers and shaders, when there are pipelines: the pipelines pick
    // theirs by remainder.
    int textures;
    int buffers;
    // Even indices are vertex shaders and odd ones fragment shaders. An even count keeps that
    // pairing when the index wraps; with 5 shaders, pipeline 3 would name shader 1, a fragment
    // shader, first and shader 2, a vertex shader, second.
    int shaders; // even
    int shaderLines;
    int pipelines;
};

// With 400 shaders, pipelines 200 to 299 wrap round and use shaders 0 to 199 again.
const SEffectShape c_pipelineHeavy = {20, 10, 400, 30, 300};
const SEffectShape c_shaderTextHeavy = {200, 10, 400, 80, 60};
const SEffectShape c_small = {2, 1, 4, 10, 2};

// Builds the document from the shape alone, with nothing random, so every run of a shape parses
// the same bytes. Elements that pipelines refer to by name are written before the pipelines.
std::string generatedEffect(const SEffectShape& shape)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<jex version=\"1\">\n";
    for (int i = 0; i < shape.textures; ++i)
        xml += "  <texture name=\"tex" + std::to_string(i) + "\" path=\"t" + std::to_string(i) +
               ".mox\" width=\"512\" height=\"512\" format=\"r8g8b8a8_unorm_srgb\"/>\n";
    for (int i = 0; i < shape.buffers; ++i)
        xml += "  <buffer name=\"buf" + std::to_string(i) +
               "\" scope=\"model\"><entry semantic=\"MATRICES\" dataType=\"mat4\" arrayElements=\"8\"/>"
               "<entry semantic=\"COLOUR\" dataType=\"vec4\"/></buffer>\n";
    // Built once and repeated in every shader, so shaderLines sets the amount of text per shader
    // without changing the number of elements.
    std::string body;
    for (int line = 0; line < shape.shaderLines; ++line)
        body += "  vec4 v" + std::to_string(line) + " = uMatrix * vec4(inVertex, 1.0) + vec4(0.5);\n";
    for (int i = 0; i < shape.shaders; ++i)
    {
        xml += "  <shader name=\"s" + std::to_string(i) + "\" type=\"" + (i % 2 ? "fragment" : "vertex") + "\">\n";
        // The shared body carries no apiVersion; the short prologues that follow carry one each.
        xml += "    <code><![CDATA[uniform mat4 uMatrix;\nvoid main()\n{\n" + body + "}\n]]></code>\n";
        for (const char* version : c_versions)
            xml += std::string("    <code apiVersion=\"") + version + "\">// " + version + " prologue</code>\n";
        xml += "  </shader>\n";
    }
    for (int i = 0; i < shape.pipelines; ++i)
    {
        const std::string n = std::to_string(i);
        xml += "  <pipeline name=\"p" + n + "\">\n";
        // Pipeline 250 of a 400-shader effect takes 500 % 400 = 100 and 501 % 400 = 101, again a
        // vertex and a fragment shader.
        xml += "    <shader name=\"s" + std::to_string((2 * i) % shape.shaders) + "\"/><shader name=\"s" +
               std::to_string((2 * i + 1) % shape.shaders) + "\"/>\n";
        // The last uniform is limited to es3, so the pipelines are not the same for every version.
        xml += "    <attribute semantic=\"POSITION\" variable=\"inVertex\" dataType=\"vec3\" location=\"0\"/>\n"
               "    <attribute semantic=\"NORMAL\" variable=\"inNormal\" dataType=\"vec3\" location=\"1\"/>\n"
               "    <uniform semantic=\"MVP\" variable=\"uMatrix\" dataType=\"mat4\" scope=\"node\"/>\n"
               "    <uniform semantic=\"LIGHT\" variable=\"uLight\" dataType=\"vec3\" apiVersion=\"es3\"/>\n";
        xml += "    <texture name=\"tex" + std::to_string(i % shape.textures) +
               "\" binding=\"0\" minification=\"linear\" magnification=\"linear\" mipmap=\"linear\"/>\n";
        xml += "    <buffer name=\"buf" + std::to_string(i % shape.buffers) + "\" type=\"uniform\" binding=\"1\"/>\n";
        xml += "    <blending enabled=\"true\" srcColorFactor=\"srcAlpha\" dstColorFactor=\"oneMinusSrcAlpha\"/>\n"
               "    <depthstencil depthTest=\"true\" stencilTest=\"false\"/>\n"
               "    <rasterization faceCulling=\"back\"/>\n  </pipeline>\n";
    }
    // One subpass names every pipeline, so each of them is referenced by the effect.
    xml += "  <effect name=\"Generated\"><pass><subpass>";
    for (int i = 0; i < shape.pipelines; ++i)
        xml += "<pipeline name=\"p" + std::to_string(i) + "\"/>";
    xml += "</subpass></pass></effect>\n</jex>\n";
    return xml;
}

// Each iteration runs the in-place parse, the copying parse and the reader one after the other, so
// that a slow spell of the machine tends to touch all three. Only the reader's time is reported as
// the iteration time; the other two appear through the counters.
void BM_ReadEffectBesidePugixml(benchmark::State& state, const SEffectShape& shape)
{
    const std::string text = generatedEffect(shape);
    std::vector<char> copy(text.size());
    double readerSeconds = 0, pugixmlSeconds = 0, inplaceSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        // The in-place parse writes into its buffer, so the text has to be restored every time.
        // This happens before the first clock reading and is not charged to any of the three.
        copy.assign(text.begin(), text.end());
        const auto inplaceStart = Clock::now();
        pugi::xml_document inplace;
        const bool parsedInPlace =
            inplace.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_default, pugi::encoding_auto);
        // One clock reading ends an interval and starts the next. The documents and the effect
        // live until the end of the iteration, so destroying them falls outside all three
        // intervals.
        const auto parseStart = Clock::now();
        pugi::xml_document document;
        const bool parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
        const auto readStart = Clock::now();
        // Setting up the stream counts as part of the reader's time.
        mox::BufferStream stream("generated", text.data(), text.size());
        const mox::effect::Effect effect = mox::jex::readJEX(stream, nullptr);
        const auto readEnd = Clock::now();
        // Checked after the last clock reading. A wrong count of versions or of es3 shaders ends
        // the run, so a reader that skipped content could not pass as a fast one.
        if (!parsed || !parsedInPlace || effect.pipelinesByVersion.size() != 4 || effect.shadersByVersion.at("es3").size() != size_t(shape.shaders))
        {
            state.SkipWithError("generated document did not read as expected");
            break;
        }
        benchmark::DoNotOptimize(effect.passes.data());
        inplaceSeconds += std::chrono::duration<double>(parseStart - inplaceStart).count();
        pugixmlSeconds += std::chrono::duration<double>(readStart - parseStart).count();
        readerSeconds += std::chrono::duration<double>(readEnd - readStart).count();
        state.SetIterationTime(std::chrono::duration<double>(readEnd - readStart).count());
    }
    // Total megabytes handled over all iterations, to match the summed seconds: a 2 MB text read
    // 50 times in 0.5 s gives 100 MB / 0.5 s = 200 MB/s.
    const double megabytes = double(text.size()) * double(state.iterations()) / 1e6;
    state.counters["document_MB"] = double(text.size()) / 1e6;
    state.counters["reader_MBps"] = megabytes / readerSeconds;
    state.counters["pugixml_MBps"] = megabytes / pugixmlSeconds;
    // Above 1 the reader is slower than the parser alone: 3 ms against 2 ms gives 1.5, the extra
    // half being what is done beyond parsing.
    state.counters["reader_to_pugixml_time"] = readerSeconds / pugixmlSeconds;
    state.counters["reader_to_inplace_time"] = readerSeconds / inplaceSeconds;
}
BENCHMARK_CAPTURE(BM_ReadEffectBesidePugixml, pipeline_heavy_1MB, c_pipelineHeavy)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ReadEffectBesidePugixml, shader_text_heavy_2MB, c_shaderTextHeavy)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// Shown in microseconds, as this document is far smaller than the other two.
BENCHMARK_CAPTURE(BM_ReadEffectBesidePugixml, small, c_small)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
