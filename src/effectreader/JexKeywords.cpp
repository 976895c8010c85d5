/*
 * Turns words from a JEX document into enum values and texture formats. Scopes, data types,
 * filters, wraps and shader types go through lookupKeywordLowered over a constant table, and the
 * last argument passed comes back when no row matches. Format names are matched by hash in
 * getFormat instead. An unknown word does not stop the reading: it gives a fallback, and only
 * scopes, data types and formats log it.
 */
#include "effectreader/JexKeywords.h"

#include "effectreader/Logger.h"
#include "effectreader/StringHash.h"
#include "effectreader/Strings.h"

#include <vector>

namespace mox
{
namespace jex
{
namespace
{

// One texture format under its name; getFormat compares only the name's hash.
struct FormatRow
{
    StringHash name;
    TextureFormat format;
};

// The table is built on the first call and then kept, so the references handed out stay valid.
// Names are written in lower case, because getFormat hashes the lowered text.
const std::vector<FormatRow>& bufferFormats()
{
    using F = TextureFormat;
    // Each row gives the packed channels, the variable type and the colour space. For r8g8_uint,
    // pack puts 'r' and 'g' in the low bytes and the widths 8 and 8 from bit 32 up, giving
    // 0x080800006772. The variable type starts at 0, 4 or 8 for 8, 16 or 32 bits, plus 2 for
    // unsigned and 3 for signed integers, so r16_uint is 4 + 2 = 6. The sfloat rows take 12 at
    // either width.
    static const std::vector<FormatRow> rows = {
        {"r8_unorm", {F::pack("r", 8), 0, 0}},
        {"r8_uint", {F::pack("r", 8), 2, 0}},
        {"r8_sint", {F::pack("r", 8), 3, 0}},
        {"r8g8_unorm", {F::pack("rg", 8, 8), 0, 0}},
        {"r8g8_uint", {F::pack("rg", 8, 8), 2, 0}},
        {"r8g8_sint", {F::pack("rg", 8, 8), 3, 0}},
        {"r8g8b8a8_unorm", {F::pack("rgba", 8, 8, 8, 8), 0, 0}},
        {"r8g8b8a8_uint", {F::pack("rgba", 8, 8, 8, 8), 2, 0}},
        {"r8g8b8a8_sint", {F::pack("rgba", 8, 8, 8, 8), 3, 0}},
        {"r8g8b8a8_unorm_srgb", {F::pack("rgba", 8, 8, 8, 8), 0, 1}},
        {"b8g8r8a8_unorm", {F::pack("bgra", 8, 8, 8, 8), 0, 0}},
        {"b8g8r8a8_unorm_srgb", {F::pack("bgra", 8, 8, 8, 8), 0, 1}},
        {"a8b8g8r8_unorm", {F::pack("abgr", 8, 8, 8, 8), 0, 0}},
        {"a8b8g8r8_uint", {F::pack("abgr", 8, 8, 8, 8), 2, 0}},
        // Signed normalised, unlike the other 8-bit "_sint" rows; stored files
        // may rely on it.
        {"a8b8g8r8_sint", {F::pack("abgr", 8, 8, 8, 8), 1, 0}},
        {"a8b8g8r8_unorm_srgb", {F::pack("abgr", 8, 8, 8, 8), 0, 1}},
        {"r16_uint", {F::pack("r", 16), 6, 0}},
        {"r16_sint", {F::pack("r", 16), 7, 0}},
        {"r16_sfloat", {F::pack("r", 16), 12, 0}},
        {"r16g16_uint", {F::pack("rg", 16, 16), 6, 0}},
        {"r16g16_sint", {F::pack("rg", 16, 16), 7, 0}},
        {"r16g16_sfloat", {F::pack("rg", 16, 16), 12, 0}},
        {"r16g16b16a16_uint", {F::pack("rgba", 16, 16, 16, 16), 6, 0}},
        {"r16g16b16a16_sint", {F::pack("rgba", 16, 16, 16, 16), 7, 0}},
        {"r16g16b16a16_sfloat", {F::pack("rgba", 16, 16, 16, 16), 12, 0}},
        {"r32_uint", {F::pack("r", 32), 10, 0}},
        {"r32_sint", {F::pack("r", 32), 11, 0}},
        {"r32_sfloat", {F::pack("r", 32), 12, 0}},
        {"r32g32_uint", {F::pack("rg", 32, 32), 10, 0}},
        {"r32g32_sint", {F::pack("rg", 32, 32), 11, 0}},
        {"r32g32_sfloat", {F::pack("rg", 32, 32), 12, 0}},
        {"r32g32b32a32_uint", {F::pack("rgba", 32, 32, 32, 32), 10, 0}},
        {"r32g32b32a32_sint", {F::pack("rgba", 32, 32, 32, 32), 11, 0}},
        {"r32g32b32a32_sfloat", {F::pack("rgba", 32, 32, 32, 32), 12, 0}},
        {"d16", {F::pack("d", 16), 6, 0}},
        {"d24", {F::pack("d", 24), 10, 0}},
        {"d24s8", {F::pack("ds", 24, 8), 10, 0}},
        {"d32", {F::pack("d", 32), 10, 0}},
    };
    return rows;
}

using G = GpuDatatypes;
// Several names share a value, so the signedness and width of an integer are lost here: uint8_t,
// int and bool all become Integer. Matrix names put columns first: mat2x3 has two columns and
// three rows, hence 1 + (2 << 1) + (1 << 3) = 13.
const Keyword<GpuDatatypes> c_datatypes[] = {
    {"mat2", G::mat2x2},     {"mat2x2", G::mat2x2},   {"mat2x3", G::mat2x3},   {"mat2x4", G::mat2x4},
    {"mat3x2", G::mat3x2},   {"mat3", G::mat3x3},     {"mat3x3", G::mat3x3},   {"mat3x4", G::mat3x4},
    {"mat4x2", G::mat4x2},   {"mat4x3", G::mat4x3},   {"mat4", G::mat4x4},     {"mat4x4", G::mat4x4},
    {"vec2", G::vec2},       {"vec3", G::vec3},       {"vec4", G::vec4},       {"ivec2", G::ivec2},
    {"uvec2", G::ivec2},     {"bvec2", G::ivec2},     {"ivec3", G::ivec3},     {"uvec3", G::ivec3},
    {"bvec3", G::ivec3},     {"ivec4", G::ivec4},     {"uvec4", G::ivec4},     {"bvec4", G::ivec4},
    {"float", G::Float32},   {"int", G::Integer},     {"int8_t", G::Integer},  {"int16_t", G::Integer},
    {"int32_t", G::Integer}, {"uint", G::Integer},    {"uint8_t", G::Integer}, {"uint16_t", G::Integer},
    {"uint32_t", G::Integer}, {"bool", G::Integer},
};

const Keyword<ScopeKind> c_scopes[] = {
    {"automatic", ScopeKind::Automatic}, {"auto", ScopeKind::Automatic}, {"effect", ScopeKind::Effect},
    {"model", ScopeKind::Model},         {"node", ScopeKind::Node},      {"bonebatch", ScopeKind::BoneBatch},
};

// The word "none" is a match and gives Filter::None, whereas an unknown word ends up as Nearest.
const Keyword<Filter> c_filters[] = {
    {"nearest", Filter::Nearest}, {"linear", Filter::Linear}, {"cubic", Filter::Cubic}, {"none", Filter::None},
};

const Keyword<SamplerAddressMode> c_wraps[] = {
    {"clamp", SamplerAddressMode::Clamp},
    {"repeat", SamplerAddressMode::Repeat},
};

// Both tessellation stages have a short and a long spelling with the same result.
const Keyword<ShaderType> c_shaderTypes[] = {
    {"vertex", ShaderType::Vertex},
    {"fragment", ShaderType::Fragment},
    {"tesscontrol", ShaderType::TessControl},
    {"tessellationcontrol", ShaderType::TessControl},
    {"tessevaluation", ShaderType::TessEvaluation},
    {"tessellationevaluation", ShaderType::TessEvaluation},
    {"geometry", ShaderType::Geometry},
};

} // namespace

// An absent attribute means Effect without a message; an unknown word also gives Effect, but is
// logged as an error.
ScopeKind scopeFromString(const pugi::xml_attribute& attribute)
{
    if (!attribute)
        return ScopeKind::Effect;
    const char* value = attribute.value();
    // No scope has the value 0, so 0 can mark a failed lookup.
    const ScopeKind scope = lookupKeywordLowered(c_scopes, value, ScopeKind(0));
    if (scope != ScopeKind(0))
        return scope;
    Log(Error, "JEXParser: Type '%s' for buffer or uniform scope was not recognized. Valid values: 'model', 'node', 'effect'",
        value);
    return ScopeKind::Effect;
}

GpuDatatypes dataTypeFromString(const char* name)
{
    // The mark for a failed lookup must differ from every value in the table. Zero would not do,
    // since it is Integer, and None is 0xFFFFFFFF, so one below that is used.
    const GpuDatatypes unknown = GpuDatatypes(0xFFFFFFFEu);
    const GpuDatatypes type = lookupKeywordLowered(c_datatypes, name, unknown);
    if (type != unknown)
        return type;
    Log(Warning, "Unrecognized datatype [%s] reading JEX file", name);
    return GpuDatatypes::None;
}

Filter filterFromAttribute(const pugi::xml_attribute& attribute)
{
    if (!attribute)
        return Filter::Nearest;
    return filterFromString(attribute.value());
}

// A misspelt filter becomes Nearest silently, just as an absent attribute does.
Filter filterFromString(const char* text)
{
    return lookupKeywordLowered(c_filters, text, Filter::Nearest);
}

// The caller's default covers both an absent attribute and an unknown word, and neither is logged.
SamplerAddressMode wrapFromAttribute(const pugi::xml_attribute& attribute, SamplerAddressMode defaultMode)
{
    if (!attribute)
        return defaultMode;
    return wrapFromString(attribute.value(), defaultMode);
}

SamplerAddressMode wrapFromString(const char* text, SamplerAddressMode defaultMode)
{
    return lookupKeywordLowered(c_wraps, text, defaultMode);
}

TextureFormat getFormat(const pugi::xml_attribute& attribute)
{
    if (!attribute)
        return TextureFormat::rgba8();
    // The hash of the value in lower case, as StringHash gives it, without making
    // the text. The hash alone picks the row: one word compared per row.
    uint32_t lowered = StringHash::fnv1(nullptr, 0);
    // The hash of no bytes is the starting value, and each lowered byte is folded into it. The
    // cast passes bytes above 127 as positive values even where char is signed.
    for (const char* c = attribute.value(); *c != 0; ++c)
        lowered = StringHash::fnv1Next(lowered, static_cast<unsigned char>(lowerByte(*c)));
    // The first row with an equal hash wins, so a new name must not share its hash with an earlier
    // row.
    for (const FormatRow& row : bufferFormats())
        if (row.name.hash == lowered)
            return row.format;
    // The message shows the value as written in the document, not in lower case.
    Log(Warning,
        "JexParser: 'format' attribute of <texture> element was provided, but the format %s not recognized. "
        "Defaulting to RGBA8888.",
        attribute.value());
    return TextureFormat::rgba8();
}

// Unspecified is the only sign of an unknown word, as nothing is logged here.
ShaderType shaderTypeFromString(const char* text)
{
    return lookupKeywordLowered(c_shaderTypes, text, ShaderType::Unspecified);
}

} // namespace jex
} // namespace mox
