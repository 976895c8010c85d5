#include "texture/BasisFileHook.h"

#include <atomic>

namespace moxtexture
{

namespace
{

// Constant-initialised, so an installer running before main finds it ready.
std::atomic<BasisFileReader> g_reader{nullptr};

} // namespace

void SetBasisFileReader(BasisFileReader reader)
{
    g_reader.store(reader);
}

BasisFileReader GetBasisFileReader()
{
    return g_reader.load();
}

} // namespace moxtexture
