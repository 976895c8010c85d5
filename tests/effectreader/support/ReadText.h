#pragma once

#include "effectreader/Effect.h"
#include "effectreader/IAssetProvider.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

/// Reads an XML effect document held in a string.
mox::effect::Effect readText(const std::string& text, const mox::IAssetProvider* provider = nullptr);

/// A document of `shaders` shaders named s0, s1, ..., each in the unnamed
/// version and "es3", and one pipeline naming all of them.
std::string documentWithShaders(int shaders);

/// What reading `text` gives on a thread that has read nothing before (its
/// dumpEffect), and the lines it logs.
std::pair<std::string, std::vector<std::string>> readOnAFreshThread(const std::string& text);

/// An asset provider serving texts from memory by name; names it lacks give
/// no stream.
class MemoryAssets : public mox::IAssetProvider
{
public:
    std::unique_ptr<mox::Stream> openAsset(const std::string& fileName, bool errorIfFileNotFound) const override;

    std::map<std::string, std::string> files;
};
