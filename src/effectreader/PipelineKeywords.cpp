/*
 * Turns attribute texts into the enum values of a pipeline definition through constant tables of
 * keywords. Each conversion passes its table, the text and a fallback to a shared lookup:
 * lookupKeywordLowered where any case is accepted, lookupKeyword for cull modes and windings,
 * which need the exact case. The blend operation alone checks here for an unknown text, in order
 * to log it.
 */
#include "effectreader/PipelineKeywords.h"

#include "effectreader/JexKeywords.h"
#include "effectreader/Logger.h"
#include "effectreader/Strings.h"

namespace mox
{
namespace jex
{
namespace
{

using effect::BlendOp;
using effect::BufferBindingType;
using effect::FaceCulling;
using effect::FaceWinding;
using effect::StencilOp;
using effect::StepRate;

// No keyword stands for a saturated source alpha.
const Keyword<BlendFactor> c_blendFactors[] = {
    {"zero", BlendFactor::Zero},
    {"one", BlendFactor::One},
    {"srccolor", BlendFactor::SrcColor},
    {"oneminussrccolor", BlendFactor::OneMinusSrcColor},
    {"dstcolor", BlendFactor::DstColor},
    {"oneminusdstcolor", BlendFactor::OneMinusDstColor},
    {"srcalpha", BlendFactor::SrcAlpha},
    {"oneminussrcalpha", BlendFactor::OneMinusSrcAlpha},
    {"dstalpha", BlendFactor::DstAlpha},
    {"oneminusdstalpha", BlendFactor::OneMinusDstAlpha},
    {"constantcolor", BlendFactor::ConstantColor},
    {"oneminusconstantcolor", BlendFactor::OneMinusConstantColor},
    {"constantalpha", BlendFactor::ConstantAlpha},
    {"oneminusconstantalpha", BlendFactor::OneMinusConstantAlpha},
    {"src1color", BlendFactor::Src1Color},
    {"oneminussrc1color", BlendFactor::OneMinusSrc1Color},
    {"src1alpha", BlendFactor::Src1Alpha},
    {"oneminussrc1alpha", BlendFactor::OneMinusSrc1Alpha},
};

const Keyword<BlendOp> c_blendOps[] = {
    {"add", BlendOp::Add}, {"subtract", BlendOp::Subtract}, {"reversesubtract", BlendOp::ReverseSubtract},
    {"min", BlendOp::Min}, {"max", BlendOp::Max},
};

// The inclusive comparisons are listed only as "lequal" and "gequal"; "lessequal" is no keyword
// and gives the caller's default.
const Keyword<CompareOp> c_compareOps[] = {
    {"never", CompareOp::Never},     {"less", CompareOp::Less},         {"equal", CompareOp::Equal},
    {"lequal", CompareOp::LessEqual}, {"greater", CompareOp::Greater},  {"notequal", CompareOp::NotEqual},
    {"gequal", CompareOp::GreaterEqual}, {"always", CompareOp::Always},
};

// Clamping or wrapping has to be spelled out: a plain "increment" is no keyword and gives the
// caller's default.
const Keyword<StencilOp> c_stencilOps[] = {
    {"keep", StencilOp::Keep},
    {"zero", StencilOp::Zero},
    {"replace", StencilOp::Replace},
    {"incrementclamp", StencilOp::IncrementClamp},
    {"decrementclamp", StencilOp::DecrementClamp},
    {"invert", StencilOp::Invert},
    {"incrementwrap", StencilOp::IncrementWrap},
    {"decrementwrap", StencilOp::DecrementWrap},
};

// Three spellings share FrontAndBack. As case counts here, "frontandback" gives that mode but
// "FrontAndBack" gives None.
const Keyword<FaceCulling> c_cullModes[] = {
    {"none", FaceCulling::None},
    {"front", FaceCulling::Front},
    {"back", FaceCulling::Back},
    {"frontback", FaceCulling::FrontAndBack},
    {"front_and_back", FaceCulling::FrontAndBack},
    {"frontandback", FaceCulling::FrontAndBack},
};

// Case counts here too: "cw" gives Clockwise, while "CW" falls back to CounterClockwise.
const Keyword<FaceWinding> c_windings[] = {
    {"ccw", FaceWinding::CounterClockwise},
    {"counterclockwise", FaceWinding::CounterClockwise},
    {"cw", FaceWinding::Clockwise},
    {"clockwise", FaceWinding::Clockwise},
};

const Keyword<StepRate> c_stepRates[] = {
    {"vertex", StepRate::Vertex},
    {"instance", StepRate::Instance},
};

// The dynamic types are accepted in either word order, so "uniformdynamic" and "dynamicuniform"
// both give UniformDynamic.
const Keyword<BufferBindingType> c_bufferTypes[] = {
    {"uniform", BufferBindingType::Uniform},
    {"storage", BufferBindingType::Storage},
    {"uniformdynamic", BufferBindingType::UniformDynamic},
    {"dynamicuniform", BufferBindingType::UniformDynamic},
    {"storagedynamic", BufferBindingType::StorageDynamic},
    {"dynamicstorage", BufferBindingType::StorageDynamic},
};

} // namespace

BlendFactor blendFactorFromString(const char* text, BlendFactor defaultValue)
{
    // A null text is looked up as an empty one, so the lookup is never handed a null pointer.
    return lookupKeywordLowered(c_blendFactors, text ? text : "", defaultValue);
}

BlendOp blendOpFromString(const pugi::xml_attribute& attribute)
{
    // An absent attribute's value is "", which is Add without a message.
    return blendOpFromString(attribute.value());
}

BlendOp blendOpFromString(const char* value)
{
    // The first byte is read without a null test, so the caller must pass a real string, as an
    // attribute's value is.
    if (value[0] == 0)
        return BlendOp::Add;
    // The operations run from 0 to 4, so all ones can mark a failed lookup. With Add as the
    // fallback, a misspelt text would look the same as a real "add": "subtract" comes back as 1
    // and is returned, while "sub" comes back as the marker and goes on to the message.
    const BlendOp unknown = BlendOp(~0u);
    const BlendOp op = lookupKeywordLowered(c_blendOps, value, unknown);
    if (op != unknown)
        return op;
    Log(Error, "JEXParser: Type '%s' for BlendOp as not recognized. using the default %s", value, "add");
    return BlendOp::Add;
}

CompareOp comparisonModeFromString(const char* text, CompareOp defaultValue)
{
    // The fallback is the caller's because the states start out differently: depthFunc at Less, a
    // stencil face's compareOp at Always.
    return lookupKeywordLowered(c_compareOps, text ? text : "", defaultValue);
}

StencilOp stencilOpFromString(const char* text, StencilOp defaultValue)
{
    return lookupKeywordLowered(c_stencilOps, text, defaultValue);
}

FaceCulling faceCullingFromString(const char* text)
{
    return lookupKeyword(c_cullModes, text ? text : "", FaceCulling::None);
}

FaceWinding faceWindingFromString(const char* text)
{
    return lookupKeyword(c_windings, text ? text : "", FaceWinding::CounterClockwise);
}

StepRate stepRateFromString(const char* text)
{
    return lookupKeywordLowered(c_stepRates, text ? text : "", StepRate::Vertex);
}

BufferBindingType bufferBindingTypeFromString(const char* text)
{
    // The fallback has to be a named value: the enumerators run from 6 to 9, so a zero would be no
    // binding type.
    return lookupKeywordLowered(c_bufferTypes, text ? text : "", BufferBindingType::Uniform);
}

} // namespace jex
} // namespace mox
