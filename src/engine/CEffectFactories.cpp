/*
 * Picks the concrete class of an effect by joining a template, which holds the rules for one kind
 * of material, to a base that does the graphics work. The capabilities decide the base once, at
 * creation. The default and effect-file templates load inside their constructors, so a failed load
 * leaves the factory as an exception and no pointer is returned.
 */
#include "engine/CEffect.h"

#include "engine/C3DCapabilities.h"
#include "engine/CEffectDefault.h"
#include "engine/CEffectEffectFile.h"
#include "engine/CEffectNoEffectFile.h"
#include "engine/COGLEffectDefault.h"
#include "engine/COGLEffectNoEffectFile.h"
#include "engine/COGLShaderEffect.h"
#include "engine/EffectRowText.h"

#include <stdexcept>

CEffect* CEffect::FactoryDefaultEffect(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                                       SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities)
{
    // Null capabilities count as no shader support and lead to the fixed-function base.
    if (capabilities && capabilities->CanRenderShaders())
        return new CEffectDefault<COGLShaderEffect>(scene, context, capabilities, data);
    return new CEffectDefault<COGLEffectDefault>(scene, context, capabilities, data);
}

CEffect* CEffect::FactoryNoEffectFileEffect(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                                            SMOXTContext* context,
                                            std::shared_ptr<C3DCapabilities> capabilities,
                                            CTextureManager* textureManager,
                                            std::vector<CRenderPass>* renderPasses, int material,
                                            COutputController* output)
{
    // A material without an effect file can be drawn either way, so lacking shaders changes the
    // base and is no error.
    if (capabilities && capabilities->CanRenderShaders())
        return new CEffectNoEffectFile<COGLShaderEffect>(scene, context, capabilities, data, textureManager,
                                                         renderPasses, output, material);
    return new CEffectNoEffectFile<COGLEffectNoEffectFile>(scene, context, capabilities, data, textureManager,
                                                           renderPasses, output, material);
}

CEffect* CEffect::FactoryEffectFileEffect(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                                          SMOXTContext* context,
                                          std::shared_ptr<C3DCapabilities> capabilities,
                                          CTextureManager* textureManager,
                                          std::vector<CRenderPass>* renderPasses, int material,
                                          COutputController* output, CShaderOutput* shaderOutput,
                                          CShaderValidationLoad* validationLoad)
{
    // The two nulls are the effect file and effect name, which count only for a pass effect
    // (material -1). Here Load takes both names from the scene's material instead.
    if (capabilities && capabilities->CanRenderShaders())
        return new CEffectEffectFile<COGLShaderEffect>(scene, context, capabilities, data, textureManager,
                                                       renderPasses, output, material, shaderOutput, nullptr,
                                                       nullptr, validationLoad);
    // An effect file has no fixed-function counterpart. The row is written here because no effect
    // object exists whose OutputMessage could do it. The material must be a real index, as it is
    // looked up without a test for -1.
    const std::string row = EffectRowText::MaterialLead(scene->GetMaterialName(material)) +
                            " using effect file '" +
                            scene->GetMaterialEffectFileName(static_cast<unsigned>(material)) +
                            "' ... hardware does not support shaders.";
    (output ? output : COutputControllerNull::Instance())
        ->TaskListAddItem(CMOXTString(row.c_str()), TaskListType::eError);
    // Throws the same type as a failed load, so a caller can handle both in one place.
    throw std::runtime_error("Hardware does not support shaders.");
}
