#include "texture/RegularFileHook.h"

#include <atomic>

namespace moxtexture
{

namespace
{

// Constant-initialised, so an installer running before main finds it ready.
std::atomic<RegularFileOpener> g_opener{nullptr};

} // namespace

void SetRegularFileOpener(RegularFileOpener opener)
{
    g_opener.store(opener);
}

RegularFileOpener GetRegularFileOpener()
{
    return g_opener.load();
}

} // namespace moxtexture
