// Reads a generated 1 MB XML effect (400 shaders, 300 pipelines, three API
// versions) from memory, and in the same run parses the same bytes with
// pugixml alone, in place. Both figures and their ratio are counters; the
// application never reads XML effects, so there is no floor.
#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace
{

const char* const c_versions[] = {"es2", "es3", "vulkan"};

std::string generatedEffect()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<jex version=\"1\">\n";
    for (int i = 0; i < 20; ++i)
        xml += "  <texture name=\"tex" + std::to_string(i) + "\" path=\"t" + std::to_string(i) +
               ".mox\" width=\"512\" height=\"512\" format=\"r8g8b8a8_unorm_srgb\"/>\n";
    for (int i = 0; i < 10; ++i)
        xml += "  <buffer name=\"buf" + std::to_string(i) +
               "\" scope=\"model\"><entry semantic=\"MATRICES\" dataType=\"mat4\" arrayElements=\"8\"/>"
               "<entry semantic=\"COLOUR\" dataType=\"vec4\"/></buffer>\n";
    std::string body;
    for (int line = 0; line < 30; ++line)
        body += "  vec4 v" + std::to_string(line) + " = uMatrix * vec4(inVertex, 1.0) + vec4(0.5);\n";
    for (int i = 0; i < 400; ++i)
    {
        xml += "  <shader name=\"s" + std::to_string(i) + "\" type=\"" + (i % 2 ? "fragment" : "vertex") + "\">\n";
        xml += "    <code><![CDATA[uniform mat4 uMatrix;\nvoid main()\n{\n" + body + "}\n]]></code>\n";
        for (const char* version : c_versions)
            xml += std::string("    <code apiVersion=\"") + version + "\">// " + version + " prologue</code>\n";
        xml += "  </shader>\n";
    }
    for (int i = 0; i < 300; ++i)
    {
        const std::string n = std::to_string(i);
        xml += "  <pipeline name=\"p" + n + "\">\n";
        xml += "    <shader name=\"s" + std::to_string((2 * i) % 400) + "\"/><shader name=\"s" +
               std::to_string((2 * i + 1) % 400) + "\"/>\n";
        xml += "    <attribute semantic=\"POSITION\" variable=\"inVertex\" dataType=\"vec3\" location=\"0\"/>\n"
               "    <attribute semantic=\"NORMAL\" variable=\"inNormal\" dataType=\"vec3\" location=\"1\"/>\n"
               "    <uniform semantic=\"MVP\" variable=\"uMatrix\" dataType=\"mat4\" scope=\"node\"/>\n"
               "    <uniform semantic=\"LIGHT\" variable=\"uLight\" dataType=\"vec3\" apiVersion=\"es3\"/>\n";
        xml += "    <texture name=\"tex" + std::to_string(i % 20) +
               "\" binding=\"0\" minification=\"linear\" magnification=\"linear\" mipmap=\"linear\"/>\n";
        xml += "    <buffer name=\"buf" + std::to_string(i % 10) + "\" type=\"uniform\" binding=\"1\"/>\n";
        xml += "    <blending enabled=\"true\" srcColorFactor=\"srcAlpha\" dstColorFactor=\"oneMinusSrcAlpha\"/>\n"
               "    <depthstencil depthTest=\"true\" stencilTest=\"false\"/>\n"
               "    <rasterization faceCulling=\"back\"/>\n  </pipeline>\n";
    }
    xml += "  <effect name=\"Generated\"><pass><subpass>";
    for (int i = 0; i < 300; ++i)
        xml += "<pipeline name=\"p" + std::to_string(i) + "\"/>";
    xml += "</subpass></pass></effect>\n</jex>\n";
    return xml;
}

void BM_ReadEffectBesidePugixml(benchmark::State& state)
{
    const std::string text = generatedEffect();
    std::vector<char> copy(text.size());
    double readerSeconds = 0, pugixmlSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        copy.assign(text.begin(), text.end());
        const auto parseStart = Clock::now();
        pugi::xml_document document;
        const bool parsed =
            document.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_default, pugi::encoding_auto);
        const auto readStart = Clock::now();
        mox::BufferStream stream("generated", text.data(), text.size());
        const mox::effect::Effect effect = mox::jex::readJEX(stream, nullptr);
        const auto readEnd = Clock::now();
        if (!parsed || effect.pipelinesByVersion.size() != 4 || effect.shadersByVersion.at("es3").size() != 400)
        {
            state.SkipWithError("generated document did not read as expected");
            break;
        }
        benchmark::DoNotOptimize(effect.passes.data());
        pugixmlSeconds += std::chrono::duration<double>(readStart - parseStart).count();
        readerSeconds += std::chrono::duration<double>(readEnd - readStart).count();
        state.SetIterationTime(std::chrono::duration<double>(readEnd - readStart).count());
    }
    const double megabytes = double(text.size()) * double(state.iterations()) / 1e6;
    state.counters["document_MB"] = double(text.size()) / 1e6;
    state.counters["reader_MBps"] = megabytes / readerSeconds;
    state.counters["pugixml_MBps"] = megabytes / pugixmlSeconds;
    state.counters["reader_to_pugixml_time"] = readerSeconds / pugixmlSeconds;
}
BENCHMARK(BM_ReadEffectBesidePugixml)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
