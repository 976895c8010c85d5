#pragma once

#include <string>

class CScene;

/// Small services the effect templates share.
namespace EffectTemplateUtils
{

/// The bytes of the registered memory file of that name; empty for an empty or unknown name.
std::string MemoryFileText(const std::string& name);

/// 1 when the scene has no light or its first light is not a point light; otherwise 0.
int UseDirLight(const CScene& scene);

} // namespace EffectTemplateUtils
