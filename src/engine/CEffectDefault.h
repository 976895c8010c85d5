#pragma once

#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EffectTemplateUtils.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTString.h"

#include <memory>
#include <stdexcept>
#include <string>

/**
 * The default effect: vertex colours lit by the scene's first light. It stands in for objects
 * without a usable material, for the no-effects mode and for any material effect that failed;
 * it is never the right kind for a material, so the next reload tries the material's own
 * effect again. Base is COGLShaderEffect (the built-in JEX text) or COGLEffectDefault (the
 * fixed-function pipeline). It reports nothing.
 */
template <class Base> class CEffectDefault : public Base
{
public:
    /** Loads at once; a failed load throws std::runtime_error and no instance exists. */
    CEffectDefault(const CScene* scene, SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities,
                   std::shared_ptr<IEngineSettings> data)
        : Base(scene, context, std::move(capabilities), std::move(data), nullptr, nullptr,
               COutputControllerNull::Instance(), nullptr)
    {
        Load();
    }

    virtual bool Load()
    {
        if (!this->LoadEffect() || !this->LoadEffectWhite() || !this->LoadEffectDepthComplexity())
        {
            Base::Destroy();
            OutputMessage(false);
            // The default effect reports to the null channel, so this text is all the user
            // learns of the failure.
            throw std::runtime_error("The built-in default effect could not be loaded.");
        }
        return true;
    }
    virtual bool HasMorePasses() { return false; }
    virtual bool HasAlpha() { return false; }
    virtual bool CorrectType() { return false; }
    virtual bool RequiesDefaultVertexLayout() { return true; }
    virtual int GetMaterialNumber() const { return -1; }
    virtual void SetMaterialNumber(unsigned) {}
    virtual bool HasChanged() { return true; }
    virtual const SKIVMesh* GetMesh(unsigned object) const
    {
        return this->m_pScene->GetObjectMeshDefault(static_cast<int>(object));
    }
    virtual void OutputMessage(bool) {}
    virtual bool TimeStampOld() { return false; }
    virtual std::string GetEffectFileContents()
    {
        return EffectTemplateUtils::MemoryFileText(this->GetDefaultShaderFileName());
    }

    virtual unsigned GetTotalPasses() { return 1; }
    virtual unsigned GetPassesRendered() { return 0; }
    virtual void SetPassRendered() {}
    virtual void ResetPassesRendered() {}
    virtual void SetTotalPasses(unsigned) {}
    virtual bool SetUniformUseDirLight() { return true; }
    virtual int ValueUniformUseDirLight() { return EffectTemplateUtils::UseDirLight(*this->m_pScene); }
    virtual bool SetUniformUseTexture() { return false; }
    virtual int ValueUniformUseTexture() { return 0; }
    virtual bool SetUniformUseLighting() { return true; }
    virtual int ValueUniformUseLighting()
    {
        return this->m_pData && this->m_pData->GetDefaultLighting() ? 1 : 0;
    }
    virtual std::string ConvertTexFileNameToKey(CMOXTString) { return std::string(); }
    virtual CMOXTString ConvertTexKeyToFileName(std::string) { return CMOXTString(""); }
};
