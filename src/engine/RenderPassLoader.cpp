/*
 * Turns the loaded effects into the ordered list of render passes the view draws, and keeps the
 * process-wide post-process choice. Function-local statics hold the choice, the choice last drawn,
 * and the targets its chain fills before the final pass. SetActivePostProcessTmp merely records a
 * choice; LoadRenderPassesTmp acts on it, so a load has to follow. That load adds the passes the
 * material effects depend on, then seeks the chosen target in the effects' parsers and appends its
 * chain or one plain scene pass. LoadRenderPassesPrivate does the adding for the effects and for
 * the chain.
 */
#include "engine/RenderPassLoader.h"

#include "engine/CEffect.h"
#include "engine/CEffectEffectFile.h"
#include "engine/COGLShaderEffect.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "engine/SCamera.h"
#include "engine/SceneFileNames.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTStringHash.h"

#include <string>

namespace
{

// Being local to the function, the static is built at the first call, so code running during
// program start can use it too.
SEffectNameInfo& ActivePostProcess()
{
    static SEffectNameInfo active;
    return active;
}

// The choice whose chain the last load of the render passes built: what the view draws, which a
// choice kept is not when its chain could not be built.
SEffectNameInfo& DrawnPostProcess()
{
    static SEffectNameInfo drawn;
    return drawn;
}

// Filled by a load that finds the chosen chain; emptied by a new choice, by a load that finds
// none, and by ClearPostProcessDependenciesTmp.
std::vector<SEffectNameInfo>& Dependencies()
{
    static std::vector<SEffectNameInfo> dependencies;
    return dependencies;
}

// Lives for one load. The parser is borrowed from the effect it was found on, so that effect has
// to outlast the record.
struct SJEXInfo
{
    std::string path;
    CMOXTJEXParser* parser;
};

// A std::string must not be built from a null pointer, so a string whose c_str() is null becomes
// an empty one.
std::string Text(const CMOXTString& s)
{
    return s.c_str() ? s.c_str() : "";
}

// The parser of a shader effect's own form; null for any other effect.
CMOXTJEXParser* ParserOf(CEffect* effect)
{
    // The cast gives null for a null effect as well, so callers need to test just the result.
    // Constness is dropped because Dependants takes the parser by non-const reference.
    const COGLShaderEffect* shader = dynamic_cast<const COGLShaderEffect*>(effect);
    return shader ? const_cast<CMOXTJEXParser*>(shader->GetJEXParser()) : nullptr;
}

// Cuts after the last separator of either kind: "a/b\c.jex" gives "c.jex", and a path without
// separators comes back whole.
std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Seeds the parser's search with the hash of a single effect name. For a post-process chain the
// order of the result matters: LoadRenderPassesTmp and LoadRenderPassesPrivate treat the last
// entry as the final pass.
CMOXTArray<SMOXTJEXRenderPass*> Dependants(CMOXTJEXParser& parser, const CMOXTString& effectName)
{
    CMOXTArray<SMOXTJEXRenderPass*> passes;
    CMOXTArray<CMOXTStringHash> names;
    names.AddLast(CMOXTStringHash(effectName));
    parser.RetrieveRenderPassDependencies(passes, names);
    return passes;
}

const char c_unrecognised[] = "Unrecognised parameter name given.";

} // namespace

std::vector<SEffectNameInfo> GetPostProcessNamesTmp(const std::vector<CEffect*>& effects)
{
    std::vector<SEffectNameInfo> result;
    std::vector<std::string> listed;
    for (CEffect* effect : effects)
    {
        const CMOXTJEXParser* parser = ParserOf(effect);
        if (!parser)
            continue;
        const std::string path = Text(parser->GetJEXFileName());
        // Materials may name one file by several spellings (".", a linked folder, a link to
        // the file, a hard link's other name): it is one post-process all the same.
        bool seen = false;
        for (const std::string& p : listed)
            seen = seen || scenefilenames::SameFile(p, path);
        if (seen)
            continue;
        listed.push_back(path);
        const CMOXTArray<CMOXTString>& names = parser->GetPostProcessNames();
        for (unsigned i = 0; i < names.GetSize(); ++i)
            result.push_back({parser->GetJEXFileName(), names[i]});
    }
    return result;
}

void SetActivePostProcessTmp(const SEffectNameInfo* postProcess)
{
    // The choice is copied before the dependency list is cleared, so the argument may point to an
    // entry of that very list. The post-process drawn stays as it was until the next load.
    if (postProcess)
        ActivePostProcess() = *postProcess;
    else
        ActivePostProcess() = SEffectNameInfo{CMOXTString(""), CMOXTString("")};
    Dependencies().clear();
}

bool IsChosenPostProcessFile(const CMOXTString& chosen, const std::string& path)
{
    const std::string file = Text(chosen);
    if (file.empty())
        return false;
    // A bare "glow.jex" matches both "a/glow.jex" and "b/glow.jex" by exact text. With a separator
    // in the choice, the files themselves are compared instead.
    if (file.find_first_of("/\\") == std::string::npos)
        return FileNamePart(path) == file;
    return scenefilenames::SameFile(file, path);
}

const SEffectNameInfo* ChosenPostProcessIn(const std::vector<SEffectNameInfo>& listed, const SEffectNameInfo& active)
{
    // An empty target means no choice, and must not match an entry whose own target is empty.
    if (Text(active.targetName).empty())
        return nullptr;
    for (const SEffectNameInfo& entry : listed)
    {
        // The target is compared first, which spares the file comparison for entries that cannot
        // match.
        if (entry.targetName == active.targetName && IsChosenPostProcessFile(active.fileName, Text(entry.fileName)))
            return &entry;
    }
    return nullptr;
}

const SEffectNameInfo& GetActivePostProcessTmp()
{
    return ActivePostProcess();
}

const SEffectNameInfo& GetDrawnPostProcessTmp()
{
    return DrawnPostProcess();
}

const std::vector<SEffectNameInfo>* GetPostProcessDependenciesTmp()
{
    // An empty list is reported as null, so a caller who gets a pointer has at least one entry. It
    // points at the shared list, whose content changes with the next choice or load.
    return Dependencies().empty() ? nullptr : &Dependencies();
}

void ClearPostProcessDependenciesTmp()
{
    Dependencies().clear();
    DrawnPostProcess() = SEffectNameInfo{CMOXTString(""), CMOXTString("")};
}

bool LoadRenderPassesPrivate(const CMOXTArray<SMOXTJEXRenderPass*>& passes,
                             std::vector<CRenderPass>& renderPasses, CTextureManager& textures,
                             const CScene& scene, const IEngineSettings* data, CMOXTString& error,
                             bool postProcess)
{
    bool refused = false;
    for (unsigned p = 0; p < passes.GetSize(); ++p)
    {
        SMOXTJEXRenderPass* pass = passes[p];
        // Effects can depend on the same pass. It gets one record, at the place where it was first
        // met, and is neither given a camera nor a texture again.
        bool known = false;
        for (const CRenderPass& record : renderPasses)
            known = known || record.ArePassesTheSame(*pass);
        if (known)
            continue;
        // While material effects are loaded, post-process passes are passed over; they enter only
        // with the chosen chain.
        if (!postProcess && pass->renderPassType == eMOXTJEXRenderPass_PostProcess)
            continue;
        renderPasses.emplace_back(pass);
        // Reached through the list each time: a later append may move the records.
        const size_t r = renderPasses.size() - 1;

        if (pass->viewType == eMOXTJEXView_Camera)
        {
            // A pass without its camera would draw from nowhere into the screen: it is left
            // out, and the passes after it still come.
            if (pass->renderPassType != eMOXTJEXRenderPass_Camera || scene.NumberOfCameras() == 0)
            {
                error.append(c_unrecognised);
                renderPasses.pop_back();
                refused = true;
                continue;
            }
            // The record was appended before its camera is known, so a failed search has to take
            // it off again. It is still the last one then, which is why pop_back removes the right
            // record.
            bool matched = false;
            for (int c = 0; c < scene.NumberOfCameras(); ++c)
            {
                if (scene.GetCameraName(c) != Text(pass->cameraName))
                    continue;
                SCamera camera = scene.GetCamera(c);
                const int width = data ? data->GetViewportWidth() : 0;
                const int height = data ? data->GetViewportHeight() : 0;
                if (width > 0 && height > 0)
                {
                    // Wide views narrow the field of view, and it is never widened beyond the
                    // camera's own. With fov 0.8 at 1600 by 900 the result is 0.8 * 1.33 * 900 /
                    // 1600, about 0.6; at 600 by 600 it would be 1.064, so 0.8 stays. Working from
                    // the left in double avoids an integer division of height by width.
                    const float narrowed =
                        static_cast<float>(static_cast<double>(camera.fov) * 1.33 * height / width);
                    camera.effectiveFov = narrowed > camera.fov ? camera.fov : narrowed;
                }
                else
                {
                    camera.effectiveFov = camera.fov;
                }
                renderPasses[r].CreateCamera(camera);
                matched = true;
            }
            if (!matched)
            {
                error.append(c_unrecognised);
                renderPasses.pop_back();
                refused = true;
                continue;
            }
        }

        // The last pass of a post-process chain gets no target texture here. Material passes have
        // no such exception, so each one that names a texture gets it loaded.
        const bool finalPass = postProcess && p + 1 == passes.GetSize();
        if (!finalPass && pass->texture)
        {
            const SMOXTJEXParserTexture& t = *pass->texture;
            uint32_t width = t.width;
            uint32_t height = t.height;
            // One dimension with the marker is enough to replace both: a viewport-sized width with
            // a height of 256 takes the viewport's width and height. Without settings both become
            // 0. The flag goes along to the texture manager.
            const bool viewportSize =
                width == CMOXTJEXParser::VIEWPORT_SIZE || height == CMOXTJEXParser::VIEWPORT_SIZE;
            if (viewportSize)
            {
                width = data ? static_cast<uint32_t>(data->GetViewportWidth()) : 0;
                height = data ? static_cast<uint32_t>(data->GetViewportHeight()) : 0;
            }
            renderPasses[r].m_targetTexture =
                textures.LoadTexture(t.name.String(), t.magFilter, t.minFilter, t.mipFilter,
                                     t.renderToTexture, width, height, t.surfaceFlags, viewportSize);
        }
    }
    return !refused;
}

bool LoadRenderPassesTmp(const std::vector<CEffect*>& effects, std::vector<CEffect*>& passEffects,
                         std::vector<CRenderPass>& renderPasses, CTextureManager& textures,
                         const CScene& scene, std::shared_ptr<IEngineSettings> data, SMOXTContext* context,
                         std::shared_ptr<C3DCapabilities> capabilities, COutputController* output,
                         CShaderOutput* shaderOutput, CMOXTString& error,
                         CShaderValidationLoad* validationLoad)
{
    std::vector<SJEXInfo> files;
    bool refused = false;
    // Drawn only once its whole chain is built: a pass effect whose shader the GL does not
    // take throws, and the view then draws the plain scene.
    DrawnPostProcess() = SEffectNameInfo{CMOXTString(""), CMOXTString("")};
    for (CEffect* effect : effects)
    {
        if (!effect || !effect->GetEffectName())
            continue;
        CMOXTJEXParser* parser = ParserOf(effect);
        if (!parser)
            continue;
        const std::string path = Text(parser->GetJEXFileName());
        bool noted = false;
        // Paths are compared as text here. A second spelling of a file merely adds another entry,
        // and the search below stops at the first one that has the target.
        for (const SJEXInfo& info : files)
            noted = noted || info.path == path;
        if (!noted)
            files.push_back({path, parser});
        const CMOXTArray<SMOXTJEXRenderPass*> passes = Dependants(*parser, *effect->GetEffectName());
        // A refused pass leaves the screen to the scene pass or post-process chain below.
        if (!LoadRenderPassesPrivate(passes, renderPasses, textures, scene, data.get(), error, false))
            refused = true;
    }

    const SEffectNameInfo& active = ActivePostProcess();
    const std::string activeFile = Text(active.fileName);
    const std::string activeTarget = Text(active.targetName);
    const SJEXInfo* found = nullptr;
    const SMOXTJEXRenderPass* finalPass = nullptr;
    // Both names are needed; a choice with either one empty counts as none and leads to the plain
    // scene pass.
    if (!activeFile.empty() && !activeTarget.empty())
    {
        for (const SJEXInfo& info : files)
        {
            if (!IsChosenPostProcessFile(active.fileName, info.path))
                continue;
            for (unsigned p = 0; p < info.parser->GetNumberRenderPasses() && !finalPass; ++p)
            {
                const SMOXTJEXRenderPass& pass = info.parser->GetRenderPass(p);
                // The final pass is the first one that draws into the chosen target and has an
                // effect, since the chain is worked out from that effect's name.
                if (pass.texture && Text(pass.texture->name.String()) == activeTarget && pass.effect)
                    finalPass = &pass;
            }
            if (finalPass)
            {
                found = &info;
                break;
            }
        }
    }

    if (found)
    {
        const CMOXTString path(found->path.c_str());
        const CMOXTArray<SMOXTJEXRenderPass*> chain =
            Dependants(*found->parser, finalPass->effect->name.String());
        std::vector<SEffectNameInfo>& dependencies = Dependencies();
        dependencies.clear();
        // Leaves out the last pass, whose target is the chosen one itself. Writing the bound as c
        // + 1 keeps an empty chain from wrapping the unsigned size. A target drawn by several
        // passes is listed once.
        for (unsigned c = 0; c + 1 < chain.GetSize(); ++c)
        {
            const CMOXTString& target =
                chain[c]->texture ? chain[c]->texture->name.String() : chain[c]->textureName;
            bool listed = false;
            for (const SEffectNameInfo& d : dependencies)
                listed = listed || d.targetName == target;
            if (!listed)
                dependencies.push_back({path, target});
        }
        // Runs parallel to chain: entry c belongs to pass c and stays null where that pass is no
        // post-process pass or has no effect.
        std::vector<CEffect*> chainEffects(chain.GetSize(), nullptr);
        for (unsigned c = 0; c < chain.GetSize(); ++c)
        {
            if (chain[c]->renderPassType != eMOXTJEXRenderPass_PostProcess || !chain[c]->effect)
                continue;
            const CMOXTString effectName = chain[c]->effect->name.String();
            chainEffects[c] = new CEffectEffectFile<COGLShaderEffect>(
                &scene, context, capabilities, data, &textures, &renderPasses, output, -1, shaderOutput,
                &path, &effectName, validationLoad);
            // Handed over as soon as it is built, so if a later effect of the chain throws, the
            // caller still holds the earlier ones in passEffects.
            passEffects.push_back(chainEffects[c]);
        }
        LoadRenderPassesPrivate(chain, renderPasses, textures, scene, data.get(), error, true);
        // Effects are attached by comparing passes, not by index: renderPasses already holds the
        // material effects' records, and a pass of the chain may have been known before or left
        // out.
        for (CRenderPass& record : renderPasses)
            for (unsigned c = 0; c < chain.GetSize(); ++c)
                if (chainEffects[c] && record.ArePassesTheSame(*chain[c]))
                    record.m_postProcessEffect = chainEffects[c];
        // Reached only when no step of the chain threw; until here the drawn choice is the empty
        // one set at the start.
        DrawnPostProcess() = active;
    }
    else
    {
        // The choice stays, but nothing of it is drawn (its material deleted, its target
        // renamed, a shader of it broken): it has no targets in use.
        Dependencies().clear();
        // A record without a JEX pass stands for the plain scene pass.
        renderPasses.emplace_back(nullptr);
    }

    // The last record ends the frame on the screen and needs no texture of its own. A list with a
    // single record is left as it is.
    if (renderPasses.size() >= 2)
        renderPasses.back().DestroyTexture();
    return !refused;
}
