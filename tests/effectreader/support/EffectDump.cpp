/*
 * Flattens a whole Effect into indented plain text, so that two effects can be compared as
 * strings. dumpEffect writes the top-level data itself and hands each pipeline and pass to a
 * helper, all writing to one stream. Enumerations come out as numbers, and links to shaders as the
 * place where the shader is stored. Nothing is sorted here: lines follow the iteration order of
 * the effect's containers, so equal dumps need equal order as well as equal content.
 */
#include "support/EffectDump.h"

#include <sstream>

using namespace mox;
using namespace mox::effect;

namespace
{

// Quoting keeps an empty name visible as a pair of quotes. The text is not escaped, so a quote or
// line break inside it appears raw.
std::string q(const StringHash& s)
{
    return "\"" + s.text + "\"";
}

// Unpacks pixelFormat: the low four bytes hold channel letters, lowest byte first, and the byte 32
// bits above each letter holds that channel's number. For example 0x0000080800006772 has the
// letters 0x72 'r' and 0x67 'g', each paired with 8, and gives "r8g8". Shifts reach 56, so the
// value must be 64 bits wide.
std::string format(const TextureFormat& f)
{
    std::string channels;
    for (int i = 0; i < 4; ++i)
    {
        const char letter = char((f.pixelFormat >> (8 * i)) & 0xFF);
        // A zero letter ends the list, so formats with fewer than four channels print only those
        // they have.
        if (letter == 0)
            break;
        channels += letter + std::to_string((f.pixelFormat >> (32 + 8 * i)) & 0xFF);
    }
    return channels + " type=" + std::to_string(f.variableType) + " space=" + std::to_string(f.colourSpace);
}

// Finds a shader by address, not by content. An equal copy held elsewhere, or a null pointer,
// therefore ends in the fallback text, and the pointer is never dereferenced. Both loops must bind
// by reference, since the address of a copied entry would never match.
std::string shaderPlace(const Effect& effect, const Shader* shader)
{
    for (const auto& version : effect.shadersByVersion)
        for (const auto& entry : version.second)
            if (&entry.second == shader)
                return q(version.first) + "/" + q(entry.first);
    return "<outside the effect>";
}

// Scoped enumerations have no stream output of their own, and 8-bit integers would print as
// characters; the cast makes both print as numbers. A negative value would wrap to a large one.
template <typename E>
unsigned u(E value)
{
    return unsigned(value);
}

void stencil(std::ostream& out, const char* face, const StencilState& s)
{
    out << "      stencil" << face << " pass=" << u(s.opDepthPass) << " depthFail=" << u(s.opDepthFail)
        << " fail=" << u(s.opStencilFail) << " compareMask=" << s.compareMask << " writeMask=" << s.writeMask
        << " reference=" << s.reference << " compare=" << u(s.compareOp) << "\n";
}

void pipeline(std::ostream& out, const Effect& effect, const PipelineDefinition& p)
{
    out << "    pipeline " << q(p.name) << "\n";
    // Only the location is written here; the shader's type and source appear once, in the shader
    // section of dumpEffect.
    for (const Shader* shader : p.shaders)
        out << "      shader " << shaderPlace(effect, shader) << "\n";
    for (const UniformSemantic& x : p.uniforms)
        out << "      uniform set=" << u(x.set) << " binding=" << u(x.binding) << " semantic=" << q(x.semantic)
            << " variable=" << q(x.variableName) << " type=" << u(x.dataType) << " elements=" << x.arrayElements
            << " scope=" << u(x.scope) << "\n";
    for (const AttributeSemantic& x : p.attributes)
        out << "      attribute semantic=" << q(x.semantic) << " variable=" << q(x.variableName)
            << " type=" << u(x.dataType) << " location=" << u(x.location) << " vbo=" << u(x.vboBinding) << "\n";
    for (const TextureReference& x : p.textures)
        out << "      texture " << q(x.textureName) << " set=" << u(x.set) << " binding=" << u(x.binding)
            << " variable=" << q(x.variableName) << " filter=" << u(x.samplerFilter) << " wrap s/t/r=" << u(x.wrapS)
            << "/" << u(x.wrapT) << "/" << u(x.wrapR) << " semantic=" << q(x.semantic) << "\n";
    for (const BufferRef& x : p.buffers)
        out << "      buffer " << q(x.bufferName) << " set=" << u(x.set) << " binding=" << u(x.binding)
            << " semantic=" << q(x.semantic) << " type=" << u(x.type) << "\n";
    const BlendState& b = p.blending;
    out << "      blending enabled=" << b.enabled << " colour=" << u(b.srcColorFactor) << "," << u(b.dstColorFactor)
        << "," << u(b.colorBlendOp) << " alpha=" << u(b.srcAlphaFactor) << "," << u(b.dstAlphaFactor) << ","
        << u(b.alphaBlendOp) << " mask=" << b.writeMask << "\n";
    for (const InputAttachmentRef& x : p.inputAttachments)
        out << "      inputattachment set=" << u(x.set) << " binding=" << u(x.binding)
            << " target=" << u(x.targetIndex) << "\n";
    for (const PipelineVertexBinding& x : p.vertexBinding)
        out << "      vbobinding index=" << x.index << " step=" << u(x.stepRate) << "\n";
    out << "      depth test=" << p.depthTest << " write=" << p.depthWrite << " func=" << u(p.depthFunc)
        << " stencil=" << p.stencilTest << "\n";
    stencil(out, "Front", p.stencilFront);
    stencil(out, "Back", p.stencilBack);
    out << "      winding=" << u(p.frontFaceWinding) << " culling=" << u(p.faceCulling) << "\n";
}

void pass(std::ostream& out, const Pass& p)
{
    out << "  pass " << q(p.name) << " depthStencil=" << q(p.targetDepthStencil) << "\n";
    for (const Subpass& s : p.subpasses)
    {
        out << "    subpass targets=";
        // Each name is followed by a comma, the last one too, so an empty list prints nothing
        // while a single empty name still prints "",.
        for (const StringHash& t : s.targets)
            out << q(t) << ",";
        out << " inputs=";
        for (const StringHash& t : s.inputs)
            out << q(t) << ",";
        out << " depthStencil=" << s.usesDepthStencil << "\n";
        for (const SubpassGroup& g : s.groups)
        {
            out << "      group " << q(g.name) << "\n";
            for (const PipelineReference& r : g.pipelines)
            {
                // The reference is printed by name only and is not looked up among the effect's
                // pipelines.
                out << "        pipeline " << q(r.pipelineName) << "\n";
                for (const PipelineCondition& c : r.conditions)
                    out << "          condition type=" << u(c.type) << " " << q(c.value) << "\n";
                for (const StringHash& e : r.exportIdentifiers)
                    out << "          export " << q(e) << "\n";
            }
        }
    }
}

} // namespace

std::string dumpEffect(const Effect& effect)
{
    std::ostringstream out;
    out << "effect " << q(effect.name) << "\n";
    for (const auto& a : effect.rootAttributes)
        out << "root " << q(a.first) << "=\"" << a.second << "\"\n";
    out << "versions";
    // This list comes from getVersions, while the shader and pipeline sections below print their
    // own map keys, so a disagreement between them shows in the text.
    for (const StringHash& v : effect.getVersions())
        out << " " << q(v);
    out << "\n";
    // The map key and the stored name are separate values, so both are printed; buffers and
    // shaders do the same.
    for (const auto& t : effect.textures)
        out << "texture " << q(t.first) << " name=" << q(t.second.name) << " path=" << q(t.second.path)
            << " size=" << t.second.width << "x" << t.second.height << " " << format(t.second.format) << "\n";
    for (const auto& b : effect.buffers)
    {
        const BufferDefinition& d = b.second;
        out << "buffer " << q(b.first) << " name=" << q(d.name) << " uses=" << d.bindingUses
            << " dynamic=" << d.isDynamic << " scope=" << u(d.scope) << " multibuffering=" << d.multibuffering
            << "\n";
        for (const BufferDefinition::Entry& e : d.entries)
            out << "  entry " << q(e.semantic) << " type=" << u(e.dataType) << " elements=" << e.arrayElements << "\n";
    }
    for (const auto& version : effect.shadersByVersion)
    {
        out << "shaders of " << q(version.first) << "\n";
        // The source goes in verbatim, so one shader entry may span many lines.
        for (const auto& s : version.second)
            out << "  shader " << q(s.first) << " name=" << q(s.second.name) << " type=" << u(s.second.type)
                << " source=\"" << s.second.source << "\"\n";
    }
    for (const auto& version : effect.pipelinesByVersion)
    {
        out << "pipelines of " << q(version.first) << "\n";
        // The map key is dropped here; the heading of each pipeline uses the name stored in its
        // definition.
        for (const auto& p : version.second)
            pipeline(out, effect, p.second);
    }
    out << "passes\n";
    for (const Pass& p : effect.passes)
        pass(out, p);
    return out.str();
}
