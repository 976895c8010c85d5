// Reads arbitrary bytes as an XML effect document from memory, with an asset
// provider that serves one small shader for any path, so no run touches the
// disk. Then walks the model so every pointer in it is used.
#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"
#include "effectreader/MoxError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

const char c_shader[] = "void main() { gl_Position = vec4(0.0); }\n";

class OneShader : public mox::IAssetProvider
{
public:
    std::unique_ptr<mox::Stream> openAsset(const std::string& fileName, bool) const override
    {
        return std::make_unique<mox::BufferStream>(fileName, c_shader, sizeof c_shader - 1);
    }
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader's messages would flood the console and the log file: no
    // state folder can be made under /proc, and the console goes nowhere.
    ::setenv("XDG_STATE_HOME", "/proc/no-such-folder", 1);
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const OneShader provider;
    mox::BufferStream stream("fuzz", data, size);
    try
    {
        const mox::effect::Effect effect = mox::jex::readJEX(stream, &provider);
        check(effect.shadersByVersion.size() == effect.pipelinesByVersion.size());
        check(effect.getVersions().size() == effect.pipelinesByVersion.size());
        size_t total = 0;
        for (const auto& version : effect.shadersByVersion)
            for (const auto& shader : version.second)
                total += shader.second.source.size() + shader.second.name.text.size();
        for (const auto& version : effect.pipelinesByVersion)
            for (const auto& pipeline : version.second)
                for (const mox::effect::Shader* shader : pipeline.second.shaders)
                    total += shader->source.size();
        for (const auto& pass : effect.passes)
            check(!pass.subpasses.empty());
        (void)total;
    }
    catch (const mox::InvalidDataError&)
    {
    }
    return 0;
}
