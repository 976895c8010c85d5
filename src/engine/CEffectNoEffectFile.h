/*
 * Gives a material without an effect file an effect, by putting the material's name, texture and
 * uniform values on top of the drawing code in Base. The constructor runs Load, which compares the
 * scene's texture with the one remembered from the last reload, drops the old resources if needed
 * and then calls the load steps of Base. A failure in those steps writes a row and leaves by
 * exception, so a constructed object has loaded once. A negative material number stands for no
 * material: the scene is then not asked, and names and texture come out empty.
 */
#pragma once

#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EffectRowText.h"
#include "engine/EffectTemplateUtils.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTString.h"

#include <memory>
#include <stdexcept>
#include <string>

/**
 * The effect of a material that names no effect file: its colours, its diffuse texture when it
 * has one, and lighting by the scene's first light. Base is COGLShaderEffect (the built-in JEX
 * text with the texture lines filled in) or COGLEffectNoEffectFile (the fixed-function
 * pipeline). It reloads when the material's texture changes and then writes a "passed" row.
 */
template <class Base> class CEffectNoEffectFile : public Base
{
public:
    /** Loads at once; a failed load writes the failed row and throws std::runtime_error. */
    CEffectNoEffectFile(const CScene* scene, SMOXTContext* context,
                        std::shared_ptr<C3DCapabilities> capabilities, std::shared_ptr<IEngineSettings> data,
                        CTextureManager* textureManager, std::vector<CRenderPass>* renderPasses,
                        COutputController* output, int material)
        : Base(scene, context, std::move(capabilities), std::move(data), textureManager, renderPasses, output,
               nullptr),
          m_iMaterialNumber(material)
    {
        // Inside a constructor virtual calls stop at this class, so Load uses the overrides below
        // and those of Base, not those of a class derived from this one. The material number is
        // already set by the initialiser list, which Load relies on.
        Load();
    }

    // Never returns false: a failed step ends in Fail, which throws. The load steps of Base run on
    // each call, whether or not the old resources were dropped first.
    virtual bool Load()
    {
        bool reloaded = false;
        if (!this->IsLoaded() || HasChanged())
        {
            // Remember the new texture before loading it, so that HasChanged compares against this
            // attempt from here on, even if the attempt fails.
            m_TextureFileName = CMOXTString(MaterialTexture().c_str());
            Base::Destroy();
            reloaded = true;
        }
        // The steps stop at the first that fails. What the earlier ones built is destroyed before
        // the exception, so no half-loaded effect stays behind.
        if (!this->LoadEffect() || !this->LoadEffectWhite() || !this->LoadEffectDepthComplexity())
        {
            Base::Destroy();
            Fail();
        }
        this->m_pOutputController->EffectFileHeld();
        if (!this->LoadTextures())
            Fail();
        // Only a load that started from dropped resources is announced; a call that found the
        // effect loaded and unchanged adds no row.
        if (reloaded)
            OutputMessage(true);
        return true;
    }
    virtual bool HasMorePasses() { return false; }
    virtual bool HasAlpha()
    {
        // The sign test comes first, so the scene is not asked about a negative number. Blend mode
        // 0 means opaque here.
        return m_iMaterialNumber >= 0 && this->m_pScene->GetMaterialBlendMode(m_iMaterialNumber) != 0;
    }
    virtual bool CorrectType()
    {
        // False once the scene gives this material an effect file, and false for a negative
        // number.
        return m_iMaterialNumber >= 0 &&
               !this->m_pScene->IsMaterialEffectFileEffect(static_cast<unsigned>(m_iMaterialNumber));
    }
    virtual bool RequiesDefaultVertexLayout() { return true; }
    virtual int GetMaterialNumber() const { return m_iMaterialNumber; }
    virtual void SetMaterialNumber(unsigned material)
    {
        // An effect without a material keeps its negative number: -1 stays -1 when given 7, while
        // 3 becomes 7.
        if (m_iMaterialNumber >= 0)
            m_iMaterialNumber = static_cast<int>(material);
    }
    virtual bool HasChanged() { return MaterialTexture() != Text(m_TextureFileName); }
    virtual const SKIVMesh* GetMesh(unsigned object) const
    {
        return this->m_pScene->GetObjectMeshDefault(static_cast<int>(object));
    }
    virtual void OutputMessage(bool passed)
    {
        std::string row = EffectRowText::MaterialLead(MaterialName());
        const std::string texture =
            m_iMaterialNumber >= 0
                ? this->m_pScene->GetMaterialTextureFileName(static_cast<unsigned>(m_iMaterialNumber))
                : std::string();
        if (!texture.empty())
            row += " using texture '" + texture + "'";
        row += passed ? " ... passed." : " ... failed.";
        this->m_pOutputController->TaskListAddItem(CMOXTString(row.c_str()), TaskListType::eMaterial);
    }
    virtual bool TimeStampOld() { return false; }
    virtual std::string GetEffectFileContents()
    {
        // Reads the text that Base names and lets Base put the texture's file into it.
        return this->AddTextureNameToShader(
            EffectTemplateUtils::MemoryFileText(this->GetNoEffectFileShaderFileName()), MaterialTexture());
    }

    // The effect draws in a single pass, so the pass counters are constant and their setters do
    // nothing.
    virtual unsigned GetTotalPasses() { return 1; }
    virtual unsigned GetPassesRendered() { return 0; }
    virtual void SetPassRendered() {}
    virtual void ResetPassesRendered() {}
    virtual void SetTotalPasses(unsigned) {}
    virtual bool SetUniformUseDirLight() { return true; }
    virtual int ValueUniformUseDirLight() { return EffectTemplateUtils::UseDirLight(*this->m_pScene); }
    virtual bool SetUniformUseTexture() { return true; }
    virtual int ValueUniformUseTexture() { return MaterialTexture().empty() ? 0 : 1; }
    virtual bool SetUniformUseLighting() { return true; }
    virtual int ValueUniformUseLighting()
    {
        // Without settings the answer is 0, the same as with default lighting turned off.
        return this->m_pData && this->m_pData->GetDefaultLighting() ? 1 : 0;
    }
    // There is at most one texture, so one fixed key serves for whatever file is given, and the
    // way back ignores the key and returns the material's texture.
    virtual std::string ConvertTexFileNameToKey(CMOXTString) { return "mytexture"; }
    virtual CMOXTString ConvertTexKeyToFileName(std::string)
    {
        return CMOXTString(MaterialTexture().c_str());
    }

private:
    // A null C string becomes an empty one, because building or comparing a std::string from null
    // is undefined.
    static std::string Text(const CMOXTString& s) { return s.c_str() ? s.c_str() : ""; }
    // The file the texture loads from, whatever folder is current; the rows show its name.
    std::string MaterialTexture() const
    {
        return m_iMaterialNumber >= 0
                   ? this->m_pScene->GetMaterialTextureFile(static_cast<unsigned>(m_iMaterialNumber))
                   : std::string();
    }
    std::string MaterialName() const
    {
        return m_iMaterialNumber >= 0 ? this->m_pScene->GetMaterialName(m_iMaterialNumber) : std::string();
    }
    [[noreturn]] void Fail()
    {
        // The row must be written before the throw; nothing after it runs, and from the
        // constructor no object survives to report later.
        OutputMessage(false);
        throw std::runtime_error("");
    }

    int m_iMaterialNumber;
    CMOXTString m_TextureFileName;
};
