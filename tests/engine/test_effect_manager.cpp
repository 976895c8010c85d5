/*
 * Checks how an effect manager keeps its list of material effects in step with a scene, and what
 * the built-in effects answer without a GL context. A test opens a scene written to a temporary
 * directory, calls Init on a manager built over it, and may then edit the scene and call
 * LoadEffects again. The manager's virtual factories hand out fakes that count creations, reloads
 * and deletions in one journal, which tells a kept effect from a rebuilt one. The last tests
 * bypass the manager and use the real effect classes with capabilities that deny shaders.
 */
#include "support/RecordingOutput.h"
#include "support/scene_fixture.h"

#include "engine/C3DCapabilities.h"
#include "engine/CEffect.h"
#include "engine/CEffectDefault.h"
#include "engine/CEffectManager.h"
#include "engine/CEffectNoEffectFile.h"
#include "engine/COGLEffectDefault.h"
#include "engine/COGLEffectNoEffectFile.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "engine/SUniformDesc.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace scenefixture;

namespace
{

// What the fakes did, shared by every fake of one manager.
struct SJournal
{
    // Counts completed constructions: a constructor that throws takes its own increment back. The
    // default effect is included, so three materials give 4.
    int created = 0;
    int reloaded = 0;
    int deleted = 0;
    // Entries must equal what Source returns, so an effect file is entered with its full
    // m_dir.File path, as UseEffectFile stores it.
    std::set<std::string> broken; // sources whose effects fail to load
};

// A material effect without GL: it remembers the source it was loaded from (the effect file of
// an effect-file material, the texture of another) and reloads when the material's differs.
class CFakeEffect : public CEffect
{
public:
    CFakeEffect(const CScene* scene, SJournal& journal, int material, bool effectFile)
        : CEffect(scene, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), m_journal(journal),
          m_material(material), m_effectFile(effectFile)
    {
        ++m_journal.created;
        m_source = Source();
        // When the constructor throws, the destructor does not run and deleted stays as it was.
        // Taking the increment back keeps created minus deleted equal to the number of live fakes.
        if (m_journal.broken.count(m_source))
        {
            --m_journal.created;
            throw std::runtime_error("");
        }
    }
    ~CFakeEffect() override { ++m_journal.deleted; }

    bool Load() override
    {
        if (!HasChanged())
            return true;
        // The new source is stored before the broken check. After a failed load HasChanged is
        // therefore false, and a second Load on the same object would return true, so recovery
        // depends on the manager replacing the object.
        m_source = Source();
        ++m_journal.reloaded;
        if (m_journal.broken.count(m_source))
            throw std::runtime_error("");
        return true;
    }
    void InitNode(SMatrixData*, ERenderMode, const CRenderPass&, unsigned) override {}
    void InitBoneBatch(SMatrixData*, unsigned) override {}
    void InitPass(SMatrixData*) override {}
    bool HasMorePasses() override { return false; }
    void Disable() override {}
    bool HasAlpha() override { return false; }
    bool CorrectType() override
    {
        // Asks the scene for the material's present kind, so the answer turns false once the
        // material is switched to the other kind. The sign test comes first because -1 cast to
        // unsigned would be a huge index.
        return m_material >= 0 &&
               m_pScene->IsMaterialEffectFileEffect(static_cast<unsigned>(m_material)) == m_effectFile;
    }
    bool RequiesDefaultVertexLayout() override { return !m_effectFile; }
    int GetMaterialNumber() const override { return m_material; }
    void SetMaterialNumber(unsigned material) override
    {
        // An effect without a material keeps -1 whatever number it is given, so the tests can
        // recognise a default effect sitting in a material's slot.
        if (m_material >= 0)
            m_material = static_cast<int>(material);
    }
    // Source goes through the present material number. When material 1 of three is deleted, the
    // effect numbered 2 has to become 1 before this is asked; it then finds the same c.jex and
    // reports no change.
    bool HasChanged() override { return Source() != m_source; }
    const SKIVMesh* GetMesh(unsigned) const override { return nullptr; }
    void OutputMessage(bool) override {}
    bool TimeStampOld() override { return false; }
    std::string GetEffectFileContents() override { return std::string(); }

    bool IsEffectFile() const { return m_effectFile; }

private:
    std::string Source() const
    {
        if (m_material < 0)
            return std::string();
        const unsigned m = static_cast<unsigned>(m_material);
        return m_effectFile ? m_pScene->GetMaterialEffectFileName(m)
                            : "tex:" + m_pScene->GetMaterialTextureFileName(m);
    }

    SJournal& m_journal;
    int m_material;
    bool m_effectFile;
    std::string m_source;
};

// The default effect's stand-in: never the right kind for a material.
class CFakeDefault : public CFakeEffect
{
public:
    CFakeDefault(const CScene* scene, SJournal& journal) : CFakeEffect(scene, journal, -1, false) {}
    bool CorrectType() override { return false; }
};

// Puts the fakes behind the manager's virtual factories. While the base constructor runs, these
// overrides are not yet in effect and journal is not yet built, so fakes can come only from later
// calls such as Init and LoadEffects.
class CTestManager : public CEffectManager
{
public:
    using CEffectManager::CEffectManager;
    SJournal journal;

protected:
    CEffect* MakeDefaultEffect() override { return new CFakeDefault(m_pScene, journal); }
    CEffect* MakeMaterialEffect(unsigned material, bool effectFile) override
    {
        return new CFakeEffect(m_pScene, journal, static_cast<int>(material), effectFile);
    }
    bool IsShaderEffectOfKind(CEffect* effect, bool effectFile) const override
    {
        // An effect that is not a fake gives a null cast and the answer false. CFakeDefault passes
        // effectFile as false, so it counts as the built-in kind here and is told apart by
        // CorrectType.
        auto* fake = dynamic_cast<CFakeEffect*>(effect);
        return fake && fake->IsEffectFile() == effectFile;
    }
};

class CModeSettings : public FakeSettings
{
public:
    ERenderMode mode = eRenderEffects;
    ERenderMode GetRenderingMode() const override { return mode; }
};

// Holds a manager and what it points to. Open has to come first, because m_scene, needed by
// UseEffectFile, and m_manager, needed by Init, are null until then. Effect files are set before
// Init or followed by LoadEffects.
class EffectManager : public testing::Test
{
protected:
    // A scene of `objects` objects, object i using material i % materials, and `lights` lights.
    void Open(uint32_t objects, uint32_t materials, uint32_t lights)
    {
        SceneRecord record(objects, materials, 0, lights, 0);
        const std::string path = m_dir.File("scene.kiv");
        // On failure this returns from Open only; the test that called it goes on.
        ASSERT_TRUE(record.Write(path));
        m_scene = std::make_unique<CScene>(path);
        m_scene->Load();
        // With 0 materials the loop does not run, which also avoids taking i % 0. With 3 objects
        // and 2 materials the assignment is 0, 1, 0.
        for (uint32_t i = 0; i < objects && materials; ++i)
            m_scene->SetObjectMaterial(static_cast<int>(i), static_cast<int>(i % materials));
        m_manager = std::make_unique<CTestManager>(m_scene.get(), m_settings, &m_passes, &m_output, nullptr);
    }
    void UseEffectFile(int material, const std::string& file)
    {
        // Sets the name in the scene and writes no file. That is enough for the fakes, which
        // compare names and read nothing.
        m_scene->SetMaterialToUseEffectFile(static_cast<unsigned>(material), m_dir.File(file), "Effect");
    }
    void Init() { m_manager->Init(nullptr, std::make_shared<CNull3DCapabilities>()); }
    std::vector<CRecordingOutput::SItem> RowsOfType(TaskListType::EType type) const
    {
        std::vector<CRecordingOutput::SItem> rows;
        for (const auto& item : m_output.items)
            if (item.type == type)
                rows.push_back(item);
        return rows;
    }

    FakeHost m_host;
    std::shared_ptr<CModeSettings> m_settings = std::make_shared<CModeSettings>();
    CRecordingOutput m_output;
    TempDir m_dir;
    std::vector<CRenderPass> m_passes;
    std::unique_ptr<CScene> m_scene;
    // Declared last and so destroyed first in teardown, while the scene, passes and output it
    // holds plain pointers to still exist.
    std::unique_ptr<CTestManager> m_manager;
};

} // namespace

TEST_F(EffectManager, DeletingTheSecondOfThreeRenumbersTheThirdWithoutRecreatingIt)
{
    Open(3, 3, 0);
    UseEffectFile(0, "a.jex");
    UseEffectFile(1, "b.jex");
    UseEffectFile(2, "c.jex");
    Init();
    ASSERT_EQ(m_manager->GetMaterialEffects().size(), 3u);
    // A copy, because LoadEffects changes the manager's own list. Afterwards before[1] points to a
    // deleted effect and must not be followed.
    const std::vector<CEffect*> before = m_manager->GetMaterialEffects();
    EXPECT_EQ(m_manager->journal.created, 4); // three materials and the default effect

    m_scene->DeleteMaterial(1);
    m_manager->LoadEffects();

    const std::vector<CEffect*>& after = m_manager->GetMaterialEffects();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(after[1]->GetMaterialNumber(), 1);
    EXPECT_EQ(m_manager->journal.created, 4);
    // This is the effect of the deleted material. With created still at 4, it shows that nothing
    // was rebuilt, the default effect included.
    EXPECT_EQ(m_manager->journal.deleted, 1);
    EXPECT_EQ(m_manager->journal.reloaded, 0);
}

TEST_F(EffectManager, AddingAMaterialCreatesOnlyItsEffect)
{
    Open(2, 2, 0);
    UseEffectFile(0, "a.jex");
    Init();
    const std::vector<CEffect*> before = m_manager->GetMaterialEffects();
    const int created = m_manager->journal.created;

    m_scene->AddMaterial("Added");
    m_manager->LoadEffects();

    const std::vector<CEffect*>& after = m_manager->GetMaterialEffects();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2]->GetMaterialNumber(), 2);
    EXPECT_EQ(m_manager->journal.created, created + 1);
    EXPECT_EQ(m_manager->journal.reloaded, 0);
}

// Covers both ways an effect can fail: in its constructor during Init, and in Load of an existing
// effect at the end. Either way the slot must hold a default effect, so the list keeps its entry
// for the material.
TEST_F(EffectManager, AFailedEffectFallsBackToTheDefaultUntilItsFileIsFixed)
{
    Open(1, 1, 0);
    UseEffectFile(0, "broken.jex");
    // Belongs between Open, which creates the manager and its journal, and Init, which creates the
    // effect.
    m_manager->journal.broken.insert(m_dir.File("broken.jex"));
    Init();
    ASSERT_EQ(m_manager->GetMaterialEffects().size(), 1u);
    EXPECT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), -1);
    EXPECT_FALSE(m_manager->GetMaterialEffects()[0]->CorrectType());

    // Still broken: replaced by a fresh default again. Fixed: the material's own effect.
    m_manager->LoadEffects();
    EXPECT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), -1);
    m_manager->journal.broken.clear();
    m_manager->LoadEffects();
    EXPECT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), 0);
    EXPECT_TRUE(m_manager->GetMaterialEffects()[0]->CorrectType());

    // A load failure of an existing effect also leaves the default in its place.
    UseEffectFile(0, "broken2.jex");
    // The present effect was loaded from broken.jex, so the new name makes HasChanged true and
    // Load throws.
    m_manager->journal.broken.insert(m_dir.File("broken2.jex"));
    m_manager->LoadEffects();
    EXPECT_EQ(m_manager->GetMaterialEffects()[0]->GetMaterialNumber(), -1);
}

TEST_F(EffectManager, SwitchingAMaterialToAnEffectFileReplacesItsEffect)
{
    Open(1, 1, 0);
    Init();
    CEffect* builtIn = m_manager->GetMaterialEffects()[0];
    EXPECT_FALSE(dynamic_cast<CFakeEffect&>(*builtIn).IsEffectFile());
    // A fake's effectFile flag is fixed at creation, so from here on its CorrectType is false and
    // only a new object can serve the material.
    UseEffectFile(0, "a.jex");
    m_manager->LoadEffects();
    ASSERT_EQ(m_manager->GetMaterialEffects().size(), 1u);
    // Looks at the kind and not the address, since the new effect may be allocated where the
    // deleted one was.
    EXPECT_TRUE(dynamic_cast<CFakeEffect&>(*m_manager->GetMaterialEffects()[0]).IsEffectFile());
}

TEST_F(EffectManager, OneWarningForTwoLightsAndABuiltInMaterial)
{
    const std::string warning =
        "Built-in effects only support 1 light. Additional lights will not be rendered.";
    struct SCase
    {
        const char* name;
        uint32_t lights;
        bool effectFiles; // every material uses an effect file
        size_t warnings;
    } cases[] = {
        {"two lights, built-in materials", 2, false, 1},
        {"two lights, effect files only", 2, true, 0},
        {"one light, built-in materials", 1, false, 0},
    };
    // A new scene and manager are opened for each case, but m_output stays the same. The second
    // case can therefore find 0 warnings only if loading drops the rows of the first.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(3, 2, c.lights);
        if (c.effectFiles)
        {
            UseEffectFile(0, "a.jex");
            UseEffectFile(1, "b.jex");
        }
        Init();
        ASSERT_FALSE(m_output.items.empty());
        EXPECT_EQ(m_output.items.front().text, "--- Loading Effects ---");
        EXPECT_EQ(m_output.items.front().type, TaskListType::eInformation);
        const auto warnings = RowsOfType(TaskListType::eWarning);
        ASSERT_EQ(warnings.size(), c.warnings);
        if (c.warnings)
        {
            EXPECT_EQ(warnings[0].text, warning);
        }
        EXPECT_EQ(m_output.status.back(), "Ready.");
    }
}

TEST_F(EffectManager, ASceneWithoutMaterialsDrawsEverythingWithTheDefaultEffect)
{
    Open(2, 0, 2);
    Init();
    EXPECT_TRUE(m_manager->GetMaterialEffects().empty());
    EXPECT_TRUE(m_manager->GetPassEffects().empty());
    EXPECT_EQ(m_manager->GetEffectForObject(0), m_manager->GetDefaultEffect());
    EXPECT_EQ(m_manager->GetEffectForObject(1), m_manager->GetDefaultEffect());
    // Objects without a material still get the multi-light warning, and one plain scene pass.
    EXPECT_EQ(RowsOfType(TaskListType::eWarning).size(), 1u);
    ASSERT_EQ(m_passes.size(), 1u);
    EXPECT_TRUE(m_passes[0].m_isScenePass);
}

TEST_F(EffectManager, TheNoEffectsModeDrawsEveryObjectWithTheDefaultEffect)
{
    Open(2, 2, 0);
    Init();
    EXPECT_EQ(m_manager->GetEffectForObject(1), m_manager->GetMaterialEffects()[1]);
    // Nothing is reloaded after the switch, so the lookups must read the mode when called and not
    // keep the one seen in Init.
    m_settings->mode = eRenderNoEffects;
    EXPECT_EQ(m_manager->GetEffectForObject(0), m_manager->GetDefaultEffect());
    EXPECT_EQ(m_manager->GetEffectForObject(1), m_manager->GetDefaultEffect());
    EXPECT_EQ(m_manager->GetEffectByMaterialId(1), m_manager->GetDefaultEffect());
}

TEST_F(EffectManager, DetailsOfABuiltInEffectAreEmpty)
{
    Open(1, 1, 0);
    Init();
    // The stale contents prove that the outputs are emptied although the call returns false;
    // containers that start empty would show nothing.
    std::vector<std::string> vertex = {"stale"}, fragment = {"stale"};
    std::vector<CEffectManager::STextureDesc> textures = {{"stale", true, "stale"}};
    CMOXTArray<SUniformDesc> uniforms;
    uniforms.AddLast(SUniformDesc());
    EXPECT_FALSE(m_manager->GetShaderEffectDetails(0, &vertex, &fragment, &textures, &uniforms));
    EXPECT_TRUE(vertex.empty());
    EXPECT_TRUE(fragment.empty());
    EXPECT_TRUE(textures.empty());
    EXPECT_EQ(uniforms.GetSize(), 0u);
    EXPECT_FALSE(m_manager->GetShaderEffectDetails(0, nullptr, nullptr, nullptr, nullptr));
}

// The factories over capabilities without shaders, which need no GL to build.
class CNoShaders : public CNull3DCapabilities
{
public:
    bool CanRenderShaders() const override { return false; }
};

TEST_F(EffectManager, WithoutShadersTheFactoriesBuildFixedFunctionEffects)
{
    Open(1, 1, 0);
    auto caps = std::make_shared<CNoShaders>();
    std::unique_ptr<CEffect> fallback(
        CEffect::FactoryDefaultEffect(m_scene.get(), m_settings, nullptr, caps));
    EXPECT_NE(dynamic_cast<CEffectDefault<COGLEffectDefault>*>(fallback.get()), nullptr);
    EXPECT_EQ(fallback->GetMaterialNumber(), -1);
    EXPECT_EQ(fallback->GetEffectName(), nullptr);
    EXPECT_FALSE(fallback->CorrectType());
    fallback->SetMaterialNumber(3);
    EXPECT_EQ(fallback->GetMaterialNumber(), -1);

    // The fixture's meshes carry only positions: the no-effect-file effect needs normals and UVs.
    EXPECT_THROW(CEffect::FactoryNoEffectFileEffect(m_scene.get(), m_settings, nullptr, caps, nullptr,
                                                    nullptr, 0, &m_output),
                 std::runtime_error);
    const auto errors = RowsOfType(TaskListType::eError);
    // Both missing channels are reported before the throw, so the check does not stop at the first
    // one.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text, "Mesh 'Object0' does not contain Normals, material 'Material0' requires them.");
    EXPECT_EQ(errors[1].text, "Mesh 'Object0' does not contain UVs, material 'Material0' requires them.");
    const auto rows = RowsOfType(TaskListType::eMaterial);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Material 'Material0' ... failed.");

    // The size check at the end counts rows of all types, so those of the failed call above must
    // go.
    m_output.items.clear();
    UseEffectFile(0, "a.jex");
    try
    {
        // EXPECT_THROW would check only the type; the try block also lets the message be compared,
        // and ADD_FAILURE covers a normal return.
        CEffect::FactoryEffectFileEffect(m_scene.get(), m_settings, nullptr, caps, nullptr, nullptr, 0,
                                         &m_output, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Hardware does not support shaders.");
    }
    ASSERT_EQ(m_output.items.size(), 1u);
    EXPECT_EQ(m_output.items[0].text, "Material 'Material0' using effect file '" + m_dir.File("a.jex") +
                                          "' ... hardware does not support shaders.");
    EXPECT_EQ(m_output.items[0].type, TaskListType::eError);
}

TEST_F(EffectManager, BuiltInEffectsAnswerTheFlagUniformsOfTheirTexts)
{
    Open(1, 1, 0);
    auto caps = std::make_shared<CNoShaders>();
    // Built directly, without factory, manager or Init: these answers must be available straight
    // after construction.
    CEffectDefault<COGLEffectDefault> fallback(m_scene.get(), nullptr, caps, m_settings);
    EXPECT_EQ(fallback.ValueUniformUseDirLight(), 1); // no light
    EXPECT_FALSE(fallback.SetUniformUseTexture());
    EXPECT_EQ(fallback.ValueUniformUseLighting(), 1);
    // Unlike the fakes, the real default effect reports a change right after construction.
    EXPECT_TRUE(fallback.HasChanged());
    EXPECT_EQ(fallback.GetEffectFileContents(), "");
}

TEST_F(EffectManager, TheBuiltInEffectsUseADirectionalLightUnlessTheFirstLightIsAPoint)
{
    // Type 0 is the one case that turns the flag off. Types 1 and 2 and a scene without lights
    // give 1, so this flag treats a spot light like a directional one.
    struct SCase
    {
        const char* name;
        uint32_t lights;
        uint32_t type;
        int useDirLight;
    } cases[] = {{"no light", 0, 0, 1}, {"point", 1, 0, 0}, {"directional", 1, 1, 1}, {"spot", 1, 2, 1}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneRecord record(1, 1, 0, c.lights, 0);
        // Without lights there is no entry 0 to write to.
        if (c.lights)
            record.scene.lights[0].lightType = c.type;
        const std::string path = m_dir.File("lights.kiv");
        ASSERT_TRUE(record.Write(path));
        CScene scene(path);
        scene.Load();
        // Declared after scene, so it is destroyed before the scene it points to.
        CEffectDefault<COGLEffectDefault> effect(&scene, nullptr, std::make_shared<CNoShaders>(), m_settings);
        EXPECT_EQ(effect.ValueUniformUseDirLight(), c.useDirLight);
    }
}
