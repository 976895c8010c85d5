#pragma once

#include "effectreader/EffectTypes.h"
#include "effectreader/StringHash.h"

#include <cstdint>
#include <vector>

namespace mox
{

/// Blend factor; follows the usual GPU numbering up to 13, then the
/// dual-source factors. There is no saturated source alpha.
enum class BlendFactor : uint8_t
{
    Zero = 0,
    One,
    SrcColor,
    OneMinusSrcColor,
    DstColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
    ConstantColor,
    OneMinusConstantColor,
    ConstantAlpha,
    OneMinusConstantAlpha,
    Src1Color,
    OneMinusSrc1Color,
    Src1Alpha,
    OneMinusSrc1Alpha,
};

/// Depth and stencil comparison.
enum class CompareOp : uint32_t
{
    Never = 0,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

namespace effect
{

enum class BlendOp : uint32_t
{
    Add = 0,
    Subtract,
    ReverseSubtract,
    Min,
    Max,
};

enum class StencilOp : uint8_t
{
    Keep = 0,
    Zero,
    Replace,
    IncrementClamp,
    DecrementClamp,
    Invert,
    IncrementWrap,
    DecrementWrap,
};

enum class FaceCulling : uint32_t
{
    None = 0,
    Front = 1,
    Back = 2,
    FrontAndBack = 3,
};

enum class FaceWinding : uint8_t
{
    CounterClockwise = 0,
    Clockwise = 1,
};

enum class StepRate : uint32_t
{
    Vertex = 0,
    Instance = 1,
};

enum class BufferBindingType : uint32_t
{
    Uniform = 6,
    Storage = 7,
    UniformDynamic = 8,
    StorageDynamic = 9,
};

struct Shader;

/// Blend state of a pipeline's colour output.
struct BlendState
{
    bool enabled = false;
    BlendFactor srcColorFactor = BlendFactor::One;
    BlendFactor dstColorFactor = BlendFactor::Zero;
    BlendOp colorBlendOp = BlendOp::Add;
    BlendFactor srcAlphaFactor = BlendFactor::One;
    BlendFactor dstAlphaFactor = BlendFactor::Zero;
    BlendOp alphaBlendOp = BlendOp::Add;
    /// 1 red, 2 green, 4 blue, 8 alpha.
    uint32_t writeMask = 15;
};

/// Stencil state of one face.
struct StencilState
{
    StencilOp opDepthPass = StencilOp::Keep;
    StencilOp opDepthFail = StencilOp::Keep;
    StencilOp opStencilFail = StencilOp::Keep;
    uint32_t compareMask = 0xFF;
    uint32_t writeMask = 0xFF;
    uint32_t reference = 0;
    CompareOp compareOp = CompareOp::Always;
};

// Indices are 8-bit; all ones (-1) means the value was not given.

struct UniformSemantic
{
    uint8_t set = 0;
    uint8_t binding = 0;
    StringHash semantic;
    StringHash variableName;
    GpuDatatypes dataType = GpuDatatypes::None;
    uint32_t arrayElements = 1;
    ScopeKind scope = ScopeKind::Effect;
};

struct AttributeSemantic
{
    StringHash semantic;
    StringHash variableName;
    GpuDatatypes dataType = GpuDatatypes::None;
    uint8_t location = 0;
    uint8_t vboBinding = 0;
};

struct TextureRef
{
    StringHash textureName;
    uint8_t set = 0xFF;
    uint8_t binding = 0;
    StringHash variableName;
};

/// A pipeline's use of a declared texture with its sampler. The address
/// modes come from "wrap_s", "wrap_t" and "wrap_r" (into wrapS, wrapT and
/// wrapR), then "wrap_u" and "wrap_x" into wrapR, "wrap_v" and "wrap_y" into
/// wrapS, "wrap_w" and "wrap_z" into wrapT, read in the order u, v, w, x, y, z
/// so that a later name of a slot overrides an earlier one.
struct TextureReference : TextureRef
{
    /// Bits 0-1 minification, bits 2-3 magnification, bit 4 linear mipmaps.
    uint8_t samplerFilter = 0;
    SamplerAddressMode wrapS = SamplerAddressMode::Clamp;
    SamplerAddressMode wrapT = SamplerAddressMode::Clamp;
    SamplerAddressMode wrapR = SamplerAddressMode::Clamp;
    StringHash semantic;
};

struct BufferRef
{
    uint8_t set = 0;
    uint8_t binding = 0;
    StringHash semantic;
    StringHash bufferName;
    BufferBindingType type = BufferBindingType::Uniform;
};

struct InputAttachmentRef
{
    uint8_t set = 0xFF;
    uint8_t binding = 0;
    uint8_t targetIndex = 0xFF;
};

struct PipelineVertexBinding
{
    uint32_t index = 0;
    StepRate stepRate = StepRate::Vertex;
};

/// One graphics pipeline for one API version. `shaders` points into the
/// shader maps of the effect that holds the definition: it is valid while that
/// effect lives and its shader maps are left alone.
struct PipelineDefinition
{
    StringHash name;
    std::vector<const Shader*> shaders;
    std::vector<UniformSemantic> uniforms;
    std::vector<AttributeSemantic> attributes;
    std::vector<TextureReference> textures;
    std::vector<BufferRef> buffers;
    BlendState blending;
    std::vector<InputAttachmentRef> inputAttachments;
    std::vector<PipelineVertexBinding> vertexBinding;
    bool depthTest = false;
    bool depthWrite = true;
    CompareOp depthFunc = CompareOp::Less;
    bool stencilTest = false;
    StencilState stencilFront;
    StencilState stencilBack;
    FaceWinding frontFaceWinding = FaceWinding::CounterClockwise;
    FaceCulling faceCulling = FaceCulling::None;
};

} // namespace effect
} // namespace mox
