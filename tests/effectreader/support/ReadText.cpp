#include "support/ReadText.h"

#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"

mox::effect::Effect readText(const std::string& text, const mox::IAssetProvider* provider)
{
    mox::BufferStream stream("", text.data(), text.size());
    return mox::jex::readJEX(stream, provider);
}

std::unique_ptr<mox::Stream> MemoryAssets::openAsset(const std::string& fileName, bool) const
{
    const auto found = files.find(fileName);
    if (found == files.end())
        return nullptr;
    return std::make_unique<mox::BufferStream>(fileName, found->second.data(), found->second.size());
}
