#pragma once

#include "engine/CKalmirText.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EffectRowText.h"
#include "engine/FileStamp.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit/MOXTString.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class CShaderValidationLoad;

/**
 * The effect of a material whose KIV material names a JEX file and an effect in it, or, built
 * with material -1 and both names, the effect a render pass of a JEX file draws with (a pass
 * effect). It reloads when the material points at another file or effect, or when the JEX file
 * or one of its external shader files changed on disk (modification times at full resolution;
 * texture files are not watched), or at a load the user asked a check with (the scene opened,
 * Reload KIV, Apply Shaders); any other reload gives its shaders the compiler's answers kept
 * since that check, and keeps those it gave none for unchecked. It checks that every mesh
 * drawn with the material has the vertex data the effect binds, and writes a "passed", "not
 * checked" or "failed" row; "not checked" again at every load that keeps its shaders unchecked.
 * Base is COGLShaderEffect.
 */
template <class Base> class CEffectEffectFile : public Base
{
public:
    /** Loads at once; a failed load writes its rows and throws std::runtime_error. Its
     *  shaders are validated as part of validationLoad, when given. */
    CEffectEffectFile(const CScene* scene, SMOXTContext* context,
                      std::shared_ptr<C3DCapabilities> capabilities, std::shared_ptr<IEngineSettings> data,
                      CTextureManager* textureManager, std::vector<CRenderPass>* renderPasses,
                      COutputController* output, int material, CShaderOutput* shaderOutput,
                      const CMOXTString* effectFile, const CMOXTString* effectName,
                      CShaderValidationLoad* validationLoad = nullptr)
        : Base(scene, context, std::move(capabilities), std::move(data), textureManager, renderPasses, output,
               shaderOutput),
          m_iMaterialNumber(material)
    {
        if (material == -1 && effectFile && effectName)
        {
            m_EffectFileName = *effectFile;
            m_EffectName = *effectName;
            this->m_bPassEffect = true;
        }
        this->SetValidationLoad(validationLoad);
        Load();
    }

    virtual bool Load()
    {
        bool reloaded = false;
        // A check the user asked for puts every shader to the compiler chosen now, the files
        // unchanged or not; another reload takes the answers kept since.
        if (!this->IsLoaded() || HasChanged() || TimeStampOld() || this->ChecksAgain())
        {
            if (!this->m_bPassEffect)
            {
                m_EffectFileName = CMOXTString(MaterialFile().c_str());
                m_EffectName = CMOXTString(MaterialEffect().c_str());
            }
            Base::Destroy();
            this->m_pOutputController->StatusLoadingEffectsFile(m_EffectFileName);
            reloaded = true;
        }
        bool ok = this->LoadEffectFromFilename(m_EffectFileName, m_EffectName);
        if (ok)
        {
            if (reloaded)
                StoreTimestamps();
            ok = this->LoadEffectWhite() && this->LoadEffectDepthComplexity();
        }
        if (ok)
            this->m_pOutputController->EffectFileHeld();
        if (ok && !this->LoadTextures())
        {
            this->m_pOutputController->TaskListAddItem(CKalmirText::Text(CKalmirText::eInvalidFileTag),
                                                       TaskListType::eError);
            ok = false;
        }
        if (ok)
            ok = CheckKivDataExists();
        if (!ok)
        {
            OutputMessage(false);
            Base::Destroy();
            throw std::runtime_error("");
        }
        // The task list starts afresh at each load: shaders kept unchecked are said again.
        if (reloaded || this->ShadersUnchecked())
            OutputMessage(true);
        return true;
    }
    virtual bool HasMorePasses() { return m_uiPassesRendered < m_uiTotalPasses; }
    virtual bool HasAlpha()
    {
        return !this->m_bPassEffect && m_iMaterialNumber >= 0 &&
               this->m_pScene->GetMaterialBlendMode(m_iMaterialNumber) != 0;
    }
    virtual bool CorrectType()
    {
        if (this->m_bPassEffect)
            return true;
        return m_iMaterialNumber >= 0 &&
               this->m_pScene->IsMaterialEffectFileEffect(static_cast<unsigned>(m_iMaterialNumber));
    }
    virtual bool RequiesDefaultVertexLayout() { return false; }
    virtual int GetMaterialNumber() const { return m_iMaterialNumber; }
    virtual void SetMaterialNumber(unsigned material)
    {
        if (!this->m_bPassEffect && m_iMaterialNumber >= 0)
            m_iMaterialNumber = static_cast<int>(material);
    }
    /** The material names another file, or another effect of its file, than the effect was
     *  loaded from; always for a pass effect. */
    virtual bool HasChanged()
    {
        return this->m_bPassEffect || MaterialFile() != Text(m_EffectFileName) ||
               MaterialEffect() != Text(m_EffectName);
    }
    virtual const CMOXTString* GetEffectName() const { return &m_EffectName; }
    virtual const SKIVMesh* GetMesh(unsigned object) const
    {
        return this->m_pScene->GetObjectMesh(static_cast<int>(object));
    }
    virtual void OutputMessage(bool passed)
    {
        if (this->m_bPassEffect)
            return;
        // Loaded with shaders the compiler did not answer for is not a pass.
        const char* outcome = !passed ? "failed." : this->ShadersUnchecked() ? "not checked." : "passed.";
        const std::string row = EffectRowText::MaterialLead(MaterialName()) + " using effect file '" +
                                Text(m_EffectFileName) + "' ... " + outcome;
        this->m_pOutputController->TaskListAddItem(CMOXTString(row.c_str()), m_EffectFileName, -1,
                                                   TaskListType::eMaterial);
    }
    virtual bool TimeStampOld()
    {
        if (!this->IsLoaded())
            return true;
        try
        {
            if (KalmirUtils::GetFileStamp(m_EffectFileName) != m_uiEffectFileStamp)
                return true;
            for (unsigned i = 0; i < m_VertexStamps.size() && i < this->GetNumVertexShaders(); ++i)
                if (this->UsesExternalVertexShaderFile(i) &&
                    KalmirUtils::GetFileStamp(this->GetExternalVertexShaderPath(i)) != m_VertexStamps[i])
                    return true;
            for (unsigned i = 0; i < m_FragmentStamps.size() && i < this->GetNumFragmentShaders(); ++i)
                if (this->UsesExternalFragmentShaderFile(i) &&
                    KalmirUtils::GetFileStamp(this->GetExternalFragmentShaderPath(i)) != m_FragmentStamps[i])
                    return true;
        }
        catch (const std::exception&)
        {
            return true;
        }
        return false;
    }
    virtual std::string GetEffectFileContents() { return Base::ReadFile(m_EffectFileName.c_str()); }

    virtual bool SetUniformUseDirLight() { return false; }
    virtual int ValueUniformUseDirLight() { return 0; }
    virtual bool SetUniformUseTexture() { return false; }
    virtual int ValueUniformUseTexture() { return 0; }
    virtual bool SetUniformUseLighting() { return false; }
    virtual int ValueUniformUseLighting() { return 0; }
    virtual unsigned GetTotalPasses() { return m_uiTotalPasses; }
    virtual unsigned GetPassesRendered() { return m_uiPassesRendered; }
    virtual void SetPassRendered() { ++m_uiPassesRendered; }
    virtual void ResetPassesRendered() { m_uiPassesRendered = 0; }
    virtual void SetTotalPasses(unsigned passes) { m_uiTotalPasses = passes; }
    virtual std::string ConvertTexFileNameToKey(CMOXTString name) { return Text(name); }
    virtual CMOXTString ConvertTexKeyToFileName(std::string key) { return CMOXTString(key.c_str()); }

    /** Takes the stamps of the effect file and of every external shader file; 0 for a file
     *  that cannot be examined and for an inline shader. */
    void StoreTimestamps()
    {
        m_uiEffectFileStamp = Stamp([&] { return m_EffectFileName; });
        m_VertexStamps.assign(this->GetNumVertexShaders(), 0);
        for (unsigned i = 0; i < m_VertexStamps.size(); ++i)
            if (this->UsesExternalVertexShaderFile(i))
                m_VertexStamps[i] = Stamp([&] { return this->GetExternalVertexShaderPath(i); });
        m_FragmentStamps.assign(this->GetNumFragmentShaders(), 0);
        for (unsigned i = 0; i < m_FragmentStamps.size(); ++i)
            if (this->UsesExternalFragmentShaderFile(i))
                m_FragmentStamps[i] = Stamp([&] { return this->GetExternalFragmentShaderPath(i); });
    }

    /** Every mesh drawn with the material carries the vertex data the effect binds (one error
     *  row per missing channel and mesh), and the effect's uniforms pass the base's check. */
    bool CheckKivDataExists()
    {
        if (this->m_bPassEffect)
            return true;
        bool result = true;
        const struct
        {
            bool required;
            const char* name;
            bool (*lacks)(const SKIVMesh&);
        } checks[] = {
            {this->RequiresVertices(), "Vertices",
             [](const SKIVMesh& m) { return m.vertex.numComponents == 0; }},
            {this->RequiresNormals(), "Normals",
             [](const SKIVMesh& m) { return m.normals.numComponents == 0; }},
            {this->RequiresTangents(), "Tangents",
             [](const SKIVMesh& m) { return m.tangents.numComponents == 0; }},
            {this->RequiresBinormals(), "Binormals",
             [](const SKIVMesh& m) { return m.binormals.numComponents == 0; }},
            {this->RequiresUVs(), "UVs",
             [](const SKIVMesh& m)
             { return m.numUVWChannels == 0 || !m.uvws || m.uvws[0].numComponents == 0; }},
            {this->RequiresVtxColours(), "Vertex Colours",
             [](const SKIVMesh& m) { return m.vertexColours.numComponents == 0; }},
            {this->RequiresBoneIdxs(), "Bone Indices",
             [](const SKIVMesh& m) { return m.boneIndices.numComponents == 0; }},
            {this->RequiresBoneWeights(), "Bone Weights",
             [](const SKIVMesh& m) { return m.boneWeights.numComponents == 0; }},
        };
        for (int object = 0; object < this->m_pScene->NumberOfObjects(); ++object)
        {
            if (this->m_pScene->GetObjectMaterial(object) != m_iMaterialNumber)
                continue;
            const SKIVMesh* mesh = GetMesh(static_cast<unsigned>(object));
            const std::string name = this->m_pScene->GetObjectName(object);
            for (const auto& check : checks)
            {
                if (!check.required || (mesh && !check.lacks(*mesh)))
                    continue;
                const std::string row = "Mesh '" + name + "' does not contain " + check.name +
                                        EffectRowText::MaterialRequires(MaterialName());
                this->m_pOutputController->TaskListAddItem(CMOXTString(row.c_str()), TaskListType::eError);
                result = false;
            }
        }
        return this->CheckUniformsValid(m_EffectFileName) && result;
    }

private:
    static std::string Text(const CMOXTString& s) { return s.c_str() ? s.c_str() : ""; }
    template <class F> static uint64_t Stamp(F name)
    {
        try
        {
            return KalmirUtils::GetFileStamp(name());
        }
        catch (const std::exception&)
        {
            return 0;
        }
    }
    std::string MaterialFile() const
    {
        return m_iMaterialNumber >= 0
                   ? this->m_pScene->GetMaterialEffectFileName(static_cast<unsigned>(m_iMaterialNumber))
                   : std::string();
    }
    std::string MaterialEffect() const
    {
        return m_iMaterialNumber >= 0 ? this->m_pScene->GetMaterialEffectName(m_iMaterialNumber) : std::string();
    }
    std::string MaterialName() const
    {
        return m_iMaterialNumber >= 0 ? this->m_pScene->GetMaterialName(m_iMaterialNumber) : std::string();
    }

    int m_iMaterialNumber;
    CMOXTString m_EffectFileName;
    uint64_t m_uiEffectFileStamp = 0;
    CMOXTString m_EffectName;
    std::vector<uint64_t> m_FragmentStamps;
    std::vector<uint64_t> m_VertexStamps;
    unsigned m_uiTotalPasses = 1;
    unsigned m_uiPassesRendered = 0;
};
