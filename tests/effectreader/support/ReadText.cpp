/*
 * Runs the JEX reader on texts held in memory, with shader files served from a map, and builds
 * documents of a chosen size for it. The fresh-thread read joins its thread before returning, so
 * the references the thread holds stay valid, and it moves the shared log position of LogCapture.
 */
#include "support/ReadText.h"

#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"
#include "support/EffectDump.h"
#include "support/LogCapture.h"

#include <thread>

mox::effect::Effect readText(const std::string& text, const mox::IAssetProvider* provider)
{
    mox::BufferStream stream("", text.data(), text.size());
    return mox::jex::readJEX(stream, provider);
}

std::unique_ptr<mox::Stream> MemoryAssets::openAsset(const std::string& fileName, bool) const
{
    // The flag for a missing file is ignored: an unknown name gives null either way.
    const auto found = files.find(fileName);
    if (found == files.end())
        return nullptr;
    return std::make_unique<mox::BufferStream>(fileName, found->second.data(), found->second.size());
}

std::string documentWithShaders(int shaders)
{
    std::string text = "<jex>";
    // For 2 shaders this writes s0 and s1, and the pipeline then names both and adds uniforms U0
    // and U1.
    for (int i = 0; i < shaders; ++i)
        text += "<shader name=\"s" + std::to_string(i) +
                "\" type=\"vertex\"><code>void main() {}</code>"
                "<code apiVersion=\"es3\">// es3</code></shader>";
    text += "<pipeline name=\"all\">";
    for (int i = 0; i < shaders; ++i)
        text += "<shader name=\"s" + std::to_string(i) + "\"/><uniform semantic=\"U" + std::to_string(i) +
                "\" dataType=\"vec4\"/>";
    return text + "</pipeline></jex>";
}

std::pair<std::string, std::vector<std::string>> readOnAFreshThread(const std::string& text)
{
    std::pair<std::string, std::vector<std::string>> read;
    std::thread(
        [&read, &text]
        {
            LogCapture::clear();
            read.first = dumpEffect(readText(text));
            read.second = LogCapture::take();
        })
        .join();
    return read;
}
