#pragma once

#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTString.h"

#include <memory>
#include <string>
#include <vector>

class C3DCapabilities;
class CEffect;
class COutputController;
class CRenderPass;
class CScene;
class CShaderOutput;
class CShaderValidationLoad;
class CTextureManager;
class IEngineSettings;
struct SMOXTContext;
struct SMOXTJEXParserTexture;
struct SMOXTJEXRenderPass;

/** A JEX file and the name of an effect or render target in it. */
struct SEffectNameInfo
{
    CMOXTString fileName;
    CMOXTString targetName;
};

// The render-pass graph of the loaded effects and the process-wide post-process choice. The GUI
// thread only.

/** The (JEX path, render-target name) pairs of every post-process the shader effects' files
 *  declare; a file used by several effects contributes once, under whichever name the first
 *  gives it (two spellings of one file on disk are one file). Other effects are skipped. */
std::vector<SEffectNameInfo> GetPostProcessNamesTmp(const std::vector<CEffect*>& effects);

/** Selects the post-process (its JEX file, target name); null selects none. The dependency
 *  list is emptied; nothing is reloaded. */
void SetActivePostProcessTmp(const SEffectNameInfo* postProcess);

/**
 * Whether the JEX file at path is the file a post-process choice names: the same file on disk
 * where the choice gives a folder (two files of one name in two folders are two
 * post-processes), any file of that name where the choice gives a bare file name.
 */
bool IsChosenPostProcessFile(const CMOXTString& chosen, const std::string& path);

/**
 * The first entry of listed (as GetPostProcessNamesTmp gives it) that the choice active names:
 * its file as IsChosenPostProcessFile tells, its target by name. Null when none is, as when no
 * loaded effect reads the chosen file any more. Given GetDrawnPostProcessTmp, the entry the view
 * draws: the menu checks it and the Scene Explorer names it.
 */
const SEffectNameInfo* ChosenPostProcessIn(const std::vector<SEffectNameInfo>& listed, const SEffectNameInfo& active);

/** The active post-process; both names empty when none is. */
const SEffectNameInfo& GetActivePostProcessTmp();

/** The post-process the last load of the render passes built a chain for, as the view draws it
 *  (the choice as GetActivePostProcessTmp gave it then); both names empty when that load drew
 *  the plain scene: none chosen, or the choice kept but not drawn (its file read by no loaded
 *  effect, its target gone, a shader of its chain refused by the GL). */
const SEffectNameInfo& GetDrawnPostProcessTmp();

/** The targets the active post-process chain draws before its final pass (full JEX path,
 *  target name), as the last load of the render passes drew it; null when there are none,
 *  as when that load drew no post-process. */
const std::vector<SEffectNameInfo>* GetPostProcessDependenciesTmp();

/** Empties the dependency list and the post-process drawn, the choice kept: for a load that ends
 *  drawing the plain scene. */
void ClearPostProcessDependenciesTmp();

/**
 * Appends to renderPasses the camera passes the material effects depend on, then the active
 * post-process chain (whose post-process passes get effects of their own, appended to
 * passEffects) or one plain scene pass. False, with "Unrecognised parameter name given." in
 * error for each, when a camera pass names no camera of the scene: such a pass is left out and
 * the rest is built as usual. Exceptions of the texture manager and of pass-effect loading pass
 * through.
 */
bool LoadRenderPassesTmp(const std::vector<CEffect*>& effects, std::vector<CEffect*>& passEffects,
                         std::vector<CRenderPass>& renderPasses, CTextureManager& textures,
                         const CScene& scene, std::shared_ptr<IEngineSettings> data, SMOXTContext* context,
                         std::shared_ptr<C3DCapabilities> capabilities, COutputController* output,
                         CShaderOutput* shaderOutput, CMOXTString& error,
                         CShaderValidationLoad* validationLoad = nullptr);

/** Appends a record per JEX pass not yet in the list (post-process passes only with
 *  postProcess), with its camera and, unless it is the final pass of a post-process chain, its
 *  target texture. A camera pass that names no camera of the scene is left out; false when
 *  one was. */
bool LoadRenderPassesPrivate(const CMOXTArray<SMOXTJEXRenderPass*>& passes,
                             std::vector<CRenderPass>& renderPasses, CTextureManager& textures,
                             const CScene& scene, const IEngineSettings* data, CMOXTString& error,
                             bool postProcess);
