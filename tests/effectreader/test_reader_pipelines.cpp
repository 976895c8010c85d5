// Pipeline elements: one definition per API version, the adders, the keyword
// tables with their case rules, and the updates of declared buffers.
#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"
#include "effectreader/PipelineKeywords.h"
#include "support/LogCapture.h"
#include "support/ReadText.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace mox;
using effect::PipelineDefinition;

namespace
{

// The comma expression runs LogCapture::install() for its effect and yields true only to have a
// value to store. As a namespace-scope initialiser it runs before the tests, which read the
// reader's messages back with LogCapture::take().
const bool g_log = (LogCapture::install(), true);

// Both lookups use at(), so a missing version or pipeline throws and fails the test instead of
// adding an empty entry. The result refers into the effect, which must therefore outlive it;
// unversioned() returns a copy for callers that keep no effect.
const PipelineDefinition& pipeline(const effect::Effect& effect, const char* version, const char* name = "p")
{
    return effect.pipelinesByVersion.at(version).at(name);
}

// Wraps the given children in pipeline "p", next to a texture "tex", a buffer "buf" and a shader
// "vs" they can refer to. The shader's second code element names version A, so every such document
// has at least the versions "" and "A". Both arguments are pasted in unescaped and must already be
// valid XML.
std::string pipelineDocument(const std::string& children, const std::string& pipelineAttributes = "")
{
    return "<jex><texture name=\"tex\"/><buffer name=\"buf\"/>"
           "<shader name=\"vs\" type=\"vertex\"><code>v</code><code apiVersion=\"A\">a</code></shader>"
           "<pipeline name=\"p\" " + pipelineAttributes + ">" + children + "</pipeline></jex>";
}

// The unversioned definition of pipeline "p", as a copy that outlives the
// effect (its shader pointers are not for use).
PipelineDefinition unversioned(const std::string& children, const std::string& pipelineAttributes = "")
{
    // The effect is a temporary that lives until the end of this statement, so the definition has
    // to be copied out by value; a returned reference would dangle.
    return pipeline(readText(pipelineDocument(children, pipelineAttributes)), "");
}

TEST(Pipelines, OneDefinitionPerVersion)
{
    LogCapture::clear();
    const effect::Effect effect = readText(pipelineDocument(R"(
        <uniform semantic="ALL" dataType="vec4"/>
        <uniform semantic="ONLY_B" dataType="float" apiVersion="B"/>
        <shader name="vs"/>)"));
    // The empty version is there without being named, A comes from the shader code in
    // pipelineDocument() and B from the apiVersion of one uniform. A version named anywhere in the
    // document gives the pipeline a definition for it.
    ASSERT_EQ(3u, effect.pipelinesByVersion.size());
    for (const char* version : {"", "A", "B"})
    {
        SCOPED_TRACE(version);
        const PipelineDefinition& p = pipeline(effect, version);
        EXPECT_EQ("p", p.name.text);
        // Version B holds the unversioned uniform and then its own, so it has two where the others
        // have one. The unversioned one comes first in the document, which is why index 0 can be
        // checked for all three.
        ASSERT_EQ(std::string(version) == "B" ? 2u : 1u, p.uniforms.size());
        EXPECT_EQ("ALL", p.uniforms[0].semantic.text);
    }
    EXPECT_EQ("ONLY_B", pipeline(effect, "B").uniforms[1].semantic.text);
    // The shader has code for the empty version and A, so it resolves there;
    // B has no such shader.
    ASSERT_EQ(1u, pipeline(effect, "").shaders.size());
    EXPECT_EQ(&effect.shadersByVersion.at("").at("vs"), pipeline(effect, "").shaders[0]);
    // Code for a version is appended to the unversioned code before it: "v" and "a" make "va".
    EXPECT_EQ("va", pipeline(effect, "A").shaders.at(0)->source);
    EXPECT_TRUE(pipeline(effect, "B").shaders.empty());
    EXPECT_EQ(std::vector<std::string>{"WARNING: JEXParser: Could not find shader with name [vs] referenced in "
                                       "pipeline [p] for api [B]"},
              LogCapture::take());

    LogCapture::clear();
    // This document names no version, so there is one definition and one warning. For the empty
    // version the message ends in "unspecified." with no bracketed version name.
    readText("<jex><pipeline name=\"q\"><shader name=\"none\"/></pipeline></jex>");
    EXPECT_EQ(std::vector<std::string>{"WARNING: JEXParser: Could not find shader with name [none] referenced in "
                                       "pipeline [q] for api unspecified."},
              LogCapture::take());
}

TEST(Pipelines, SameNameReplacesInEveryVersion)
{
    const effect::Effect effect = readText(R"(<jex>
        <pipeline name="p"><vbobinding index="1" apiVersion="es3"/><vbobinding index="2"/></pipeline>
        <pipeline name="p"><vbobinding index="3"/></pipeline>
        <pipeline><vbobinding index="4"/></pipeline>
        <pipeline name=""><vbobinding index="5"/></pipeline>
    </jex>)");
    for (const char* version : {"", "es3"})
    {
        SCOPED_TRACE(version);
        // Each version ends up with the two keys "p" and "". The second "p" replaces the first in
        // es3 as well, although it does not mention es3 itself. A missing name and an empty one
        // share the key "", so index 5 replaces index 4.
        ASSERT_EQ(2u, effect.pipelinesByVersion.at(version).size());
        ASSERT_EQ(1u, pipeline(effect, version).vertexBinding.size());
        EXPECT_EQ(3u, pipeline(effect, version).vertexBinding[0].index);
        EXPECT_EQ(5u, pipeline(effect, version, "").vertexBinding.at(0).index);
    }
}

TEST(Pipelines, RasterizationKeywordsMatchCase)
{
    // One row gives the children and the attributes of the pipeline element, since culling and
    // winding can be set in either place, and the two values expected from them.
    struct Case
    {
        const char* children;
        const char* pipelineAttributes;
        effect::FaceCulling culling;
        effect::FaceWinding winding;
    };
    using C = effect::FaceCulling;
    using W = effect::FaceWinding;
    // The keywords must match in lower case: "Back" and "CW" are not recognised and give None and
    // CounterClockwise. "front_and_back", "frontandback" and "frontback" mean the same. A
    // rasterization child wins over the pipeline's own attributes, and each such child sets both
    // values, so an empty second one takes "front" back to None.
    const Case cases[] = {
        {"", "faceCulling=\"back\"", C::Back, W::CounterClockwise},
        {"", "faceCulling=\"Back\" frontFaceWinding=\"CW\"", C::None, W::CounterClockwise},
        {"", "faceCulling=\"front_and_back\" frontFaceWinding=\"clockwise\"", C::FrontAndBack, W::Clockwise},
        {"<rasterization faceCulling=\"frontandback\" frontFaceWinding=\"cw\"/>", "faceCulling=\"front\"",
         C::FrontAndBack, W::Clockwise},
        {"<rasterization faceCulling=\"front\"/><rasterization/>", "", C::None, W::CounterClockwise},
        {"<rasterization faceCulling=\"frontback\"/>", "", C::FrontAndBack, W::CounterClockwise},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.children) + c.pipelineAttributes);
        const PipelineDefinition p = unversioned(c.children, c.pipelineAttributes);
        EXPECT_EQ(c.culling, p.faceCulling);
        EXPECT_EQ(c.winding, p.frontFaceWinding);
    }
    // An apiVersion on the pipeline element selects the version of its own
    // rasterization values only.
    const effect::Effect effect =
        readText(pipelineDocument("<uniform semantic=\"U\"/>", "faceCulling=\"back\" apiVersion=\"A\""));
    EXPECT_EQ(C::Back, pipeline(effect, "A").faceCulling);
    EXPECT_EQ(C::None, pipeline(effect, "").faceCulling);
    // The version on the pipeline element does not limit its children: the uniform still reaches
    // the definition of the empty version.
    EXPECT_EQ(1u, pipeline(effect, "").uniforms.size());
}

TEST(Pipelines, Blending)
{
    struct Case
    {
        const char* blending;
        effect::BlendState expected;
        bool logs;
    };
    using F = BlendFactor;
    using O = effect::BlendOp;
    // The write mask adds r=1, g=2, b=4 and a=8 for the letters found in any case and skips other
    // letters. "RGB" gives 1+2+4=7, "bAnana" gives 4+8=12 with the repeated a counted once, and
    // "xyz" and "None" give 0. A missing or empty attribute leaves the full mask 15. A second
    // blending element starts from the defaults, so enabled="1" and the mask "r" of the first are
    // gone.
    const Case cases[] = {
        {"", {}, false},
        {"<blending enabled=\"true\" srcColorFactor=\"SrcAlpha\" dstColorFactor=\"ONEMINUSSRCALPHA\" "
         "colorBlendOp=\"Max\" srcAlphaFactor=\"src1alpha\" dstAlphaFactor=\"one\" alphaBlendOp=\"reverseSubtract\" "
         "writeMask=\"RGB\"/>",
         {true, F::SrcAlpha, F::OneMinusSrcAlpha, O::Max, F::Src1Alpha, F::One, O::ReverseSubtract, 7}, false},
        {"<blending enabled=\"1\" srcColorFactor=\"zero\" colorBlendOp=\"min\" writeMask=\"r\"/>"
         "<blending dstColorFactor=\"dstcolor\" srcColorFactor=\"srcalphasaturate\"/>",
         {false, F::One, F::DstColor, O::Add, F::One, F::Zero, O::Add, 15}, false},
        {"<blending writeMask=\"None\"/>", {false, F::One, F::Zero, O::Add, F::One, F::Zero, O::Add, 0}, false},
        {"<blending writeMask=\"\"/>", {}, false},
        {"<blending writeMask=\"xyz\"/>", {false, F::One, F::Zero, O::Add, F::One, F::Zero, O::Add, 0}, false},
        {"<blending writeMask=\"bAnana\"/>", {false, F::One, F::Zero, O::Add, F::One, F::Zero, O::Add, 12}, false},
        {"<blending colorBlendOp=\"multiply\"/>", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blending);
        // The captured log is shared between rows, so it is emptied before the read whose messages
        // are checked below.
        LogCapture::clear();
        const effect::BlendState b = unversioned(c.blending).blending;
        EXPECT_EQ(c.expected.enabled, b.enabled);
        EXPECT_EQ(c.expected.srcColorFactor, b.srcColorFactor);
        EXPECT_EQ(c.expected.dstColorFactor, b.dstColorFactor);
        EXPECT_EQ(c.expected.colorBlendOp, b.colorBlendOp);
        EXPECT_EQ(c.expected.srcAlphaFactor, b.srcAlphaFactor);
        EXPECT_EQ(c.expected.dstAlphaFactor, b.dstAlphaFactor);
        EXPECT_EQ(c.expected.alphaBlendOp, b.alphaBlendOp);
        EXPECT_EQ(c.expected.writeMask, b.writeMask);
        const std::vector<std::string> log = LogCapture::take();
        const std::string unknown =
            "ERROR: JEXParser: Type 'multiply' for BlendOp as not recognized. using the default add";
        if (c.logs) // once for each of the two API versions
            EXPECT_EQ((std::vector<std::string>{unknown, unknown}), log);
        else
            EXPECT_TRUE(log.empty());
    }
    // Pins the number behind the enumerator. The comparisons above go by name and would still pass
    // if the enumeration were renumbered.
    EXPECT_EQ(6, int(F::SrcAlpha));
}

// The blend operation of an attribute (null: no attribute) and of its value.
TEST(Keywords, BlendOpFromAttributeOrText)
{
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("blending");
    struct Case
    {
        const char* value;
        effect::BlendOp op;
        bool logs;
    };
    using O = effect::BlendOp;
    // The match ignores case but must cover the whole value: the trailing space in "ADD " and the
    // inner space in "reverse subtract" make them unknown. Unknown values give Add with a message,
    // while a missing or empty attribute gives Add silently.
    const Case cases[] = {
        {nullptr, O::Add, false},
        {"", O::Add, false},
        {"add", O::Add, false},
        {"Subtract", O::Subtract, false},
        {"REVERSESUBTRACT", O::ReverseSubtract, false},
        {"min", O::Min, false},
        {"mAx", O::Max, false},
        {"multiply", O::Add, true},
        {"reverse subtract", O::Add, true},
        {"ADD ", O::Add, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        // append_attribute() adds another attribute even if the name is taken, and attribute()
        // finds the first one of that name. Without the removal, each row after the first value
        // would read that earlier value again.
        node.remove_attribute("colorBlendOp");
        if (c.value)
            node.append_attribute("colorBlendOp") = c.value;
        const pugi::xml_attribute attribute = node.attribute("colorBlendOp");
        // Makes sure the row tests what it says: an absent attribute gives an empty handle, while
        // one with the value "" gives a real handle.
        ASSERT_EQ(c.value != nullptr, bool(attribute));
        // The message is built for every row, including those that log nothing. The null value has
        // to become "" here, as a std::string must not be made from a null pointer.
        const std::vector<std::string> message = {std::string("ERROR: JEXParser: Type '") +
                                                  (c.value ? c.value : "") +
                                                  "' for BlendOp as not recognized. using the default add"};
        LogCapture::clear();
        EXPECT_EQ(c.op, jex::blendOpFromString(attribute));
        EXPECT_EQ(c.logs ? message : std::vector<std::string>(), LogCapture::take());
        // value() of an empty attribute handle is "", so the null row reaches the text version as
        // an empty string. The second take() expects one message again, which holds only if the
        // first one emptied the log.
        EXPECT_EQ(c.op, jex::blendOpFromString(attribute.value()));
        EXPECT_EQ(c.logs ? message : std::vector<std::string>(), LogCapture::take());
    }
}

// Compares all seven fields of one face, with the operations in the order stencil fail, depth
// fail, pass. The checks are EXPECT, so one mismatch does not hide the others; a failure is
// reported at a line in here, and the values printed have to tell which face it was.
void expectStencil(const effect::StencilState& s, effect::StencilOp fail, effect::StencilOp depthFail,
                   effect::StencilOp pass, uint32_t compareMask, uint32_t writeMask, uint32_t reference, CompareOp op)
{
    EXPECT_EQ(fail, s.opStencilFail);
    EXPECT_EQ(depthFail, s.opDepthFail);
    EXPECT_EQ(pass, s.opDepthPass);
    EXPECT_EQ(compareMask, s.compareMask);
    EXPECT_EQ(writeMask, s.writeMask);
    EXPECT_EQ(reference, s.reference);
    EXPECT_EQ(op, s.compareOp);
}

TEST(Pipelines, DepthAndStencil)
{
    using S = effect::StencilOp;
    // The baseline without a depthstencil element: depth writing is on while the depth test itself
    // is off.
    const PipelineDefinition untouched = pipeline(readText(pipelineDocument("")), "");
    EXPECT_FALSE(untouched.depthTest);
    EXPECT_TRUE(untouched.depthWrite);
    EXPECT_EQ(CompareOp::Less, untouched.depthFunc);
    EXPECT_FALSE(untouched.stencilTest);

    const PipelineDefinition backOnly = unversioned("<depthstencil stencilOpDepthFailBack=\"zero\"/>");
    EXPECT_TRUE(backOnly.stencilTest) << "a depthstencil element turns stencil testing on";
    EXPECT_FALSE(backOnly.depthTest);
    expectStencil(backOnly.stencilFront, S::Keep, S::Keep, S::Keep, 0xFF, 0xFF, 0, CompareOp::Always);
    // The suffix Back limits the attribute to one face, so only the back face gets Zero and the
    // front keeps the defaults, with both masks at 0xFF.
    expectStencil(backOnly.stencilBack, S::Keep, S::Zero, S::Keep, 0xFF, 0xFF, 0, CompareOp::Always);

    // Attributes without a suffix set both faces, and those ending in Front or Back then override
    // one. The reference 3 becomes 9 in front and stays 3 at the back; the masks 15 and 7 become 1
    // and 2 at the back only. The unknown "bogus" leaves the back face with the shared Replace,
    // not with the default Keep. An explicit stencilTest="false" beats the switching on by the
    // element.
    const PipelineDefinition full = unversioned((
            "<depthstencil depthTest=\"true\" depthWrite=\"false\" depthFunc=\"GEQUAL\" stencilTest=\"false\" "
            "stencilOpStencilFail=\"Replace\" stencilOpDepthFail=\"invert\" stencilOpDepthPass=\"IncrementWrap\" "
            "stencilCompareMask=\"15\" stencilWriteMask=\"7\" stencilReference=\"3\" stencilFunc=\"notequal\" "
            "stencilOpDepthPassFront=\"decrementclamp\" stencilReferenceFront=\"9\" "
            "stencilOpStencilFailBack=\"bogus\" stencilCompareMaskBack=\"1\" stencilWriteMaskBack=\"2\"/>"));
    EXPECT_TRUE(full.depthTest);
    EXPECT_FALSE(full.depthWrite);
    EXPECT_EQ(CompareOp::GreaterEqual, full.depthFunc);
    EXPECT_FALSE(full.stencilTest);
    expectStencil(full.stencilFront, S::Replace, S::Invert, S::DecrementClamp, 15, 7, 9, CompareOp::NotEqual);
    expectStencil(full.stencilBack, S::Replace, S::Invert, S::IncrementWrap, 1, 2, 3, CompareOp::NotEqual);
}

TEST(Pipelines, UniformsAttributesAttachmentsAndBindings)
{
    const PipelineDefinition p = unversioned((R"(
        <uniform set="1" binding="2" semantic="S" variable="v" dataType="mat4" arrayElements="0" scope="node"/>
        <uniform semantic="T" dataType="vec2" arrayElements="4"/>
        <uniform semantic="N" dataType="int"/>
        <attribute semantic="POSITION" variable="inVertex" dataType="Vec3" location="2" vboBinding="1"/>
        <inputattachment binding="3"/>
        <inputattachment set="0" targetIndex="2"/>
        <vbobinding index="7" stepRate="INSTANCE"/>
        <vbobinding stepRate="sometimes"/>)"));
    ASSERT_EQ(3u, p.uniforms.size());
    EXPECT_EQ(1, p.uniforms[0].set);
    EXPECT_EQ(2, p.uniforms[0].binding);
    EXPECT_EQ("v", p.uniforms[0].variableName.text);
    EXPECT_EQ(GpuDatatypes::mat4x4, p.uniforms[0].dataType);
    // An array size of 0 is raised to 1, the same as for the third uniform, which gives none; the
    // 4 of the second is kept.
    EXPECT_EQ(1u, p.uniforms[0].arrayElements);
    EXPECT_EQ(ScopeKind::Node, p.uniforms[0].scope);
    EXPECT_EQ(4u, p.uniforms[1].arrayElements);
    EXPECT_EQ(ScopeKind::Effect, p.uniforms[1].scope);
    EXPECT_EQ(1u, p.uniforms[2].arrayElements);
    ASSERT_EQ(1u, p.attributes.size());
    EXPECT_EQ("POSITION", p.attributes[0].semantic.text);
    EXPECT_EQ("inVertex", p.attributes[0].variableName.text);
    EXPECT_EQ(GpuDatatypes::vec3, p.attributes[0].dataType);
    EXPECT_EQ(2, p.attributes[0].location);
    EXPECT_EQ(1, p.attributes[0].vboBinding);
    ASSERT_EQ(2u, p.inputAttachments.size());
    // 0xFF marks a number that was not given. The second attachment shows that an explicit set="0"
    // stays 0 and is not taken for missing.
    EXPECT_EQ(0xFF, p.inputAttachments[0].set);
    EXPECT_EQ(3, p.inputAttachments[0].binding);
    EXPECT_EQ(0xFF, p.inputAttachments[0].targetIndex);
    EXPECT_EQ(0, p.inputAttachments[1].set);
    EXPECT_EQ(2, p.inputAttachments[1].targetIndex);
    ASSERT_EQ(2u, p.vertexBinding.size());
    EXPECT_EQ(7u, p.vertexBinding[0].index);
    EXPECT_EQ(effect::StepRate::Instance, p.vertexBinding[0].stepRate);
    // The unknown step rate "sometimes" falls back to Vertex, and the binding is still added.
    EXPECT_EQ(effect::StepRate::Vertex, p.vertexBinding[1].stepRate);
}

TEST(Pipelines, BufferReferencesUpdateTheDeclaredBuffer)
{
    LogCapture::clear();
    const effect::Effect effect = readText(R"(<jex>
        <pipeline name="p">
          <buffer name="buf" type="DynamicStorage" set="1" binding="4" semantic="BONES"/>
          <buffer name="missing"/>
        </pipeline>
        <pipeline name="q"><buffer name="buf" type="uniform"/><buffer name="other" type="weird"/></pipeline>
        <buffer name="buf"/><buffer name="other"/>
    </jex>)");
    // The buffers stand after the pipelines in the document and are still found, so references do
    // not depend on the order of the elements.
    const effect::BufferDefinition& buf = effect.buffers.at("buf");
    // bindingUses collects one bit per kind of use over all pipelines: 0x10 for uniform and 0x20
    // for storage, dynamic or not. "buf" is used as DynamicStorage by p and as uniform by q,
    // giving 0x20 | 0x10 = 0x30. The unknown type "weird" counts as uniform, so "other" has 0x10.
    EXPECT_EQ(0x30u, buf.bindingUses);
    EXPECT_FALSE(buf.isDynamic) << "the last reference decides";
    EXPECT_EQ(0x10u, effect.buffers.at("other").bindingUses);
    const PipelineDefinition& p = pipeline(effect, "");
    // The reference to "missing" adds no entry and leaves one error in the log.
    ASSERT_EQ(1u, p.buffers.size());
    EXPECT_EQ(effect::BufferBindingType::StorageDynamic, p.buffers[0].type);
    EXPECT_EQ(1, p.buffers[0].set);
    EXPECT_EQ(4, p.buffers[0].binding);
    EXPECT_EQ("BONES", p.buffers[0].semantic.text);
    EXPECT_EQ("buf", p.buffers[0].bufferName.text);
    EXPECT_EQ(effect::BufferBindingType::Uniform, pipeline(effect, "", "q").buffers.at(1).type);
    EXPECT_EQ(std::vector<std::string>{"ERROR: JEXParser: Could not find buffer definition [missing] referenced in "
                                       "pipeline [p]"},
              LogCapture::take());

    // Only dynamic references leave the flag set.
    const effect::Effect dynamic = readText(
        pipelineDocument("<buffer name=\"buf\" type=\"storage\"/><buffer name=\"buf\" type=\"UniformDynamic\"/>"));
    // Both bits are set again, this time by a plain storage reference followed by a dynamic
    // uniform one; the dynamic one comes last.
    EXPECT_EQ(0x30u, dynamic.buffers.at("buf").bindingUses);
    EXPECT_TRUE(dynamic.buffers.at("buf").isDynamic);
}

TEST(Pipelines, TextureReferences)
{
    LogCapture::clear();
    const PipelineDefinition p = unversioned((R"(
        <texture name="undeclared" binding="9"/>
        <texture name="tex"/>
        <texture name="tex" set="2" binding="5" semantic="DIFFUSE" variable="sTex" minification="linear"
                 magnification="CUBIC" mipmap="Linear" wrap_s="repeat" wrap_t="Repeat" wrap_r="repeat"
                 wrap_u="clamp" wrap_y="clamp"/>
        <texture name="tex" minification="none" mipmap="nearest" wrap_v="repeat" wrap_w="repeat" wrap_z="mirror"
                 wrap_x="repeat"/>)"));
    EXPECT_TRUE(LogCapture::take().empty()) << "an undeclared texture is skipped silently";
    // Four references give three entries, so index 0 is the bare reference to "tex", which shows
    // the defaults: no set (0xFF), binding 0, filter 0 and clamping on all axes.
    ASSERT_EQ(3u, p.textures.size());
    const SamplerAddressMode repeat = SamplerAddressMode::Repeat, clamp = SamplerAddressMode::Clamp;
    EXPECT_EQ(0xFF, p.textures[0].set);
    EXPECT_EQ(0, p.textures[0].binding);
    EXPECT_EQ(0, p.textures[0].samplerFilter);
    EXPECT_EQ(clamp, p.textures[0].wrapS);
    EXPECT_EQ(clamp, p.textures[0].wrapT);
    EXPECT_EQ(clamp, p.textures[0].wrapR);

    EXPECT_EQ("tex", p.textures[1].textureName.text);
    EXPECT_EQ(2, p.textures[1].set);
    EXPECT_EQ(5, p.textures[1].binding);
    EXPECT_EQ("DIFFUSE", p.textures[1].semantic.text);
    EXPECT_EQ("sTex", p.textures[1].variableName.text);
    // The three filters are packed as minification + 4 * magnification + 16 * mipmap. Linear is 1
    // and cubic is 3, so this is 1 + 12 + 16 = 29. In the next texture "none" is 2 and the other
    // two are 0, which gives 2.
    EXPECT_EQ(1 + 4 * 3 + 16, p.textures[1].samplerFilter);
    // Each axis can be set by three attributes: S by wrap_s, wrap_v and wrap_y, T by wrap_t,
    // wrap_w and wrap_z, R by wrap_r, wrap_u and wrap_x. Where two are given, the order in which
    // they are applied decides, not a default.
    EXPECT_EQ(clamp, p.textures[1].wrapS) << "wrap_y overrides wrap_s";
    EXPECT_EQ(repeat, p.textures[1].wrapT);
    EXPECT_EQ(clamp, p.textures[1].wrapR) << "wrap_u overrides wrap_r";

    EXPECT_EQ(2, p.textures[2].samplerFilter);
    EXPECT_EQ(repeat, p.textures[2].wrapS) << "wrap_v";
    EXPECT_EQ(repeat, p.textures[2].wrapT) << "wrap_w, kept by an unknown wrap_z";
    EXPECT_EQ(repeat, p.textures[2].wrapR) << "wrap_x";
}

// A pipeline finds a shader of its own read, of an earlier read into the same effect,
// or of both when its own read names the shader again; each version its own.
TEST(Pipelines, ShadersOfThisReadAndOfEarlierReads)
{
    effect::Effect effect;
    const std::string first = R"(<jex><shader name="old" type="vertex"><code>o</code><code apiVersion="A">a</code></shader>
        <shader name="again" type="vertex"><code>1</code></shader></jex>)";
    jex::readJEX(BufferStream("1", first.data(), first.size()), nullptr, effect);
    // The address is taken before the second read and compared after it. The second read must
    // overwrite this shader where it is, because definitions hold plain pointers to shaders and
    // would be left pointing at a removed one.
    const effect::Shader* again = &effect.shadersByVersion.at("").at("again");

    LogCapture::clear();
    const std::string second = R"(<jex><shader name="new" type="fragment"><code>n</code></shader>
        <shader name="again" type="fragment"><code>2</code></shader>
        <pipeline name="p"><shader name="old"/><shader name="new"/><shader name="again"/></pipeline></jex>)";
    jex::readJEX(BufferStream("2", second.data(), second.size()), nullptr, effect);
    // Version A is known from the first read only, yet the pipeline of the second read gets a
    // definition for it. "new" and "again" have no code for A, so each gives a warning, in the
    // order of the references; "old" is found.
    const std::vector<std::string> missingInA = {
        "WARNING: JEXParser: Could not find shader with name [new] referenced in pipeline [p] for api [A]",
        "WARNING: JEXParser: Could not find shader with name [again] referenced in pipeline [p] for api [A]"};
    EXPECT_EQ(missingInA, LogCapture::take());

    const PipelineDefinition& plain = pipeline(effect, "");
    ASSERT_EQ(3u, plain.shaders.size());
    EXPECT_EQ(&effect.shadersByVersion.at("").at("old"), plain.shaders[0]);
    EXPECT_EQ("o", plain.shaders[0]->source);
    EXPECT_EQ(&effect.shadersByVersion.at("").at("new"), plain.shaders[1]);
    EXPECT_EQ(again, plain.shaders[2]) << "read again in place";
    EXPECT_EQ("2", plain.shaders[2]->source);
    EXPECT_EQ(ShaderType::Fragment, plain.shaders[2]->type);

    const PipelineDefinition& a = pipeline(effect, "A");
    ASSERT_EQ(1u, a.shaders.size());
    EXPECT_EQ(&effect.shadersByVersion.at("A").at("old"), a.shaders[0]);
    // Version A has its own "old" shader, made of the unversioned "o" followed by "a".
    EXPECT_EQ("oa", a.shaders[0]->source);
}

TEST(Pipelines, DefinitionsPointIntoTheMovedEffect)
{
    effect::Effect source = readText(pipelineDocument("<shader name=\"vs\"/>"));
    const effect::Shader* shader = &source.shadersByVersion.at("A").at("vs");
    const effect::Effect moved = std::move(source);
    // The pointer in the definition and the address taken before the move must both still be that
    // of the shader now held by the moved effect.
    EXPECT_EQ(shader, pipeline(moved, "A").shaders.at(0));
    EXPECT_EQ("va", pipeline(moved, "A").shaders.at(0)->source);
    // A copied effect would have its own shaders while its pipelines still pointed at those of the
    // source, so copying has to fail at compile time.
    static_assert(!std::is_copy_constructible<effect::Effect>::value, "an effect is moved, never copied");
    static_assert(!std::is_copy_assignable<effect::Effect>::value, "an effect is moved, never copied");
}

} // namespace

namespace
{
// A pipeline whose every kind of element stands once without a version and once for
// version "B" only, interleaved, in an effect of three versions.
std::string everyKindTwice()
{
    // Attributes, uniforms and textures come in pairs, with the second one for B only; the other
    // kinds stand here once and without a version. B exists through those second elements, A
    // through the shader code in pipelineDocument().
    return pipelineDocument(R"(
        <attribute semantic="POSITION" variable="inVertex" dataType="vec3" location="2" vboBinding="1"/>
        <attribute semantic="NORMAL" variable="inNormal" dataType="vec3" apiVersion="B"/>
        <uniform semantic="MVP" variable="uMVP" dataType="mat4" scope="node" arrayElements="3" set="1" binding="2"/>
        <uniform semantic="TIME" variable="uTime" dataType="float" apiVersion="B"/>
        <texture name="tex" binding="3" set="1" semantic="DIFFUSE" variable="sTex" minification="linear"
                 mipmap="linear" wrap_s="repeat" wrap_v="mirror"/>
        <texture name="tex" binding="4" apiVersion="B"/>
        <texture name="undeclared" binding="5"/>
        <inputattachment set="2" binding="1" targetIndex="3"/>
        <vbobinding index="1" stepRate="instance"/>
        <blending enabled="true" srcColorFactor="srcAlpha" dstColorFactor="oneMinusSrcAlpha" writeMask="rgb"/>
        <depthstencil depthTest="true" depthFunc="lequal" stencilOpDepthFailFront="replace" stencilReferenceBack="7"/>
        <rasterization faceCulling="front" frontFaceWinding="cw"/>
        <shader name="vs"/>)");
}
} // namespace

// An element without a version is read once and given to every version's definition: each
// definition holds exactly what it would hold had it read the element itself.
TEST(Pipelines, UnversionedElementsReadTheSameInEveryVersion)
{
    LogCapture::clear();
    const effect::Effect effect = readText(everyKindTwice());
    EXPECT_EQ(std::vector<std::string>{"WARNING: JEXParser: Could not find shader with name [vs] referenced in "
                                       "pipeline [p] for api [B]"},
              LogCapture::take())
        << "only the shader missing for B";
    // The empty version is checked against literal values first and then serves as the reference
    // for A and B in the loop below.
    const PipelineDefinition& plain = pipeline(effect, "");
    ASSERT_EQ(1u, plain.attributes.size());
    EXPECT_EQ("inVertex", plain.attributes[0].variableName.text);
    EXPECT_EQ(2u, plain.attributes[0].location);
    ASSERT_EQ(1u, plain.uniforms.size());
    EXPECT_EQ(3u, plain.uniforms[0].arrayElements);
    ASSERT_EQ(1u, plain.textures.size()) << "the undeclared texture is left out";
    EXPECT_EQ(3u, plain.textures[0].binding);
    ASSERT_EQ(1u, plain.inputAttachments.size());
    ASSERT_EQ(1u, plain.vertexBinding.size());
    EXPECT_TRUE(plain.blending.enabled);
    EXPECT_EQ(7u, plain.blending.writeMask);
    EXPECT_TRUE(plain.depthTest);
    EXPECT_EQ(effect::StencilOp::Replace, plain.stencilFront.opDepthFail);
    EXPECT_EQ(7u, plain.stencilBack.reference);
    // The reference 7 was given for the back face only, so the front keeps 0.
    EXPECT_EQ(0u, plain.stencilFront.reference);

    for (const char* version : {"A", "B"})
    {
        SCOPED_TRACE(version);
        const PipelineDefinition& p = pipeline(effect, version);
        const bool b = std::string(version) == "B";
        // Unversioned elements come first in the document, so index 0 is the shared one in every
        // version and can be compared directly. B has its own element at index 1.
        ASSERT_EQ(b ? 2u : 1u, p.attributes.size());
        EXPECT_EQ(plain.attributes[0].variableName, p.attributes[0].variableName);
        EXPECT_EQ(plain.attributes[0].location, p.attributes[0].location);
        EXPECT_EQ(plain.attributes[0].vboBinding, p.attributes[0].vboBinding);
        ASSERT_EQ(b ? 2u : 1u, p.uniforms.size());
        EXPECT_EQ(plain.uniforms[0].variableName, p.uniforms[0].variableName);
        EXPECT_EQ(plain.uniforms[0].arrayElements, p.uniforms[0].arrayElements);
        EXPECT_EQ(plain.uniforms[0].set, p.uniforms[0].set);
        EXPECT_EQ(plain.uniforms[0].binding, p.uniforms[0].binding);
        ASSERT_EQ(b ? 2u : 1u, p.textures.size());
        EXPECT_EQ(plain.textures[0].binding, p.textures[0].binding);
        EXPECT_EQ(plain.textures[0].samplerFilter, p.textures[0].samplerFilter);
        EXPECT_EQ(plain.textures[0].wrapS, p.textures[0].wrapS);
        if (b)
        {
            EXPECT_EQ("NORMAL", p.attributes[1].semantic.text);
            EXPECT_EQ("TIME", p.uniforms[1].semantic.text);
            EXPECT_EQ(4u, p.textures[1].binding);
        }
        ASSERT_EQ(1u, p.inputAttachments.size());
        EXPECT_EQ(plain.inputAttachments[0].targetIndex, p.inputAttachments[0].targetIndex);
        ASSERT_EQ(1u, p.vertexBinding.size());
        EXPECT_EQ(plain.vertexBinding[0].stepRate, p.vertexBinding[0].stepRate);
        EXPECT_EQ(plain.blending.srcColorFactor, p.blending.srcColorFactor);
        EXPECT_EQ(plain.blending.writeMask, p.blending.writeMask);
        EXPECT_EQ(plain.depthFunc, p.depthFunc);
        EXPECT_EQ(plain.stencilFront.opDepthFail, p.stencilFront.opDepthFail);
        EXPECT_EQ(plain.stencilBack.reference, p.stencilBack.reference);
        EXPECT_EQ(plain.faceCulling, p.faceCulling);
        EXPECT_EQ(plain.frontFaceWinding, p.frontFaceWinding);
    }
}
