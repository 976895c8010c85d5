#pragma once

#include "engine/CEffectManagerRows.h"
#include "engine/CShaderValidationLoad.h"
#include "engine/RenderPassLoader.h"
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
class CTextureManager;
class IEngineSettings;
struct SMOXTContext;
struct SUniformDesc;

/**
 * Gives every material of the open scene an effect and keeps the effects current: one effect
 * per material (an effect-file, no-effect-file or, after a failure, the default effect), the
 * effects of the render passes, the default effect for objects without a usable material and
 * the shared texture manager. LoadEffects brings the effects in line with the materials,
 * reloading only what changed. The GUI thread only, with the GL context current.
 */
class CEffectManager
{
public:
    /** One texture of an effect as the panels show it. */
    struct STextureDesc
    {
        /// The name as the effect writes it.
        std::string fileName;
        bool renderToTexture;
        /// The texture the view loaded for it (the texture manager's name): the file the name
        /// leads to from the effect's folder, or a render target's name.
        std::string path;
    };

    /** What a load of the effects puts to the compiler again. */
    enum class ELoad
    {
        /** A reload for a change of the scene or the view: the compiler's answers kept since
         *  the last check stand (shaders it gave none for stay unchecked), and it is asked only
         *  about shaders it was not given before (those new or whose files changed). */
        Reload,
        /** A check the user asked for (the scene opened, Reload KIV, Apply Shaders): the kept
         *  answers are dropped, every effect loads again, and each distinct shader is put to
         *  the compiler chosen now once. */
        Check,
    };

    /** Nothing is loaded until Init. scene and renderPasses are not owned and must outlive the
     *  manager; output may be null (nothing is reported). */
    CEffectManager(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                   std::vector<CRenderPass>* renderPasses, COutputController* output,
                   CShaderOutput* shaderOutput);
    virtual ~CEffectManager();

    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;

    /** Makes the texture manager and the default effect (whose failure throws), then loads every
     *  effect: a check, as the scene opens, or, given the answers a manager before this one
     *  kept (a renderer made anew), a reload that takes them. */
    void Init(SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities,
              std::shared_ptr<CShaderAnswers> answers = nullptr);
    /** The full reload: the effects' task-list rows restarted, effects reconciled with the materials, unused
     *  textures freed, the task list showing the rows of every effect (an effect kept from the
     *  load before says again what it said then), the multi-light warning, render passes rebuilt. It is one validation
     *  load: a compiler that gives no answer is not asked again before the next load. A check
     *  puts every distinct shader to it once, whether or not its files changed; a reload takes
     *  the answers kept since, and asks it only about shaders it was not given before. */
    void LoadEffects(ELoad load = ELoad::Reload);
    /** Has the task list name each material as the scene names it now: after a rename the
     *  effects' rows are said anew, in their place, and nothing is loaded or compiled. */
    void ShowMaterialNames();
    /** The compiler's answers kept since the last check, for a manager that takes over. */
    std::shared_ptr<CShaderAnswers> KeptAnswers() const { return m_ValidationLoad.Answers(); }
    /** LoadEffect for every entry in index order. */
    virtual void LoadAllEffects();
    /** Makes entry i current: loads it when it is still the right kind, else replaces it; a
     *  failure leaves the default effect in its place. */
    void LoadEffect(int material);
    /** A new effect for the material; the default effect when making it fails. */
    CEffect* CreateEffectForMaterial(unsigned material);
    /** Entry i, unchecked. */
    virtual CEffect* LookupEffect(int material);
    /** The effect to draw the object with; the default effect in the no-effects mode and for
     *  an object without a valid material. */
    CEffect* GetEffectForObject(unsigned object);
    CEffect* GetEffectByMaterialId(int material);
    /** Index of the entry whose material was deleted (the vector holds one entry too many). */
    unsigned FindDeletedEffect();
    /** Deletes every material and pass effect. */
    void DeleteAllEffects();

    std::shared_ptr<CTextureManager> GetTextureManager() const { return m_pTextureManager; }
    CEffect* GetDefaultEffect() const { return m_pDefaultEffect; }
    const std::vector<CEffect*>& GetMaterialEffects() const { return m_MaterialEffects; }
    const std::vector<CEffect*>& GetPassEffects() const { return m_PassEffects; }

    // User semantics of a material whose effect is a shader effect (0, false or nothing else).
    // Adding or removing one shows the effects' task-list rows again: a semantic the effect
    // binds is said to be unknown only while the material has no semantic of that name.
    unsigned RegisterUniformSemantic(unsigned material, const CMOXTString& name);
    void RemoveUniformSemantic(unsigned material, unsigned semantic);
    void QueryUniformSemantic(unsigned material, unsigned semantic, CMOXTString& name);
    bool DoesUniformSemanticExist(unsigned material, const CMOXTString& name);

    /** Empties the given outputs; for an effect-file effect fills its external shader files,
     *  textures and uniform rows and answers true. */
    bool GetShaderEffectDetails(unsigned material, std::vector<std::string>* vertexFiles,
                                std::vector<std::string>* fragmentFiles, std::vector<STextureDesc>* textures,
                                CMOXTArray<SUniformDesc>* uniforms);

    std::vector<SEffectNameInfo> GetPostProcessNames() const;
    void SetActivePostProcess(const SEffectNameInfo* postProcess);
    const std::vector<SEffectNameInfo>* GetPostProcessDependencies() const;
    const SEffectNameInfo& GetActivePostProcess() const;
    /** The post-process the view draws (GetDrawnPostProcessTmp): the active one only when its
     *  chain was built. */
    const SEffectNameInfo& GetDrawnPostProcess() const;

protected:
    /** The factory calls, overridable so that reconciliation can be tested without a GL. */
    virtual CEffect* MakeDefaultEffect();
    virtual CEffect* MakeMaterialEffect(unsigned material, bool effectFile);
    /** Whether FindDeletedEffect asks the entry HasChanged: a shader effect of the material's
     *  kind. */
    virtual bool IsShaderEffectOfKind(CEffect* effect, bool effectFile) const;

    CEffect* m_pDefaultEffect;
    std::vector<CEffect*> m_MaterialEffects;
    std::vector<CEffect*> m_PassEffects;
    CShaderOutput* m_pShaderOutput;
    const CScene* m_pScene;
    std::shared_ptr<IEngineSettings> m_pData;
    SMOXTContext* m_pContext;
    std::shared_ptr<C3DCapabilities> m_pCapabilities;
    COutputController* m_pOutputController;
    std::shared_ptr<CTextureManager> m_pTextureManager;
    std::vector<CRenderPass>* m_pRenderPasses;
    /** The validation compiles of the load in progress; the effect-file effects keep a
     *  pointer to it, so it lives as long as the manager. */
    CShaderValidationLoad m_ValidationLoad;

private:
    /** Shows the rows of the last load in place of the effects' rows shown before: its first
     *  rows, each material's rows, then the rows after the materials. */
    void ShowRows();

    /** The channel the effects, textures and passes write to; it keeps the rows of a load. */
    CEffectManagerRows m_Rows;
    CEffectManagerRows::Rows m_LeadRows;
    /** The rows a material's effect wrote when it last loaded: first those of reading its file,
     *  then those it writes at every load (its textures and checks, its material's row). */
    struct SMaterialRows
    {
        CEffectManagerRows::Rows rows;
        size_t fileRows = 0;
        /** The material's name as the rows give it. */
        std::string name;
    };
    /** Has the rows name their material `name` where they named it by the name before. */
    static void NameRows(SMaterialRows& rows, const std::string& name);
    /** Whether the rows at each index are those of the scene's material there. */
    bool RowsInStep() const;
    /** Each material's rows, beside m_MaterialEffects. */
    std::vector<SMaterialRows> m_MaterialRows;
    CEffectManagerRows::Rows m_TailRows;

    void DeletePassEffects();
    void WarnAboutLights();
    void LoadRenderPasses();
};
