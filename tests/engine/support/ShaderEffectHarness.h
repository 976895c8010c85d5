/*
 * Lets tests load and draw one effect on a scene object with chosen inputs. One helper fills the
 * matrices of a draw, and the effect class builds on COGLShaderEffect, answering its virtual
 * questions from public fields that the test writes. The file and effect fields have to be filled
 * before Load, because Load hands them to the base class and texture keys are resolved against the
 * folder of file. The mesh, flag and pass fields are read when their getters are called, so a test
 * can change them between draws.
 */
#pragma once

#include "engine/C3DCapabilities.h"
#include "engine/COGLShaderEffect.h"
#include "engine/CScene.h"
#include "engine/SMatrixData.h"

#include <memory>
#include <stdexcept>
#include <string>

/**
 * The matrices of one draw of the scene's object in a size x size target that keep the built-in
 * sphere (radius 50) in view, looking down -z.
 */
inline SMatrixData SphereInViewMatrices(const CScene& scene, unsigned object, int size)
{
    SMatrixData data;
    data.world = scene.GetObjectWorldMatrix(static_cast<int>(object));
    // Cleared as a whole first, because only the diagonal is written below and the other twelve
    // elements have to be zero.
    for (float& f : data.projection.f)
        f = 0.0f;
    // A sphere of radius 50 reaches 50 * 0.016 = 0.8 in x and y, inside the clip limit of 1. The
    // scale is the same for both axes, so the sphere is round only in a square target.
    data.projection.f[0] = data.projection.f[5] = 0.016f;
    // The sign turns z around: a point at z = 50 lands at -0.5 and one at z = -50 at 0.5, so the
    // side facing the viewer has the smaller depth. With w left at 1 there is no perspective.
    data.projection.f[10] = -0.01f;
    data.projection.f[15] = 1.0f;
    // Needs data.world from above; view keeps whatever SMatrixData gives it on construction.
    data.worldView = data.view * data.world;
    data.objectIndex = object;
    data.viewportWidth = data.viewportHeight = size;
    return data;
}

// A concrete shader effect for tests: an effect-file effect of one material whose file, effect
// name and flag uniforms the test chooses, loaded in the order the effect manager loads one.
// The panel getters, which these tests do not need, answer nothing.
class CTestShaderEffect : public COGLShaderEffect
{
public:
    CTestShaderEffect(const CScene* scene, SMOXTContext* context, std::shared_ptr<IEngineSettings> settings,
                      CTextureManager* textures, COutputController* output, int material = 0,
                      std::shared_ptr<C3DCapabilities> capabilities = std::make_shared<CNull3DCapabilities>())
        : COGLShaderEffect(scene, context, std::move(capabilities), std::move(settings), textures, nullptr,
                           output, nullptr),
          material(material)
    {
    }

    /** The effect-file sequence; throws std::runtime_error as the templates do. */
    bool Load() override
    {
        // The chain stops at the first step that fails, so later steps can count on the earlier
        // ones. Destroy then runs before the exception leaves, and a caller sees either true or a
        // throw, never false.
        if (!LoadEffectFromFilename(file.c_str(), effect.c_str()) || !LoadEffectWhite() ||
            !LoadEffectDepthComplexity() || !LoadTextures() || !CheckUniformsValid(file.c_str()))
        {
            Destroy();
            throw std::runtime_error("");
        }
        return true;
    }
    bool HasMorePasses() override { return false; }
    // A negative material means none: the check keeps it from being used as an index into the
    // scene and reports the effect as opaque.
    bool HasAlpha() override { return material >= 0 && m_pScene->GetMaterialBlendMode(material) != 0; }
    bool CorrectType() override { return true; }
    bool RequiesDefaultVertexLayout() override { return false; }
    int GetMaterialNumber() const override { return material; }
    void SetMaterialNumber(unsigned m) override { material = static_cast<int>(m); }
    bool HasChanged() override { return false; }
    const SKIVMesh* GetMesh(unsigned object) const override
    {
        // A mesh set by the test wins for whatever object is asked about; otherwise the scene
        // supplies the object's own mesh.
        return mesh ? mesh : m_pScene->GetObjectMesh(static_cast<int>(object));
    }
    void OutputMessage(bool) override {}
    bool TimeStampOld() override { return false; }
    std::string GetEffectFileContents() override { return text.empty() ? ReadFile(file.c_str()) : text; }

    unsigned GetUniformArray(CMOXTArray<SUniformDesc>&) override { return 0; }
    unsigned GetNumFragmentShaders() override { return 0; }
    unsigned GetNumVertexShaders() override { return 0; }
    unsigned GetNumTextures() override { return 0; }
    bool UsesExternalVertexShaderFile(unsigned) override { return false; }
    bool UsesExternalFragmentShaderFile(unsigned) override { return false; }
    CMOXTString GetExternalVertexShaderFile(unsigned) override { return CMOXTString(); }
    CMOXTString GetExternalFragmentShaderFile(unsigned) override { return CMOXTString(); }
    CMOXTString GetTextureFileName(unsigned) override { return CMOXTString(); }
    bool IsRenderToTexture(unsigned) override { return false; }
    bool RequiresVertices() override { return false; }
    bool RequiresNormals() override { return false; }
    bool RequiresTangents() override { return false; }
    bool RequiresBinormals() override { return false; }
    bool RequiresUVs() override { return false; }
    bool RequiresVtxColours() override { return false; }
    bool RequiresBoneIdxs() override { return false; }
    bool RequiresBoneWeights() override { return false; }

    // One switch, setFlags, decides for all three flag uniforms whether they are set; the value of
    // each comes from its own field.
    bool SetUniformUseDirLight() override { return setFlags; }
    int ValueUniformUseDirLight() override { return useDirLight; }
    bool SetUniformUseTexture() override { return setFlags; }
    int ValueUniformUseTexture() override { return useTexture; }
    bool SetUniformUseLighting() override { return setFlags; }
    int ValueUniformUseLighting() override { return useLighting; }

    // The total is fixed at one pass and SetTotalPasses is ignored, while passesRendered goes on
    // counting until it is reset.
    unsigned GetTotalPasses() override { return 1; }
    unsigned GetPassesRendered() override { return passesRendered; }
    void SetPassRendered() override { ++passesRendered; }
    void ResetPassesRendered() override { passesRendered = 0; }
    void SetTotalPasses(unsigned) override {}

    std::string ConvertTexFileNameToKey(CMOXTString name) override
    {
        // A null c_str() is turned into an empty key, since building a std::string from a null
        // pointer is undefined.
        return name.c_str() ? name.c_str() : "";
    }
    /** Keys name files beside the effect file. */
    CMOXTString ConvertTexKeyToFileName(std::string key) override
    {
        const size_t slash = file.rfind('/');
        // With file "/tmp/fx/day.jex" the key "base.png" becomes "/tmp/fx/base.png". An empty key,
        // an absolute one, or a file without a slash gives the key back unchanged.
        if (key.empty() || key[0] == '/' || slash == std::string::npos)
            return CMOXTString(key.c_str());
        return CMOXTString((file.substr(0, slash + 1) + key).c_str());
    }

    using COGLShaderEffect::CurrentForm;

    int material;
    std::string file;
    std::string effect;
    /** Used in place of the file's content when set. */
    std::string text;
    // Not deleted by this class, so the mesh has to outlive its use here.
    const SKIVMesh* mesh = nullptr;
    bool setFlags = false;
    int useDirLight = 0;
    int useTexture = 0;
    int useLighting = 0;
    unsigned passesRendered = 0;
};
