/*
 * Collects independent helpers: clock and file times, checks on typed text, formatting of vectors,
 * API capabilities and the table that turns a type name into a uniform description. The numeric
 * checks share one pattern: parse the text, let Whole confirm that the parser reached its end,
 * then test the range where there is one. No function keeps state between calls.
 */
#include "engine/KalmirUtils.h"

#include "toolkit/MOXTCLocale.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>

namespace KalmirUtils
{

namespace
{

// The parser stopped at the end of the text; a text with an embedded NUL never does.
bool Whole(const CMOXTString& text, const char* end)
{
    return end == text.c_str() + text.length();
}

struct SDescName
{
    const char* name;
    SGenericUniformDesc desc;
};

const uint32_t c_any = SGenericUniformDesc::c_any;

// Each description gives kind, component type and two dimensions. In these rows the kinds are 0
// scalar, 1 vector, 2 matrix and 4 colour, and the component types 0 boolean, 1 integer and 2
// float; c_any leaves a dimension open.
const SDescName c_descNames[] = {
    {"2x2 Matrix (Float)", {2, 2, 2, 2}},
    {"3x3 Matrix (Float)", {2, 2, 3, 3}},
    {"4x4 Matrix (Float)", {2, 2, 4, 4}},
    {"MxN Matrix (Float)", {2, 2, c_any, c_any}},
    {"MxN Matrix (Int)", {2, 1, c_any, c_any}},
    {"MxN Matrix (Bool)", {2, 0, c_any, c_any}},
    {"Vec2 (Float)", {1, 2, 2, 1}},
    {"Vec3 (Float)", {1, 2, 3, 1}},
    {"Vec4 (Float)", {1, 2, 4, 1}},
    {"Vec2 (Integer)", {1, 1, 2, 1}},
    {"Vec3 (Integer)", {1, 1, 3, 1}},
    {"Vec4 (Integer)", {1, 1, 4, 1}},
    {"Vec2 (Boolean)", {1, 0, 2, 1}},
    {"Vec3 (Boolean)", {1, 0, 3, 1}},
    {"Vec4 (Boolean)", {1, 0, 4, 1}},
    {"Float", {0, 2, 1, 1}},
    {"Boolean", {0, 0, 1, 1}},
    {"Integer", {0, 1, 1, 1}},
    {"RGB", {4, 2, 3, 1}},
    {"RGBA", {4, 2, 4, 1}},
};

} // namespace

int64_t GetTimeNow()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    double ms = static_cast<double>(tv.tv_sec) * 1000.0 + static_cast<double>(tv.tv_usec) / 1000.0;
    // The fraction is cut off: 5 s and 250900 us give 5250.9 and so 5250.
    return static_cast<int64_t>(ms);
}

int64_t GetFileTimestamp(const CMOXTString& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error(std::string("Cannot open file: ") + path.c_str());
    // Two writes within the same second can give equal stamps.
    return static_cast<int64_t>(st.st_mtime);
}

bool ValidFloatPositive(const CMOXTString& text)
{
    char* end = nullptr;
    float value = MOXTStrtofC(text.c_str(), &end);
    // A NaN fails the comparison and is refused.
    return Whole(text, end) && value >= 0.0f;
}

bool ValidFloatZeroToOne(const CMOXTString& text)
{
    char* end = nullptr;
    float value = MOXTStrtofC(text.c_str(), &end);
    return Whole(text, end) && value >= 0.0f && value <= 1.0f;
}

bool ValidFloat(const CMOXTString& text)
{
    char* end = nullptr;
    MOXTStrtodC(text.c_str(), &end);
    return Whole(text, end);
}

bool ValidUint(const CMOXTString& text)
{
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "010" is eight, while "08" is refused because the
    // octal parse stops before the 8.
    std::strtoul(text.c_str(), &end, 0);
    return Whole(text, end);
}

bool ValidInt(const CMOXTString& text)
{
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 0);
    return Whole(text, end);
}

bool ValidBool(const CMOXTString& text)
{
    return text == "true" || text == "false";
}

CMOXTString AsString(const MOXTVec3& v)
{
    // Has to be alive while the text is formatted, so that the decimal separator stays a point.
    const CMOXTCLocaleScope cLocale;
    return MOXTStringFromFormattedStr("(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
}

CMOXTString AsString(const MOXTVec4& v)
{
    const CMOXTCLocaleScope cLocale;
    return MOXTStringFromFormattedStr("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w);
}

bool APIHasCompiler(EAPIType api)
{
    return api == OGLES2 || api == OGL;
}

bool APIHasProfiler(EAPIType api)
{
    return api == OGLES2;
}

// Both bounds are exclusive, and a NaN gives false.
bool NearlyZero(float x)
{
    return x > -1e-6f && x < 1e-6f;
}

void GenerateDataDescFromName(const CMOXTString& name, SGenericUniformDesc& desc)
{
    // Reset first, so that an unknown name cannot leave the caller's earlier description in place.
    desc = {SGenericUniformDesc::eKindUnset, SGenericUniformDesc::eComponentUnset, c_any, c_any};
    for (const SDescName& row : c_descNames)
    {
        if (name == row.name)
        {
            desc = row.desc;
            return;
        }
    }
}

} // namespace KalmirUtils
