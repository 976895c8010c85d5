#pragma once

#include "effectreader/Effect.h"
#include "effectreader/IAssetProvider.h"

#include <map>
#include <string>

/// Reads an XML effect document held in a string.
mox::effect::Effect readText(const std::string& text, const mox::IAssetProvider* provider = nullptr);

/// An asset provider serving texts from memory by name; names it lacks give
/// no stream.
class MemoryAssets : public mox::IAssetProvider
{
public:
    std::unique_ptr<mox::Stream> openAsset(const std::string& fileName, bool errorIfFileNotFound) const override;

    std::map<std::string, std::string> files;
};
