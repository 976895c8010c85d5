#include "toolkit/MOXTJEXParser.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// The buffer type's letters decide which surface bits the target needs: "DEPTH" the depth bit,
// "COLOR" (or "COLOUR") the colour bit; a word with letters of both groups needs both.
bool SurfaceFitsBufferType(const CMOXTString& bufferType, uint32_t surfaceFlags)
{
    const char* word = bufferType.c_str();
    const bool needsDepth = strpbrk(word, "DEPTH") != nullptr;
    const bool needsColour = strpbrk(word, "COLR") != nullptr;
    if (needsDepth && !(surfaceFlags & eMOXTJEXSurface_Depth))
    {
        return false;
    }
    if (needsColour && !(surfaceFlags & eMOXTJEXSurface_Colour))
    {
        return false;
    }
    return true;
}

} // namespace

bool CMOXTJEXParser::DetermineRenderPassDependencies(CMOXTString* error)
{
    // Built afresh from the current lists, so a second parse on this parser neither repeats names nor
    // keeps nodes for records of an earlier graph.
    m_RenderPassGraph.Clear();
    m_PostProcessNames.Clear();
    const unsigned int passCount = m_RenderPasses.GetSize();
    if (passCount == 0)
    {
        return true;
    }

    std::vector<unsigned int> nodeOfPass(passCount, 0);
    for (unsigned int p = 0; p < passCount; ++p)
    {
        SMOXTJEXRenderPass* pass = m_RenderPasses[p];
        const SMOXTTargetPair* target = nullptr;
        SMOXTJEXParserEffect* drawnBy = nullptr;
        for (unsigned int e = 0; e < m_Effects.GetSize() && !target; ++e)
        {
            const CMOXTArray<SMOXTTargetPair>& targets = m_Effects[e]->targets;
            for (unsigned int t = 0; t < targets.GetSize(); ++t)
            {
                if (targets[t].targetName == pass->textureName)
                {
                    target = &targets[t];
                    drawnBy = m_Effects[e];
                    break;
                }
            }
        }
        if (target)
        {
            pass->effect = drawnBy;
            pass->renderPassType = eMOXTJEXRenderPass_PostProcess;
            m_PostProcessNames.AddLast(pass->textureName);
            if (!SurfaceFitsBufferType(target->bufferType, pass->surfaceFlags))
            {
                error->format("Surface type mismatch in [EFFECT]. \"%s\" has different type than \"%s\"\n",
                              pass->textureName.c_str(), pass->textureName.c_str());
                return false;
            }
        }
        m_RenderPassGraph.AddNode(pass);
        nodeOfPass[p] = static_cast<unsigned int>(m_RenderPassGraph.FindNode(pass));
    }

    for (unsigned int a = 0; a < m_RenderPassGraph.GetNumNodes(); ++a)
    {
        const SMOXTJEXRenderPass* passA = m_RenderPassGraph.GetNode(a).GetData();
        if (!passA->effect)
        {
            continue;
        }
        // The names the effect samples, sorted for lookup: a file may hold many passes.
        const CMOXTArray<SMOXTJEXParserEffectTexture>& textures = passA->effect->textures;
        std::vector<uint32_t> sampled;
        sampled.reserve(textures.GetSize());
        for (unsigned int t = 0; t < textures.GetSize(); ++t)
        {
            sampled.push_back(textures[t].name.Hash());
        }
        std::sort(sampled.begin(), sampled.end());
        for (unsigned int b = 0; b < passCount; ++b)
        {
            const unsigned int nodeB = nodeOfPass[b];
            if (nodeB == a)
            {
                continue;
            }
            const uint32_t nameHash = m_RenderPasses[b]->texture->name.Hash();
            if (std::binary_search(sampled.begin(), sampled.end(), nameHash))
            {
                // Each (a, b) pair is visited once, so no earlier record of it needs looking for.
                m_RenderPassGraph.AddNodeDependencyAt(a, nodeB);
            }
        }
    }

    unsigned int cycleNode = 0;
    if (m_RenderPassGraph.FindCycle(&cycleNode))
    {
        const SMOXTJEXRenderPass* pass = m_RenderPassGraph.GetNode(cycleNode).GetData();
        error->format("Cyclic render pass dependency in [EFFECT]: \"%s\" needs its own output\n",
                      pass->textureName.c_str());
        return false;
    }
    return true;
}

bool CMOXTJEXParser::RetrieveRenderPassDependencies(CMOXTArray<SMOXTJEXRenderPass*>& passes,
                                                    CMOXTArray<CMOXTStringHash>& effectNames)
{
    if (passes.GetSize() != 0 || effectNames.GetSize() == 0)
    {
        return false;
    }
    const CMOXTStringHash& name = effectNames[0];
    if (name.String().empty())
    {
        return false;
    }
    const int effectIndex = FindEffectByName(name);
    if (effectIndex < 0)
    {
        return false;
    }
    const SMOXTJEXParserEffect* effect = m_Effects[static_cast<unsigned int>(effectIndex)];

    for (unsigned int n = 0; n < m_RenderPassGraph.GetNumNodes(); ++n)
    {
        if (m_RenderPassGraph.GetNode(n).GetData()->effect == effect)
        {
            m_RenderPassGraph.RecursiveSortedListAdd(passes, n);
            return true;
        }
    }

    // The effect draws into no pass: only the passes it samples, without their own dependencies.
    for (unsigned int t = 0; t < effect->textures.GetSize(); ++t)
    {
        for (unsigned int p = 0; p < m_RenderPasses.GetSize(); ++p)
        {
            if (m_RenderPasses[p]->texture->name == effect->textures[t].name)
            {
                passes.AddLast(m_RenderPasses[p]);
            }
        }
    }
    return true;
}
