#pragma once

#include "effectreader/Stream.h"

#include <memory>
#include <string>

namespace mox
{

/// A source of further files by name, for readers that follow references.
class IAssetProvider
{
public:
    /// An owned stream over the named file; with `errorIfFileNotFound` a
    /// missing file throws rather than giving a dead or null stream.
    virtual std::unique_ptr<Stream> openAsset(const std::string& fileName, bool errorIfFileNotFound) const = 0;
    virtual ~IAssetProvider() = default;
};

} // namespace mox
