/*
 * Sets the state that effect variants share; loading is left to the derived classes, whose virtual
 * methods are not yet reachable from this constructor.
 */
#include "engine/CEffect.h"

#include "engine/C3DCapabilities.h"
#include "engine/COutputController.h"
#include "engine/IEngineHost.h"

// A null output becomes the shared null controller, so derived classes report through
// m_pOutputController without testing it. The other pointers are stored as given, null included.
CEffect::CEffect(const CScene* scene, SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities,
                 std::shared_ptr<IEngineSettings> data, CTextureManager* textureManager,
                 std::vector<CRenderPass>* renderPasses, COutputController* output,
                 CShaderOutput* shaderOutput)
    : m_pScene(scene), m_pContext(context), m_pCapabilities(std::move(capabilities)),
      m_pData(std::move(data)), m_pTextureManager(textureManager),
      m_pOutputController(output ? output : COutputControllerNull::Instance()), m_pShaderOutput(shaderOutput),
      m_eRenderMode(eRenderEffects), m_pRenderPasses(renderPasses), m_bPassEffect(false)
{
}

CEffect::~CEffect() = default;

const CMOXTString* CEffect::GetEffectName() const
{
    return nullptr;
}
