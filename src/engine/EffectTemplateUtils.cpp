/*
 * Answers two lookups for effect templates, one in the memory files, one in the scene's lights.
 */
#include "engine/EffectTemplateUtils.h"

#include "engine/CScene.h"
#include "engine/SLight.h"
#include "toolkit/MOXTMemoryFileSystem.h"

namespace EffectTemplateUtils
{

std::string MemoryFileText(const std::string& name)
{
    const void* data = nullptr;
    size_t size = 0;
    if (name.empty() || !CMOXTMemoryFileSystem::GetFile(name.c_str(), &data, &size) || !data)
        return std::string();
    return std::string(static_cast<const char*>(data), size);
}

int UseDirLight(const CScene& scene)
{
    // The count is tested first, so light 0 is read only when it exists.
    return scene.NumberOfLights() == 0 || scene.GetLight(0).type != 0 ? 1 : 0;
}

} // namespace EffectTemplateUtils
