#pragma once

#include "effectreader/Effect.h"
#include "effectreader/IAssetProvider.h"
#include "effectreader/Stream.h"

namespace mox
{
namespace jex
{

/// Reads the XML effect document held by `stream` into a new effect. Throws
/// InvalidDataError when the bytes are not XML or the root element is not
/// "jex", and passes on the errors of the streams it reads; every other
/// problem is logged and reading goes on. Files named by "file" elements come
/// from `provider`, or from disk (regular files only) when it is null.
effect::Effect readJEX(const Stream& stream, const IAssetProvider* provider);

/// As above, adding the document's contents to `effect` without clearing it;
/// on an error `effect` keeps what was added before it.
void readJEX(const Stream& stream, const IAssetProvider* provider, effect::Effect& effect);

} // namespace jex
} // namespace mox
