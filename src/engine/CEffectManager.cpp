/*
 * Reconciles a vector of raw, owned effect pointers with the scene's materials and replays the
 * task-list rows those effects wrote. Init must come first, as it sets the context, the texture
 * manager and the default effect that the rest relies on. LoadEffects then steers m_Rows into a
 * lead list, one list per material and a tail list, while it loads the material effects and
 * rebuilds the render passes; ShowRows prints the lists in that order. m_MaterialRows runs beside
 * m_MaterialEffects by index, so a change to one must be matched in the other. Drawing code asks
 * for effects by object or material and gets the default effect when none fits.
 */
#include "engine/CEffectManager.h"

#include "engine/C3DCapabilities.h"
#include "engine/CEffect.h"
#include "engine/CEffectEffectFile.h"
#include "engine/CEffectNoEffectFile.h"
#include "engine/CKalmirText.h"
#include "engine/COGLShaderEffect.h"
#include "engine/COutputController.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/EffectRowText.h"
#include "engine/IEngineHost.h"
#include "engine/SUniformDesc.h"
#include "toolkit/MOXTSaveTemp.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

CEffectManager::CEffectManager(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                               std::vector<CRenderPass>* renderPasses, COutputController* output,
                               CShaderOutput* shaderOutput)
    : m_pDefaultEffect(nullptr), m_pShaderOutput(shaderOutput), m_pScene(scene), m_pData(std::move(data)),
      m_pContext(nullptr), m_pOutputController(nullptr), m_pRenderPasses(renderPasses),
      m_Rows(output ? output : COutputControllerNull::Instance())
{
    // Effects, textures and passes get m_Rows instead of the caller's output, which is what lets a
    // load capture their rows. A null output was already replaced by the null controller, so
    // m_Rows has a target either way.
    m_pOutputController = &m_Rows;
}

CEffectManager::~CEffectManager()
{
    // Covers the material and pass vectors; the default effect is in neither and needs its own
    // delete.
    DeleteAllEffects();
    delete m_pDefaultEffect;
}

void CEffectManager::Init(SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities,
                          std::shared_ptr<CShaderAnswers> answers)
{
    // Tested before the pointer is moved on the next line, since a moved-from shared_ptr is null
    // and would turn every Init into a check.
    const ELoad load = answers ? ELoad::Reload : ELoad::Check;
    m_ValidationLoad.KeepAnswers(std::move(answers));
    m_pContext = context;
    m_pCapabilities = std::move(capabilities);
    m_pTextureManager = std::make_shared<CTextureManager>(context, m_pOutputController);
    // The new effect is made before the old one is deleted: if the factory throws,
    // m_pDefaultEffect still points to a live object, or is still null on a first Init.
    CEffect* created = MakeDefaultEffect();
    delete m_pDefaultEffect;
    m_pDefaultEffect = created;
    LoadEffects(load);
}

CEffect* CEffectManager::MakeDefaultEffect()
{
    return CEffect::FactoryDefaultEffect(m_pScene, m_pData, m_pContext, m_pCapabilities);
}

// Both kinds share the scene, settings, textures and passes; the effect-file kind also gets the
// shader output and the validation load, so its compiles count towards the load in progress.
CEffect* CEffectManager::MakeMaterialEffect(unsigned material, bool effectFile)
{
    if (effectFile)
        return CEffect::FactoryEffectFileEffect(
            m_pScene, m_pData, m_pContext, m_pCapabilities, m_pTextureManager.get(), m_pRenderPasses,
            static_cast<int>(material), m_pOutputController, m_pShaderOutput, &m_ValidationLoad);
    return CEffect::FactoryNoEffectFileEffect(m_pScene, m_pData, m_pContext, m_pCapabilities,
                                              m_pTextureManager.get(), m_pRenderPasses,
                                              static_cast<int>(material), m_pOutputController);
}

// Tests the exact template instance, so a shader effect of the other kind answers false, as does a
// null entry.
bool CEffectManager::IsShaderEffectOfKind(CEffect* effect, bool effectFile) const
{
    if (effectFile)
        return dynamic_cast<CEffectEffectFile<COGLShaderEffect>*>(effect) != nullptr;
    return dynamic_cast<CEffectNoEffectFile<COGLShaderEffect>*>(effect) != nullptr;
}

void CEffectManager::DeletePassEffects()
{
    for (CEffect* effect : m_PassEffects)
        delete effect;
    m_PassEffects.clear();
}

// The rows are cleared with the material effects because they are matched by index; leftover rows
// would be taken for those of new materials.
void CEffectManager::DeleteAllEffects()
{
    for (CEffect* effect : m_MaterialEffects)
        delete effect;
    m_MaterialEffects.clear();
    m_MaterialRows.clear();
    DeletePassEffects();
}

void CEffectManager::LoadEffects(ELoad load)
{
    // The effects, their shaders and textures lie in a few folders: each is looked at once.
    const MOXTSaveTemp::CFolderLooks looks;
    m_LeadRows.clear();
    m_TailRows.clear();
    // Rows written from here on are stored instead of shown. The loop below can still print them,
    // because Show writes straight to the output and adds nothing to the list it walks.
    m_Rows.KeepIn(&m_LeadRows);
    m_pOutputController->TaskListAddItem(CKalmirText::Text(CKalmirText::eLoadingEffects),
                                         TaskListType::eInformation);
    {
        // While the load runs the list says only that it does; the rows of the other steps stay.
        const CTaskListGroupScope group(m_Rows, TaskListGroup::eEffects);
        for (const CEffectManagerRows::SRow& row : m_LeadRows)
            m_Rows.Show(row, nullptr);
    }
    m_pOutputController->StatusLoadingEffects();
    if (load == ELoad::Check)
        m_ValidationLoad.Begin();
    else
        m_ValidationLoad.BeginReload();

    if (m_pRenderPasses)
        m_pRenderPasses->clear();
    // Every reload builds the post-process chain's effects anew, so the previous ones go with
    // the passes that drew them rather than pile up reload after reload.
    DeletePassEffects();
    // Opens a bracket that CleanUpUnused closes once the material effects are loaded. The render
    // passes are loaded after that cleanup, so it never judges the textures they ask for in this
    // load.
    if (m_pTextureManager)
        m_pTextureManager->FlagAllUnused();

    // The two counts alone choose the case. With 4 effects held, 3 materials mean one was deleted,
    // 5 mean one was added at the end, and 4 mean loading in place. A larger gap, such as 6 or 2,
    // drops everything and starts from null entries, which LoadEffect fills.
    const size_t n = static_cast<size_t>(m_pScene->NumberOfMaterials());
    const size_t size = m_MaterialEffects.size();
    if (n == 0)
    {
        DeleteAllEffects();
    }
    else if (size == n + 1)
    {
        // The result is at most n, the last index of a vector of n + 1 entries, so the erase below
        // stays in range.
        const unsigned deleted = FindDeletedEffect();
        delete m_MaterialEffects[deleted];
        m_MaterialEffects.erase(m_MaterialEffects.begin() + deleted);
        // The rows at the same index go too, or the later materials would inherit their
        // neighbour's rows.
        if (deleted < m_MaterialRows.size())
            m_MaterialRows.erase(m_MaterialRows.begin() + deleted);
        // Entries behind the gap moved down by one but still carry their old numbers: with entry 1
        // of 4 gone, the effects numbered 2 and 3 now sit at 1 and 2. They must be renumbered
        // before they load, as loading goes by material.
        for (size_t i = 0; i < n; ++i)
            if (m_MaterialEffects[i])
                m_MaterialEffects[i]->SetMaterialNumber(static_cast<unsigned>(i));
        LoadAllEffects();
    }
    else if (size + 1 == n)
    {
        m_MaterialEffects.resize(n, nullptr);
        LoadAllEffects();
    }
    else if (size == n)
    {
        LoadAllEffects();
    }
    else
    {
        DeleteAllEffects();
        m_MaterialEffects.assign(n, nullptr);
        LoadAllEffects();
    }

    // LoadEffect put the lead list back after each material, so the switch is made here. Rows from
    // the cleanup, the light warning and the passes then come after those of the materials.
    m_Rows.KeepIn(&m_TailRows);
    if (m_pTextureManager)
        m_pTextureManager->CleanUpUnused();
    WarnAboutLights();
    LoadRenderPasses();
    // Ends the capture: a row written between loads goes to the output at once.
    m_Rows.KeepIn(nullptr);
    ShowRows();
    m_pOutputController->StatusReady();
}

void CEffectManager::ShowMaterialNames()
{
    if (!RowsInStep())
        return;
    // One differing name is enough, because ShowRows renames the rows of all materials.
    for (size_t i = 0; i < m_MaterialRows.size(); ++i)
        if (m_MaterialRows[i].name != m_pScene->GetMaterialName(static_cast<int>(i)))
        {
            ShowRows();
            return;
        }
}

bool CEffectManager::RowsInStep() const
{
    // Until the effects are loaded again after a material was added or deleted, the rows at an
    // index are not those of the material the scene has there.
    return m_MaterialRows.size() == static_cast<size_t>(m_pScene->NumberOfMaterials());
}

// Renames plain and file-line rows only; compiler logs keep their text. The stored name is updated
// last, since it is what the next rename searches for.
void CEffectManager::NameRows(SMaterialRows& rows, const std::string& name)
{
    if (rows.name == name)
        return;
    for (CEffectManagerRows::SRow& row : rows.rows)
        if (row.form == CEffectManagerRows::SRow::ePlain || row.form == CEffectManagerRows::SRow::eFileLine)
            row.text = CMOXTString(
                EffectRowText::Renamed(row.text.c_str() ? row.text.c_str() : "", rows.name, name).c_str());
    rows.name = name;
}

void CEffectManager::ShowRows()
{
    // Only the effects' rows are said again: what others said (a double-click, a settings save,
    // the view's render targets) stays where it is.
    const CTaskListGroupScope group(m_Rows, TaskListGroup::eEffects);
    for (const CEffectManagerRows::SRow& row : m_LeadRows)
        m_Rows.Show(row, nullptr);
    // After an addition or deletion the indices no longer match the scene, so the rows keep their
    // old names until the next load.
    const bool inStep = RowsInStep();
    for (size_t i = 0; i < m_MaterialRows.size(); ++i)
    {
        if (inStep)
            NameRows(m_MaterialRows[i], m_pScene->GetMaterialName(static_cast<int>(i)));
        // The binder's warning about a semantic it did not know stands only while the
        // material's effect still does not know it: the user may have added it since.
        auto* effect =
            i < m_MaterialEffects.size() ? dynamic_cast<COGLShaderEffect*>(m_MaterialEffects[i]) : nullptr;
        // Returns true for a line to keep. "WARNING: Semantic unknown to application: Foo" is left
        // out once the effect has a semantic Foo. Show consults this for eJEX logs only, and the
        // stored row stays whole, so the warning can return if Foo is removed.
        const std::function<bool(const CMOXTString&)> keep = [effect](const CMOXTString& line) {
            static const std::string unknown = "WARNING: Semantic unknown to application: ";
            const std::string text = line.c_str() ? line.c_str() : "";
            if (!effect || text.compare(0, unknown.size(), unknown) != 0)
                return true;
            return !effect->DoesUniformSemanticExist(CMOXTString(text.substr(unknown.size()).c_str()));
        };
        for (const CEffectManagerRows::SRow& row : m_MaterialRows[i].rows)
            m_Rows.Show(row, keep);
    }
    for (const CEffectManagerRows::SRow& row : m_TailRows)
        m_Rows.Show(row, nullptr);
}

// Warns once at most: it stops at the first object that has no material or whose material is not
// an effect-file one. With one light or none there is nothing to warn about.
void CEffectManager::WarnAboutLights()
{
    if (m_pScene->NumberOfLights() <= 1)
        return;
    for (int object = 0; object < m_pScene->NumberOfObjects(); ++object)
    {
        const int material = m_pScene->GetObjectMaterial(object);
        if (material < 0 || !m_pScene->IsMaterialEffectFileEffect(static_cast<unsigned>(material)))
        {
            m_pOutputController->TaskListAddItem(CKalmirText::Text(CKalmirText::eBuiltInOneLight),
                                                 TaskListType::eWarning);
            return;
        }
    }
}

void CEffectManager::LoadRenderPasses()
{
    if (!m_pRenderPasses || !m_pTextureManager)
        return;
    CMOXTString error("");
    try
    {
        LoadRenderPassesTmp(m_MaterialEffects, m_PassEffects, *m_pRenderPasses, *m_pTextureManager, *m_pScene,
                            m_pData, m_pContext, m_pCapabilities, m_pOutputController, m_pShaderOutput, error,
                            &m_ValidationLoad);
    }
    catch (const std::exception& e)
    {
        // A broken post-process or target must not end the frame: say so, and draw the scene.
        const std::string what = e.what();
        if (!what.empty())
            m_pOutputController->TaskListAddItem(CMOXTString(what.c_str()), TaskListType::eError);
        // A failure can leave part of a chain behind, so the list is cut back to a single pass
        // built from null. Effects already in m_PassEffects stay there until the next
        // DeletePassEffects.
        m_pRenderPasses->clear();
        m_pRenderPasses->emplace_back(nullptr);
        ClearPostProcessDependenciesTmp();
    }
}

void CEffectManager::LoadAllEffects()
{
    for (size_t i = 0; i < m_MaterialEffects.size(); ++i)
    {
        LoadEffect(static_cast<int>(i));
        m_pOutputController->StatusLoadingEffects();
    }
}

// Captures what the effect writes into a local list, makes the entry current, then either merges
// that list with the rows kept from before or replaces them with it. The previous capture target
// is restored at the end, which keeps material rows out of the lead list.
void CEffectManager::LoadEffect(int material)
{
    const size_t i = static_cast<size_t>(material);
    if (m_MaterialRows.size() < m_MaterialEffects.size())
        m_MaterialRows.resize(m_MaterialEffects.size());
    CEffectManagerRows::Rows written;
    CEffectManagerRows::Rows* const keptIn = m_Rows.KeepIn(&written);
    // Resets both file flags, so FileLoaded and FileRows below speak of this effect and not of the
    // one loaded before it.
    m_Rows.ClearFileLoaded();
    bool kept = false;
    // A reference into the vector, so the assignments below change the entry itself; the vector
    // must not be resized while it is in use.
    CEffect*& entry = m_MaterialEffects[i];
    if (entry && entry->CorrectType())
    {
        try
        {
            entry->Load();
            // An effect that did not load its file again (a texture it loaded anew is not its
            // file) writes only what it writes at every load: what it said of the file when it
            // loaded stands. An effect without a file writes only when it loads anew.
            kept = !m_Rows.FileLoaded() && (written.empty() || IsShaderEffectOfKind(entry, true));
        }
        catch (const std::exception&)
        {
            // The entry is nulled before the replacement is made: should MakeDefaultEffect throw
            // as well, no deleted pointer stays behind to be deleted again.
            delete entry;
            entry = nullptr;
            entry = MakeDefaultEffect();
        }
    }
    else
    {
        delete entry;
        entry = nullptr;
        entry = CreateEffectForMaterial(static_cast<unsigned>(material));
    }
    // Splits the new rows into those about the file and those said at every load. With 5 rows
    // written and EffectFileHeld called after the third, this is 3; without that call it is 5. It
    // has to be read while m_Rows still points at the local list.
    const size_t fileRows = std::min(m_Rows.FileRows(), written.size());
    if (kept)
    {
        // What the effect said of its file stands; what it says at every load (its textures,
        // which may have been saved again, its checks and its material's row, the material
        // perhaps another one of another name since a deletion) is said now, in place of what
        // it said then. A compiler's "did not answer" row tells of the load that asked it, not
        // of the effect: a load that asks nothing does not say it again.
        SMaterialRows& before = m_MaterialRows[i];
        NameRows(before, m_pScene->GetMaterialName(material));
        // Only the file part of the old rows is carried over: of 6 rows with fileRows at 4, the
        // last 2 are dropped, as this load has said them anew.
        const size_t said = std::min(before.fileRows, before.rows.size());
        CEffectManagerRows::Rows rows(before.rows.begin(), before.rows.begin() + static_cast<std::ptrdiff_t>(said));
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const CEffectManagerRows::SRow& row)
                                  {
                                      const std::string text = row.text.c_str() ? row.text.c_str() : "";
                                      return row.type == TaskListType::eMaterial ||
                                             (row.type == TaskListType::eWarning &&
                                              text.compare(0, 10, "Compiler '") == 0 &&
                                              text.find("' did not answer (") != std::string::npos);
                                  }),
                   rows.end());
        // A kept effect that wrote no material row is asked for its message. The capture is still
        // on, so the answer lands in the local list and must come before the insert below.
        const bool rowSaid = std::any_of(written.begin(), written.end(), [](const CEffectManagerRows::SRow& row)
                                         { return row.type == TaskListType::eMaterial; });
        if (!rowSaid)
            entry->OutputMessage(true);
        // The file part of the merged list: 3 old rows that survived plus 1 new file row give 4,
        // and the next load that keeps this effect carries over the first 4. Counted before the
        // insert, which would add the rest of the new rows.
        const size_t held = rows.size() + fileRows;
        rows.insert(rows.end(), written.begin(), written.end());
        m_MaterialRows[i] = {std::move(rows), held, m_pScene->GetMaterialName(material)};
    }
    else
    {
        m_MaterialRows[i] = {std::move(written), fileRows, m_pScene->GetMaterialName(material)};
    }
    m_Rows.KeepIn(keptIn);
}

// Also catches a throw from the scene's query. A throw from the fallback itself passes on to the
// caller.
CEffect* CEffectManager::CreateEffectForMaterial(unsigned material)
{
    try
    {
        return MakeMaterialEffect(material, m_pScene->IsMaterialEffectFileEffect(material));
    }
    catch (const std::exception&)
    {
        return MakeDefaultEffect();
    }
}

CEffect* CEffectManager::LookupEffect(int material)
{
    return m_MaterialEffects[static_cast<size_t>(material)];
}

CEffect* CEffectManager::GetEffectForObject(unsigned object)
{
    if (m_pData && m_pData->GetRenderingMode() == eRenderNoEffects)
        return m_pDefaultEffect;
    const int material = m_pScene->GetObjectMaterial(static_cast<int>(object));
    return GetEffectByMaterialId(material);
}

// The vector can be shorter than the scene's material list after an addition and longer after a
// deletion, until the next load, so both bounds are tested. A null entry gives the default effect
// too.
CEffect* CEffectManager::GetEffectByMaterialId(int material)
{
    if (m_pData && m_pData->GetRenderingMode() == eRenderNoEffects)
        return m_pDefaultEffect;
    if (material < 0 || material >= m_pScene->NumberOfMaterials() ||
        static_cast<size_t>(material) >= m_MaterialEffects.size())
        return m_pDefaultEffect;
    CEffect* effect = LookupEffect(material);
    return effect ? effect : m_pDefaultEffect;
}

// Finds the first entry that no longer fits the material now at its index. With 4 entries and 3
// materials it looks at 0 to 2; if all fit, the last material was the one deleted and the answer
// is 3. Needs at least as many entries as materials.
unsigned CEffectManager::FindDeletedEffect()
{
    const unsigned n = static_cast<unsigned>(m_pScene->NumberOfMaterials());
    for (unsigned i = 0; i < n; ++i)
    {
        CEffect* effect = m_MaterialEffects[i];
        if (!effect || !effect->CorrectType())
            return i;
        if (IsShaderEffectOfKind(effect, m_pScene->IsMaterialEffectFileEffect(i)) && effect->HasChanged())
            return i;
    }
    return n;
}

namespace
{

// The material's shader effect; null for a material without one, or one the effects have not
// caught up with yet (added since the last load).
COGLShaderEffect* ShaderEffect(const std::vector<CEffect*>& effects, unsigned material)
{
    return material < effects.size() ? dynamic_cast<COGLShaderEffect*>(effects[material]) : nullptr;
}

} // namespace

unsigned CEffectManager::RegisterUniformSemantic(unsigned material, const CMOXTString& name)
{
    COGLShaderEffect* effect = ShaderEffect(m_MaterialEffects, material);
    const unsigned id = effect ? effect->RegisterUniformSemantic(name) : 0;
    // An id of 0 means nothing was registered, so the rows need no new filtering.
    if (id != 0)
        ShowRows();
    return id;
}

void CEffectManager::RemoveUniformSemantic(unsigned material, unsigned semantic)
{
    if (COGLShaderEffect* effect = ShaderEffect(m_MaterialEffects, material))
    {
        effect->RemoveUniformSemantic(semantic);
        // Must follow the removal, because the filter in ShowRows asks the effect which semantics
        // it has now.
        ShowRows();
    }
}

void CEffectManager::QueryUniformSemantic(unsigned material, unsigned semantic, CMOXTString& name)
{
    if (COGLShaderEffect* effect = ShaderEffect(m_MaterialEffects, material))
        effect->QueryUniformSemantic(semantic, name);
}

bool CEffectManager::DoesUniformSemanticExist(unsigned material, const CMOXTString& name)
{
    COGLShaderEffect* effect = ShaderEffect(m_MaterialEffects, material);
    return effect && effect->DoesUniformSemanticExist(name);
}

bool CEffectManager::GetShaderEffectDetails(unsigned material, std::vector<std::string>* vertexFiles,
                                            std::vector<std::string>* fragmentFiles,
                                            std::vector<STextureDesc>* textures,
                                            CMOXTArray<SUniformDesc>* uniforms)
{
    // Outputs are emptied before the effect is looked at, so an answer of false leaves no data
    // from an earlier call. A null pointer means the caller does not want that list.
    if (vertexFiles)
        vertexFiles->clear();
    if (fragmentFiles)
        fragmentFiles->clear();
    if (textures)
        textures->clear();
    if (uniforms)
        uniforms->Clear();
    auto* effect = material < m_MaterialEffects.size()
                       ? dynamic_cast<CEffectEffectFile<COGLShaderEffect>*>(m_MaterialEffects[material])
                       : nullptr;
    if (!effect)
        return false;
    // Building a std::string from a null pointer is undefined, so a null text becomes an empty
    // one.
    const auto text = [](const CMOXTString& s) { return std::string(s.c_str() ? s.c_str() : ""); };
    if (vertexFiles)
        for (unsigned j = 0; j < effect->GetNumVertexShaders(); ++j)
            if (effect->UsesExternalVertexShaderFile(j))
                vertexFiles->push_back(text(effect->GetExternalVertexShaderFile(j)));
    if (fragmentFiles)
        for (unsigned j = 0; j < effect->GetNumFragmentShaders(); ++j)
            if (effect->UsesExternalFragmentShaderFile(j))
                fragmentFiles->push_back(text(effect->GetExternalFragmentShaderFile(j)));
    if (textures)
        for (unsigned j = 0; j < effect->GetNumTextures(); ++j)
            textures->push_back({text(effect->GetTextureFileName(j)), effect->IsRenderToTexture(j),
                                 text(effect->GetTextureFilePath(j))});
    if (uniforms)
        effect->GetUniformArray(*uniforms);
    return true;
}

std::vector<SEffectNameInfo> CEffectManager::GetPostProcessNames() const
{
    return GetPostProcessNamesTmp(m_MaterialEffects);
}

// The choice goes to a free function and no member here records it; LoadEffects is not called
// either.
void CEffectManager::SetActivePostProcess(const SEffectNameInfo* postProcess)
{
    SetActivePostProcessTmp(postProcess);
}

const std::vector<SEffectNameInfo>* CEffectManager::GetPostProcessDependencies() const
{
    return GetPostProcessDependenciesTmp();
}

const SEffectNameInfo& CEffectManager::GetActivePostProcess() const
{
    return GetActivePostProcessTmp();
}

const SEffectNameInfo& CEffectManager::GetDrawnPostProcess() const
{
    return GetDrawnPostProcessTmp();
}
