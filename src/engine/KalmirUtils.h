#pragma once

#include "engine/EAPIType.h"
#include "engine/SGenericUniformDesc.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTVector.h"

#include <cstdint>

/// Small shared helpers of the scene model, the effects, the panels and the dialogs.
namespace KalmirUtils
{

/// Wall-clock milliseconds since the epoch.
int64_t GetTimeNow();

/// Modification time of the file in whole seconds; throws std::runtime_error
/// "Cannot open file: <path>" when the file cannot be examined.
int64_t GetFileTimestamp(const CMOXTString& path);

// Text validators: a text is valid when the number parser consumes all of it, so an
// empty text is valid for the numeric ones.

/// A float >= 0.
bool ValidFloatPositive(const CMOXTString& text);
/// A float in [0, 1].
bool ValidFloatZeroToOne(const CMOXTString& text);
/// A double.
bool ValidFloat(const CMOXTString& text);
/// An unsigned integer in decimal, 0x hexadecimal or leading-0 octal.
bool ValidUint(const CMOXTString& text);
/// A signed integer in the same bases.
bool ValidInt(const CMOXTString& text);
/// Exactly "true" or "false".
bool ValidBool(const CMOXTString& text);

/// "(x, y, z)" with two decimals each.
CMOXTString AsString(const MOXTVec3& v);
/// "(x, y, z, w)" with two decimals each.
CMOXTString AsString(const MOXTVec4& v);

/// True for OGLES2 and OGL.
bool APIHasCompiler(EAPIType api);
/// True for OGLES2.
bool APIHasProfiler(EAPIType api);

/// -1e-6 < x < 1e-6.
bool NearlyZero(float x);

/// Fills desc from a uniform type name as the dialogs offer them ("Vec3 (Float)",
/// "4x4 Matrix (Float)", "RGBA" ...); any other name leaves the unset description
/// {unset, unset, any, any}. Names are matched exactly.
void GenerateDataDescFromName(const CMOXTString& name, SGenericUniformDesc& desc);

} // namespace KalmirUtils
