// What a loaded shader effect tells the panels: its shader and texture records, the
// vertex data it needs, and one row per uniform with the semantic's name, the GLSL
// type and the current value as text; the lookups of its semantic registry.

#include "support/GLToolkitFixture.h"
#include "support/RecordingOutput.h"
#include "support/ShaderEffectHarness.h"
#include "support/scene_fixture.h"

#include "engine/CRenderPass.h"
#include "engine/CTextureManager.h"
#include "engine/SCamera.h"
#include "engine/SMatrixData.h"
#include "engine/SMouseData.h"
#include "engine/SUniformDesc.h"
#include "toolkit/MOXTJEXParserShader.h"
#include "toolkit/MOXTJEXParserTexture.h"
#include "toolkit_gl/MOXTJEXEffect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace scenefixture;

namespace
{

// The test harness with the shader effect's own panel description.
class CDescribedEffect : public CTestShaderEffect
{
public:
    using CTestShaderEffect::CTestShaderEffect;

    // The call is qualified with COGLShaderEffect, so it is bound statically and skips whatever
    // CTestShaderEffect supplies for the same method. Without the qualifier the override would
    // call itself without end. The overrides below follow the same pattern.
    unsigned GetUniformArray(CMOXTArray<SUniformDesc>& rows) override
    {
        return COGLShaderEffect::GetUniformArray(rows);
    }
    unsigned GetNumFragmentShaders() override { return COGLShaderEffect::GetNumFragmentShaders(); }
    unsigned GetNumVertexShaders() override { return COGLShaderEffect::GetNumVertexShaders(); }
    unsigned GetNumTextures() override { return COGLShaderEffect::GetNumTextures(); }
    bool UsesExternalVertexShaderFile(unsigned i) override
    {
        return COGLShaderEffect::UsesExternalVertexShaderFile(i);
    }
    bool UsesExternalFragmentShaderFile(unsigned i) override
    {
        return COGLShaderEffect::UsesExternalFragmentShaderFile(i);
    }
    CMOXTString GetExternalVertexShaderFile(unsigned i) override
    {
        return COGLShaderEffect::GetExternalVertexShaderFile(i);
    }
    CMOXTString GetExternalFragmentShaderFile(unsigned i) override
    {
        return COGLShaderEffect::GetExternalFragmentShaderFile(i);
    }
    CMOXTString GetTextureFileName(unsigned i) override { return COGLShaderEffect::GetTextureFileName(i); }
    bool IsRenderToTexture(unsigned i) override { return COGLShaderEffect::IsRenderToTexture(i); }
    // These eight queries share one signature, no arguments and a bool result, which lets the
    // requirements test hold them in a table of member pointers.
    bool RequiresVertices() override { return COGLShaderEffect::RequiresVertices(); }
    bool RequiresNormals() override { return COGLShaderEffect::RequiresNormals(); }
    bool RequiresTangents() override { return COGLShaderEffect::RequiresTangents(); }
    bool RequiresBinormals() override { return COGLShaderEffect::RequiresBinormals(); }
    bool RequiresUVs() override { return COGLShaderEffect::RequiresUVs(); }
    bool RequiresVtxColours() override { return COGLShaderEffect::RequiresVtxColours(); }
    bool RequiresBoneIdxs() override { return COGLShaderEffect::RequiresBoneIdxs(); }
    bool RequiresBoneWeights() override { return COGLShaderEffect::RequiresBoneWeights(); }
};

// Two vertex shaders (the second read from a file beside the effect), one fragment shader, a
// texture, and the uniforms the rows are checked on.
std::string DescribedEffect(const std::string& externalShader, const std::string& attributes,
                            const std::string& uniforms)
{
    // The order of the pieces matters: externalShader completes the FILE line of the second vertex
    // shader, while attributes and uniforms land inside the [EFFECT] block, between its NAME and
    // TEXTURE lines. Both must therefore be whole lines that end in a newline, or be empty. The
    // effect block names only VS, so External is a record of the file that the effect itself does
    // not select. Each declared attribute and uniform is used in a main(), because a GLSL linker
    // may drop unused ones.
    return "[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n"
           "[TEXTURES]\n\tFILE base base.mox LINEAR-LINEAR-LINEAR\n[/TEXTURES]\n"
           "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
           "\t\tattribute highp vec3 inVertex;\n\t\tattribute highp vec3 inNormal;\n"
           "\t\tattribute highp vec2 inUV;\n"
           "\t\tuniform highp mat4 World;\n\t\tuniform highp mat4 WVP;\n"
           "\t\tvarying highp vec2 uv;\n"
           "\t\tvoid main() { uv = inUV; gl_Position = WVP * World * vec4(inVertex + inNormal, 1.0); }\n"
           "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
           "[VERTEXSHADER]\n\tNAME External\n\tFILE " +
           externalShader + "\n[/VERTEXSHADER]\n"
           "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
           "\t\tuniform lowp vec3 LightColour;\n\t\tuniform float Time;\n"
           "\t\tuniform sampler2D Base;\n\t\tvarying highp vec2 uv;\n"
           "\t\tvoid main() { gl_FragColor = vec4(LightColour * Time, 1.0) * texture2D(Base, uv); }\n"
           "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
           "[EFFECT]\n\tNAME Described\n" +
           attributes + uniforms +
           "\tTEXTURE 0 base\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}

// The names must match the attribute declarations in DescribedEffect. UV1 rather than a zero index
// is chosen so that the texture-coordinate query is tested with an index.
const char* const c_allAttributes = "\tATTRIBUTE inVertex POSITION\n\tATTRIBUTE inNormal NORMAL\n"
                                    "\tATTRIBUTE inUV UV1\n";
// Five entries, the row count the uniform test expects. TEXTURE0 pairs with the "TEXTURE 0 base"
// line of the effect block.
const char* const c_allUniforms = "\tUNIFORM World WORLD\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
                                  "\tUNIFORM LightColour LIGHTCOLOR1\n\tUNIFORM Time TIME\n"
                                  "\tUNIFORM Base TEXTURE0\n";

// Four values to a line with six decimals, parted by a comma and a space, and no newline after the
// last line. The comparison is on the exact string, so a change of format fails it.
const char* const c_identityText = "1.000000, 0.000000, 0.000000, 0.000000\n"
                                   "0.000000, 1.000000, 0.000000, 0.000000\n"
                                   "0.000000, 0.000000, 1.000000, 0.000000\n"
                                   "0.000000, 0.000000, 0.000000, 1.000000";

class GLShaderEffectDescribe : public CGLToolkitTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the steps after it rely on the fixture's context,
        // whose address goes to the texture manager.
        CGLToolkitTest::SetUp();
        m_scene = LoadWithMaterial("__sphere.kiv");
        // The manager is given the addresses of the context and of m_output, so both have to stay
        // alive as long as it does.
        m_textures = std::make_unique<CTextureManager>(&m_context, &m_output);
        // Written before any test body runs, so the file is in place when an effect text that
        // names it is loaded.
        WriteText(m_dir.File("external.vsh"), "attribute highp vec3 inVertex;\n"
                                              "void main() { gl_Position = vec4(inVertex, 1.0); }\n");
    }

    // The same full path goes into the effect text and into the expected value of the record test,
    // so the two can be compared as strings.
    std::string External() const { return m_dir.File("external.vsh"); }
    std::string Described() const { return DescribedEffect(External(), c_allAttributes, c_allUniforms); }

    // The effect of the text, its effect form loaded (the texture itself is not needed).
    std::unique_ptr<CDescribedEffect> Load(const std::string& text)
    {
        // The file name is fixed, so a second Load in the same test overwrites the text of the
        // first.
        const std::string file = m_dir.File("described.jex");
        WriteText(file, text);
        // The effect gets raw pointers to the scene, texture manager and output. It is a local of
        // the test body and so is destroyed before these fixture members.
        auto effect = std::make_unique<CDescribedEffect>(m_scene.get(), &m_context, m_host.settings,
                                                         m_textures.get(), &m_output);
        effect->file = file;
        // The name passed here is the NAME in the [EFFECT] block, so each text given to Load has
        // to call its effect Described. EXPECT is used because ASSERT macros need a function
        // returning void, and this one returns the effect. A failed load therefore still comes
        // back to the caller, which is why tests assert IsLoaded() again. Reports() is evaluated
        // only when the expectation fails.
        EXPECT_TRUE(effect->LoadEffectFromFilename(file.c_str(), "Described")) << Reports();
        EXPECT_TRUE(effect->IsLoaded());
        return effect;
    }

    // Everything the loading reported, one line each.
    std::string Reports() const
    {
        std::string text;
        // The two lists are joined one after the other, so the text does not show how their
        // entries were interleaved in time.
        for (const auto& item : m_output.items)
            text += item.text + "\n";
        for (const auto& item : m_output.parsed)
            text += item.text + "\n";
        return text;
    }

    // The rows by variable name.
    static std::map<std::string, SUniformDesc> Rows(CDescribedEffect& effect)
    {
        // The rows are copied into the map, so the result outlives this local array and does not
        // follow later changes of the effect. A test that draws must call Rows again.
        CMOXTArray<SUniformDesc> rows;
        effect.GetUniformArray(rows);
        // Rows with the same variable name collapse into the last one, so the map's size counts
        // distinct names and not rows.
        std::map<std::string, SUniformDesc> byName;
        for (unsigned i = 0; i < rows.GetSize(); ++i)
            byName[rows[i].variableName.c_str()] = rows[i];
        return byName;
    }

    FakeHost m_host;
    CRecordingOutput m_output;
    TempDir m_dir;
    std::unique_ptr<CScene> m_scene;
    // Declared last and so destroyed first, while the output it was given the address of still
    // exists.
    std::unique_ptr<CTextureManager> m_textures;
};

} // namespace

TEST_F(GLShaderEffectDescribe, ShaderAndTextureRecordsOfTheFile)
{
    auto effect = Load(Described());
    ASSERT_TRUE(effect->IsLoaded());

    // The count covers the shader records of the file, not those the effect uses: External is
    // counted although the effect block selects only VS.
    EXPECT_EQ(effect->GetNumVertexShaders(), 2u);
    EXPECT_EQ(effect->GetNumFragmentShaders(), 1u);
    // Records keep the order of the file: index 0 is VS with its inline code, index 1 is External
    // with its FILE line.
    EXPECT_FALSE(effect->UsesExternalVertexShaderFile(0));
    EXPECT_TRUE(effect->UsesExternalVertexShaderFile(1));
    EXPECT_EQ(std::string(effect->GetExternalVertexShaderFile(1).c_str()), External());
    EXPECT_FALSE(effect->UsesExternalFragmentShaderFile(0));
    // Asserted rather than expected, since the next line dereferences the pointer.
    ASSERT_NE(effect->GetVertexShader(1), nullptr);
    EXPECT_TRUE(effect->GetVertexShader(1)->useFileName);
    ASSERT_NE(effect->GetFragmentShader(0), nullptr);
    EXPECT_FALSE(effect->GetFragmentShader(0)->useFileName);

    EXPECT_EQ(effect->GetNumTextures(), 1u);
    ASSERT_NE(effect->GetTexture(0), nullptr);
    // The texture key names a file beside the effect file.
    EXPECT_EQ(std::string(effect->GetTextureFileName(0).c_str()), m_dir.File("base.mox"));
    // The texture comes from a FILE entry, so it is not a render target.
    EXPECT_FALSE(effect->IsRenderToTexture(0));

    // Past the end: nothing, rather than a record that is not there.
    EXPECT_FALSE(effect->UsesExternalVertexShaderFile(2));
    // With two vertex shaders, index 2 is the first one past the end. String queries answer with
    // an empty string, pointer queries with null and yes-or-no queries with false.
    EXPECT_STREQ(effect->GetExternalVertexShaderFile(2).c_str(), "");
    EXPECT_STREQ(effect->GetExternalFragmentShaderFile(5).c_str(), "");
    EXPECT_EQ(effect->GetVertexShader(2), nullptr);
    EXPECT_EQ(effect->GetFragmentShader(1), nullptr);
    EXPECT_EQ(effect->GetTexture(1), nullptr);
    EXPECT_STREQ(effect->GetTextureFileName(1).c_str(), "");
    EXPECT_FALSE(effect->IsRenderToTexture(1));
}

TEST_F(GLShaderEffectDescribe, AnEffectNotLoadedDescribesNothing)
{
    // Built directly instead of through Load, so no effect text has been parsed when the queries
    // are made.
    auto effect = std::make_unique<CDescribedEffect>(m_scene.get(), &m_context, m_host.settings,
                                                     m_textures.get(), &m_output);
    EXPECT_EQ(effect->GetNumVertexShaders(), 0u);
    EXPECT_EQ(effect->GetNumFragmentShaders(), 0u);
    EXPECT_EQ(effect->GetNumTextures(), 0u);
    EXPECT_EQ(effect->GetVertexShader(0), nullptr);
    EXPECT_EQ(effect->GetTexture(0), nullptr);
    EXPECT_FALSE(effect->RequiresVertices());
    // Rows also goes through GetUniformArray, so this shows that the call can be made before a
    // load and adds no row.
    EXPECT_TRUE(Rows(*effect).empty());
}

TEST_F(GLShaderEffectDescribe, VertexDataRequirementsFollowTheAttributes)
{
    auto effect = Load(Described());
    const struct
    {
        const char* name;
        bool required;
        // The methods are virtual, so a call through the pointer still reaches the override of the
        // object's class.
        bool (CDescribedEffect::*ask)();
    } cases[] = {
        {"vertices", true, &CDescribedEffect::RequiresVertices},
        {"normals", true, &CDescribedEffect::RequiresNormals},
        {"tangents", false, &CDescribedEffect::RequiresTangents},
        {"binormals", false, &CDescribedEffect::RequiresBinormals},
        // UV1: any texture-coordinate index counts.
        {"uvs", true, &CDescribedEffect::RequiresUVs},
        {"colours", false, &CDescribedEffect::RequiresVtxColours},
        {"bone indices", false, &CDescribedEffect::RequiresBoneIdxs},
        {"bone weights", false, &CDescribedEffect::RequiresBoneWeights},
    };
    ASSERT_TRUE(effect->IsLoaded());
    // unique_ptr has no ->* operator, hence the explicit dereference. The outer parentheses are
    // needed because a function call binds tighter than .* does.
    for (const auto& c : cases)
        EXPECT_EQ(((*effect).*c.ask)(), c.required) << c.name;

    // The parsed table holds attributes together with uniforms, so the free function can answer
    // from it directly. It should agree with the methods above: UV is found through inUV, and
    // TANGENT is absent.
    const CMOXTArray<SMOXTJEXUniform>& table = effect->GetJEXEffect()->GetUniformArray();
    EXPECT_TRUE(RequiresAttribute(eMOXTJEXSemantic_UV, table));
    EXPECT_FALSE(RequiresAttribute(eMOXTJEXSemantic_TANGENT, table));
}

TEST_F(GLShaderEffectDescribe, OneRowPerUniformWithNameTypeAndValue)
{
    auto effect = Load(Described());
    ASSERT_TRUE(effect->IsLoaded());
    std::map<std::string, SUniformDesc> rows = Rows(*effect);
    // The attributes are no rows.
    ASSERT_EQ(rows.size(), 5u);

    // Base is the fifth row and is covered only by the count above; the table checks the other
    // four.
    const struct
    {
        const char* variable;
        const char* semantic;
        const char* type;
    } cases[] = {
        {"World", "WORLD", "mat4"},
        {"WVP", "WORLDVIEWPROJECTION", "mat4"},
        {"LightColour", "LIGHTCOLOR1", "vec3"},
        {"Time", "TIME", "float"},
    };
    for (const auto& c : cases)
    {
        // The count is asserted first because operator[] on the map would insert an empty row for
        // a missing name, and the checks below would then compare against defaults.
        ASSERT_EQ(rows.count(c.variable), 1u) << c.variable;
        const SUniformDesc& row = rows[c.variable];
        EXPECT_STREQ(row.semanticName.c_str(), c.semantic) << c.variable;
        EXPECT_STREQ(row.typeName.c_str(), c.type) << c.variable;
        EXPECT_TRUE(row.builtIn) << c.variable;
    }
    // Before anything was drawn the world matrix is the identity, one line per column.
    EXPECT_STREQ(rows["World"].valueText.c_str(), c_identityText);
    EXPECT_EQ(rows["World"].desc.rows, 4u);

    // The values of the last draw: the time in seconds.
    SMatrixData data;
    // Given in milliseconds: 1500 / 1000 is shown as 1.500000 in the TIME row.
    data.time = 1500;
    data.viewportWidth = data.viewportHeight = 16;
    const CRenderPass pass;
    // InitNode takes the frame's values from data, and Disable ends the use of the effect before
    // the rows are read.
    effect->InitNode(&data, eRenderEffects, pass, 0);
    effect->Disable();
    // The map from before the draw holds copies, so it has to be fetched anew to show the new
    // time.
    rows = Rows(*effect);
    EXPECT_STREQ(rows["Time"].valueText.c_str(), "1.500000");
}

TEST_F(GLShaderEffectDescribe, AnEffectOfAttributesOnlyHasNoRows)
{
    // There are no UNIFORM lines and no uniforms in the shaders, only one ATTRIBUTE. The attribute
    // must still count for RequiresVertices while producing no row.
    auto effect = Load("[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n"
                       "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
                       "\t\tvoid main() { gl_Position = vec4(inVertex, 1.0); }\n\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
                       "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n"
                       "\t\tvoid main() { gl_FragColor = vec4(1.0); }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                       "[EFFECT]\n\tNAME Described\n\tATTRIBUTE inVertex POSITION\n"
                       "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
    ASSERT_TRUE(effect->IsLoaded());
    EXPECT_TRUE(effect->RequiresVertices());
    EXPECT_TRUE(Rows(*effect).empty());
}

TEST_F(GLShaderEffectDescribe, SemanticRegistryLookups)
{
    auto effect = Load(Described());
    ASSERT_TRUE(effect->IsLoaded());
    // Kept as the baseline for the removal check at the end of the test.
    const unsigned registered = effect->GetJEXEffect()->GetSemanticArray().GetSize();
    // An exact count, so adding or removing a registered semantic means updating this number.
    EXPECT_EQ(registered, 73u);

    // Filled beforehand so that an index outside the registry can be seen to leave the caller's
    // string untouched. 999 is far beyond the 73 entries.
    CMOXTString name("unchanged");
    effect->QueryUniformSemantic(999, name);
    EXPECT_STREQ(name.c_str(), "unchanged");
    // The enum value serves as the index into the registry, so the order of the two has to agree.
    effect->QueryUniformSemantic(eMOXTJEXSemantic_WORLD, name);
    EXPECT_STREQ(name.c_str(), "WORLD");

    // The lookup compares the whole name and its case: a longer name that begins with WORLD does
    // not match, and neither does the lower-case form.
    EXPECT_TRUE(effect->DoesUniformSemanticExist(CMOXTString("WORLD")));
    EXPECT_FALSE(effect->DoesUniformSemanticExist(CMOXTString("WORLDX")));
    EXPECT_FALSE(effect->DoesUniformSemanticExist(CMOXTString("world")));

    // A built-in semantic is never removed.
    effect->RemoveUniformSemantic(20);
    // Index 20 lies within the 73 entries, so the size stays the same because the semantic is
    // built in, not because the index was out of range.
    EXPECT_EQ(effect->GetJEXEffect()->GetSemanticArray().GetSize(), registered);
}

TEST_F(GLShaderEffectDescribe, RowsShowTheMouseAndCameraOfTheLastDrawAfterTheyAreGone)
{
    auto effect = Load("[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n"
                       "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
                       "\t\tvoid main() { gl_Position = vec4(inVertex, 1.0); }\n\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
                       "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
                       "\t\tuniform vec3 Mouse;\n\t\tuniform vec4 Left;\n\t\tuniform vec4 Right;\n"
                       "\t\tuniform vec3 Eye;\n"
                       "\t\tvoid main() { gl_FragColor = vec4(Mouse + Eye, 1.0) + Left + Right; }\n"
                       "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                       "[EFFECT]\n\tNAME Described\n\tATTRIBUTE inVertex POSITION\n"
                       "\tUNIFORM Mouse MOUSEPOSITION\n\tUNIFORM Left LEFTMOUSEDOWN\n"
                       "\tUNIFORM Right RIGHTMOUSEDOWN\n\tUNIFORM Eye EYEPOSWORLD\n"
                       "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
    ASSERT_TRUE(effect->IsLoaded());

    // The mouse state and the camera belong to the draw; they are gone (and their memory
    // written over) by the time the panels ask.
    auto mouse = std::make_unique<SMouseData>();
    // The coordinates differ from each other and from zero, so swapped or default values would
    // show up in the rows.
    mouse->x = 12;
    mouse->y = 34;
    mouse->leftDown = true;
    // The press lies 500 ms before the draw time of 1500 set below, which gives the last component
    // of the Left row.
    mouse->leftDownTime = 1000;
    auto camera = std::make_unique<SCamera>();
    camera->position = MOXTVec3(1.0f, 2.0f, 3.0f);
    SMatrixData data;
    data.time = 1500;
    data.viewportWidth = data.viewportHeight = 16;
    // The frame data holds plain pointers to the two objects. Once they are reset below, these
    // pointers dangle, so data must not be used for another draw.
    data.mouse = mouse.get();
    data.camera = camera.get();
    const CRenderPass pass;
    effect->InitNode(&data, eRenderEffects, pass, 0);
    effect->Disable();
    *mouse = SMouseData();
    *camera = SCamera();
    // The objects were overwritten with defaults just before being freed, so an effect that had
    // kept only the pointers could not be relied on to show the expected numbers.
    mouse.reset();
    camera.reset();

    CMOXTArray<SUniformDesc> all;
    // Called directly rather than through Rows, because the helper discards the returned count and
    // merges equal names.
    EXPECT_EQ(effect->GetUniformArray(all), 4u) << "the row count is returned";
    EXPECT_EQ(all.GetSize(), 4u);
    std::map<std::string, SUniformDesc> rows = Rows(*effect);
    // The third component is the draw time in milliseconds, 1500, unlike the TIME semantic, which
    // shows seconds.
    EXPECT_STREQ(rows["Mouse"].valueText.c_str(), "12.000000, 34.000000, 1500.000000");
    // Position 12 and 34, then 1 for a button that is down, then the time held: 1500 - 1000 = 500
    // ms.
    EXPECT_STREQ(rows["Left"].valueText.c_str(), "12.000000, 34.000000, 1.000000, 500.000000");
    // The position is filled in even though this button was not pressed. The held time is then 0,
    // not the draw time minus an unset press time.
    EXPECT_STREQ(rows["Right"].valueText.c_str(), "12.000000, 34.000000, 0.000000, 0.000000");
    EXPECT_STREQ(rows["Eye"].valueText.c_str(), "1.000000, 2.000000, 3.000000");
}
