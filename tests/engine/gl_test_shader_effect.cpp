/*
 * Loads JEX effect texts through CTestShaderEffect, draws the built-in sphere with them and checks
 * pixels, GL state and reported rows. The fixture owns the scene, renderer, texture manager and a
 * 32 x 32 target; Effect makes an unloaded effect bound to them, and Render draws one frame with
 * it. What an effect reports reaches m_output either as finished items or as raw parser and
 * compiler logs, which Rows merges into one list. Tests that load more than once clear these lists
 * in between, so that older reports do not count. Most texts start from ColourEffect and are then
 * edited by string search.
 */
#include "support/GLToolkitFixture.h"
#include "support/RecordingOutput.h"
#include "support/ShaderEffectHarness.h"
#include "support/scene_fixture.h"

#include "engine/COGLRenderer.h"
#include "engine/CRenderPass.h"
#include "engine/CTextureManager.h"
#include "engine/SMatrixData.h"
#include "engine/SceneMisc.h"
#include "panels/TaskListParse.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit/MOXTTangentSpace.h"
#include "toolkit/MOXTVertexData.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

using namespace scenefixture;

namespace
{

// Side of the square target in pixels, which puts the centre pixel the tests sample at (16, 16).
const int c_size = 32;
using CPixel = std::array<int, 4>;

// A JEX effect that draws the material's diffuse colour; extra lines go into the effect.
std::string ColourEffect(const std::string& extraEffectLines = "")
{
    // Tests change this text by searching for exact pieces of it, such as the inVertex and WVP
    // declarations or the gl_Position line. Rewording a line or its tabs means changing those
    // searches as well. The extra lines go in ahead of the shader names in [EFFECT], so each must
    // bring its own tab and line feed.
    return "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION colour\n\tCOPYRIGHT test\n[/HEADER]\n\n"
           "[TEXTURES]\n[/TEXTURES]\n\n"
           "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
           "\t\tattribute highp vec3 inVertex;\n\t\tuniform highp mat4 WVP;\n"
           "\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
           "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n\n"
           "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
           "\t\tuniform lowp vec3 Diffuse;\n\t\tvoid main() { gl_FragColor = vec4(Diffuse, 1.0); }\n"
           "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n\n"
           "[EFFECT]\n\tNAME Colour\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tUNIFORM Diffuse MATERIALCOLORDIFFUSE\n" +
           extraEffectLines + "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}

// The sphere's mesh re-laid with tangents and binormals generated from its texture
// coordinates: position 0, normal 12, uv 24, tangent 32, binormal 44.
class CTangentMesh
{
public:
    // Works in three steps: copy the source into one interleaved float layout, let the toolkit
    // generate tangents and binormals, then describe the returned buffer in m_mesh. A caller must
    // check Ok before using Mesh.
    explicit CTangentMesh(const SKIVMesh& source)
    {
        // 14 floats of 4 bytes: three each for position, normal, tangent and binormal, and two for
        // the texture coordinates.
        const unsigned stride = 56;
        std::vector<char> vertices(source.numVertices * stride, 0);
        // Finds component c of vertex v. In an interleaved mesh the data pointer holds a byte
        // offset from the start of the shared buffer; otherwise it is a real address. In both
        // cases one vertex lies stride bytes after the last.
        const auto element = [&](const CKIVData& c, unsigned v)
        {
            const uint8_t* start = source.interleaved
                                       ? source.interleaved + reinterpret_cast<uintptr_t>(c.data)
                                       : static_cast<const uint8_t*>(c.data);
            return start + static_cast<size_t>(v) * c.stride;
        };
        for (unsigned v = 0; v < source.numVertices; ++v)
        {
            // MOXTVertexRead converts from the source's own data type, so the sphere need not
            // store floats. Two components are read for the texture coordinate, and just t.x and
            // t.y are used below.
            MOXTVECTOR4f p, n, t;
            MOXTVertexRead(&p, element(source.vertex, v), source.vertex.dataType, 3);
            MOXTVertexRead(&n, element(source.normals, v), source.normals.dataType, 3);
            MOXTVertexRead(&t, element(source.uvws[0], v), source.uvws[0].dataType, 2);
            float* out = reinterpret_cast<float*>(&vertices[v * stride]);
            // Fills the first 32 bytes of the vertex. The tangent and binormal stay zero until the
            // generator writes them.
            const float values[8] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y};
            std::copy(values, values + 8, out);
        }
        // Widened to 32-bit indices whatever the source uses, because the mesh built below
        // declares its faces as unsigned int.
        m_indices.resize(source.numFaces * 3);
        for (unsigned i = 0; i < m_indices.size(); ++i)
        {
            const uint8_t* at = static_cast<const uint8_t*>(source.faces.data) +
                                i * (source.faces.dataType == EMOXTDataTypeUnsignedShort ? 2 : 4);
            MOXTVertexRead(&m_indices[i], at, source.faces.dataType);
        }
        char* generated = nullptr;
        unsigned count = 0;
        // The offsets 0, 12, 24, 32 and 44 must agree with the layout written above and with the
        // mesh description below. The generator returns its own vertex buffer and count, and both
        // go into the mesh in place of the source's. A result of 0 means success.
        m_ok = MOXTVertexGenerateTangentSpace(
                   &count, &generated, m_indices.data(), source.numVertices, vertices.data(), stride, 0,
                   EMOXTDataTypeFloat, 12, EMOXTDataTypeFloat, 24, EMOXTDataTypeFloat, 32, EMOXTDataTypeFloat,
                   44, EMOXTDataTypeFloat, source.numFaces, 0.9f) == 0;
        // Takes ownership of the generator's buffer, so that it is released with std::free and not
        // with delete.
        m_vertices.reset(reinterpret_cast<uint8_t*>(generated));
        std::memset(&m_mesh, 0, sizeof m_mesh);
        // As the mesh is interleaved, the data pointers here carry byte offsets and must not be
        // dereferenced. The position's offset of 0 is therefore written as nullptr.
        m_uv = CKIVData{EMOXTDataTypeFloat, 2, stride, reinterpret_cast<void*>(uintptr_t{24})};
        m_mesh.numVertices = count;
        m_mesh.numFaces = source.numFaces;
        m_mesh.numUVWChannels = 1;
        // Points into this same object. Moving a CTangentMesh would leave the moved mesh pointing
        // at the old object's m_uv, so it has to stay where it was built.
        m_mesh.uvws = &m_uv;
        m_mesh.faces = CKIVData{EMOXTDataTypeUnsignedInt, 1, 4, m_indices.data()};
        m_mesh.vertex = CKIVData{EMOXTDataTypeFloat, 3, stride, nullptr};
        m_mesh.normals = CKIVData{EMOXTDataTypeFloat, 3, stride, reinterpret_cast<void*>(uintptr_t{12})};
        m_mesh.tangents = CKIVData{EMOXTDataTypeFloat, 3, stride, reinterpret_cast<void*>(uintptr_t{32})};
        m_mesh.binormals = CKIVData{EMOXTDataTypeFloat, 3, stride, reinterpret_cast<void*>(uintptr_t{44})};
        m_mesh.interleaved = m_vertices.get();
    }
    bool Ok() const { return m_ok; }
    const SKIVMesh* Mesh() const { return &m_mesh; }

private:
    struct CFree
    {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    bool m_ok = false;
    std::vector<unsigned> m_indices;
    std::unique_ptr<uint8_t, CFree> m_vertices;
    CKIVData m_uv;
    SKIVMesh m_mesh;
};

// The built-in sphere (radius 50) drawn into a c_size square target through an effect,
// looking down -z with a scale that keeps the whole sphere in view.
class GLShaderEffect : public CGLToolkitTest
{
protected:
    // The scene comes first because the renderer is given its pointer, and APIInit comes before
    // anything is created through the renderer. The framebuffer is last, since it joins the
    // texture and the depth buffer.
    void SetUp() override
    {
        CGLToolkitTest::SetUp();
        m_scene = LoadWithMaterial("__sphere.kiv");
        m_renderer = std::make_unique<COGLRenderer>(m_scene.get(), m_host.settings, &m_output);
        m_renderer->APIInit(false, nullptr);
        m_textures = std::make_unique<CTextureManager>(&m_context, &m_output);
        m_target = m_textures->LoadTexture("Target", 1, 1, 3, true, c_size, c_size, 0x12, false);
        ASSERT_TRUE(m_renderer->CreateDepthBuffer(m_depth, c_size, c_size));
        ASSERT_TRUE(m_renderer->CreateFBO(m_framebuffer, m_target, m_depth));
    }

    // The GL objects are released here, while the renderer still exists; the fixture's members are
    // destroyed after this.
    void TearDown() override
    {
        m_renderer->DestroyFBO(m_framebuffer);
        m_renderer->DestroyDepthBuffer(m_depth);
    }

    // Makes the effect without loading it, so a test can still set its mesh, text or flags. An
    // empty name serves the files here, which hold a single effect.
    std::unique_ptr<CTestShaderEffect> Effect(const std::string& file, const std::string& name = "")
    {
        auto effect = std::make_unique<CTestShaderEffect>(m_scene.get(), &m_context, m_host.settings,
                                                          m_textures.get(), &m_output);
        effect->file = file;
        effect->effect = name;
        return effect;
    }

    // One frame of the object through the effect in the mode; the pixels, bottom row first.
    std::vector<uint8_t> Render(CTestShaderEffect& effect, ERenderMode mode, float red = 0.0f,
                                bool depthTest = true)
    {
        // Binding comes before clearing, so that the clear reaches the test target. The red part
        // of the clear colour lets a test tell the background from a black result and gives
        // blending something to work on.
        m_renderer->InitRender(c_size, c_size, m_framebuffer);
        m_renderer->Clear(red, 0.0f, 0.0f);
        if (depthTest)
            m_renderer->EnableDepthTest();
        else
            m_renderer->DisableDepthTest();
        SMatrixData data = SphereInViewMatrices(*m_scene, 0, c_size);
        const CRenderPass pass;
        effect.InitNode(&data, mode, pass, 0);
        // Read between InitNode and Disable because Disable puts filled polygons and the depth
        // test back. After the frame these values could no longer be seen.
        m_modeAfterInit = PolygonMode();
        m_depthTestAfterInit = glIsEnabled(GL_DEPTH_TEST);
        effect.InitPass(&data);
        // Asked of the effect and not of the scene, since a test may have given the effect a mesh
        // of its own. The index buffer set below and the face count must come from this same mesh.
        const SKIVMesh* mesh = effect.GetMesh(0);
        effect.InitBoneBatch(&data, 0);
        m_renderer->SetVertexBufferForMesh(*mesh, false);
        m_renderer->DrawIndexedTriangleLists(mesh->numFaces * 3, 0, mesh->faces.dataType);
        effect.Disable();
        // Read before the screenshot, so that an error raised by the read-back is not taken for
        // one of the effect's.
        m_glError = glGetError();
        std::vector<uint8_t> pixels(c_size * c_size * 4);
        EXPECT_TRUE(m_renderer->GetScreenshotData(pixels.data(), c_size, c_size));
        return pixels;
    }

    // The centre pixel (16, 16) starts at byte (16 * 32 + 16) * 4 = 2112. The coordinates are not
    // checked and must lie in 0..31.
    static CPixel At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[(y * c_size + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static CPixel Centre(const std::vector<uint8_t>& pixels) { return At(pixels, c_size / 2, c_size / 2); }
    static GLint PolygonMode()
    {
        // GL can write two values for this query, the front and the back mode, so a single integer
        // would be too small. The front mode is returned.
        GLint mode[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, mode);
        return mode[0];
    }

    // Task-list rows as the task list makes them, from every report of the effect.
    std::vector<TaskListItem> Rows() const
    {
        // Items become one row each, while a log may split into several. Rows from logs come after
        // all the items, so the order of the result is not the order in which things were
        // reported.
        std::vector<TaskListItem> rows;
        for (const auto& item : m_output.items)
        {
            TaskListItem row;
            row.description = QString::fromStdString(item.text);
            row.lineNumber = item.line;
            row.kind = item.type;
            rows.push_back(row);
        }
        for (const auto& item : m_output.parsed)
            for (const TaskListItem& row : TaskListParse::ParseJEXLog(QString::fromStdString(item.text),
                                                                      QString::fromStdString(item.file)))
                rows.push_back(row);
        return rows;
    }
    // Leaves out warnings, so a test can require a load without errors and still allow remarks
    // about the effect.
    std::vector<TaskListItem> ErrorRows() const
    {
        std::vector<TaskListItem> errors;
        for (const TaskListItem& row : Rows())
            if (row.kind == TaskListType::eError)
                errors.push_back(row);
        return errors;
    }
    static std::string Describe(const std::vector<TaskListItem>& rows)
    {
        std::string text;
        for (const TaskListItem& row : rows)
            text += std::to_string(row.lineNumber) + ": " + row.description.toStdString() + "\n";
        return text;
    }

    // The host and the output stand before the objects that receive their addresses, so they are
    // destroyed after them. By the same rule m_textures goes before m_renderer, and m_renderer
    // before the scene it was given.
    FakeHost m_host;
    CRecordingOutput m_output;
    TempDir m_dir;
    std::unique_ptr<CScene> m_scene;
    std::unique_ptr<COGLRenderer> m_renderer;
    std::unique_ptr<CTextureManager> m_textures;
    CTexture* m_target = nullptr;
    unsigned m_depth = 0;
    int m_framebuffer = -1;
    // This and the next two are written by Render and describe its latest frame.
    GLint m_modeAfterInit = 0;
    GLboolean m_depthTestAfterInit = GL_FALSE;
    GLenum m_glError = GL_NO_ERROR;
};

} // namespace

TEST_F(GLShaderEffect, EffectFileDrawsTheMaterialColour)
{
    // Three different values, so exchanged channels would show. They scale to 255, 127.5 and
    // 63.75, and the tolerance of 1 below takes either rounding.
    m_scene->SetMaterialDiffuse(0, MOXTVec3(1.0f, 0.5f, 0.25f));
    const std::string file = m_dir.File("colour.jex");
    WriteText(file, ColourEffect());
    auto effect = Effect(file);
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());
    EXPECT_TRUE(ErrorRows().empty()) << Describe(Rows());

    const std::vector<uint8_t> pixels = Render(*effect, eRenderEffects);
    const CPixel centre = Centre(pixels);
    EXPECT_NEAR(centre[0], 255, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_NEAR(centre[2], 64, 1);
    EXPECT_EQ(At(pixels, 0, 0), (CPixel{0, 0, 0, 255})); // outside the sphere
    EXPECT_EQ(m_glError, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(effect->passesRendered, 1u);

    // A second load of a loaded effect does nothing and reports nothing.
    m_output.items.clear();
    // Both lists are emptied because Rows reads both; a row left over from the first load would
    // look like a report of the second.
    m_output.parsed.clear();
    EXPECT_TRUE(effect->LoadEffectFromFilename(file.c_str(), "Colour"));
    EXPECT_TRUE(Rows().empty());
}

TEST_F(GLShaderEffect, WhiteVariantDrawsWhiteLines)
{
    // Red makes the check strict: if the white variant still used the material colour, pixels that
    // are neither white nor black would appear and fail.
    m_scene->SetMaterialDiffuse(0, MOXTVec3(1.0f, 0.0f, 0.0f));
    const std::string file = m_dir.File("colour.jex");
    WriteText(file, ColourEffect());
    auto effect = Effect(file);
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());

    const std::vector<uint8_t> pixels = Render(*effect, eRenderWireframeNoEffects);
    int white = 0;
    for (int y = 0; y < c_size; ++y)
        for (int x = 0; x < c_size; ++x)
        {
            const CPixel p = At(pixels, x, y);
            white += p == CPixel{255, 255, 255, 255};
            EXPECT_TRUE(p == (CPixel{255, 255, 255, 255}) || p == (CPixel{0, 0, 0, 255})) << x << "," << y;
        }
    EXPECT_GT(white, 0);
    EXPECT_EQ(m_modeAfterInit, GL_LINE);
    EXPECT_EQ(PolygonMode(), GL_FILL); // Disable restores filled polygons
}

TEST_F(GLShaderEffect, DepthComplexityAccumulatesGrey)
{
    const std::string file = m_dir.File("colour.jex");
    WriteText(file, ColourEffect());
    auto effect = Effect(file);
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());

    // The centre ray crosses the sphere's front and back: two layers of 0.15 add up.
    const CPixel centre = Centre(Render(*effect, eRenderDepthComplexity));
    // Two layers of 0.15 make 0.3 * 255 = 76.5. The tolerance of 2 covers the rounding of each
    // layer when it is written to an 8-bit target.
    EXPECT_NEAR(centre[0], 77, 2);
    EXPECT_EQ(centre[0], centre[1]);
    EXPECT_EQ(centre[1], centre[2]);
    // With the depth test on, the nearer surface could hide the farther one and just one layer
    // would be counted.
    EXPECT_FALSE(m_depthTestAfterInit);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)); // Disable turns the depth test back on
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// An effect file the parser takes, up to its last allowed line, loads in every render mode: the
// white and depth-complexity variants replace its fragment shader with a longer one, and those
// added lines do not count against the user's file.
TEST_F(GLShaderEffect, AFileUpToTheLineLimitLoadsInEveryRenderMode)
{
    const std::string body = ColourEffect();
    // The number of line feeds the body already has. The padding below adds the difference, so the
    // finished file contains exactly the number named in the case.
    const long bodyLines = std::count(body.begin(), body.end(), '\n');
    // These are line feeds, not lines: 4999 of them separate 5000 lines, the last one empty, which
    // is the largest file accepted. One more makes 5001.
    const struct
    {
        long lineFeeds;
        bool loads;
    } cases[] = {{4996, true}, {4997, true}, {4999, true}, {5000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lineFeeds);
        m_output.items.clear();
        m_output.parsed.clear();
        const std::string file = m_dir.File("long.jex");
        WriteText(file, body + std::string(size_t(c.lineFeeds - bodyLines), '\n'));
        auto effect = Effect(file);
        if (!c.loads)
        {
            // A refused file makes Load throw, and the reason arrives as a log in m_output.parsed.
            // There is nothing to draw afterwards, so the loop moves on to the next case.
            EXPECT_ANY_THROW(effect->Load());
            const std::string tooMany = "Too many lines of text in file (maximum is 5000)";
            bool said = false;
            for (const auto& row : m_output.parsed)
                said = said || row.text.find(tooMany) != std::string::npos;
            EXPECT_TRUE(said) << Describe(Rows());
            continue;
        }
        ASSERT_NO_THROW(effect->Load()) << Describe(Rows());
        EXPECT_TRUE(ErrorRows().empty()) << Describe(Rows());
        // Drawing proves that the longer replacement shaders were built and work, which a load
        // without errors alone would not show.
        const CPixel grey = Centre(Render(*effect, eRenderDepthComplexity));
        EXPECT_NEAR(grey[0], 77, 2);
        const std::vector<uint8_t> lines = Render(*effect, eRenderWireframeNoEffects);
        int white = 0;
        for (int y = 0; y < c_size; ++y)
            for (int x = 0; x < c_size; ++x)
                white += At(lines, x, y) == CPixel{255, 255, 255, 255};
        EXPECT_GT(white, 0);
    }
}

TEST_F(GLShaderEffect, CompilerErrorBecomesARowAtItsEffectFileLine)
{
    // The fragment shader's [GLSL_CODE] tag stands on line 30 and its error on line 40;
    // the stored compiler index may lie outside the list, which then takes its fallback.
    std::vector<std::string> lines = {
        "[HEADER]",
        "\tVERSION 01.00.00.00",
        "[/HEADER]",
        "[TEXTURES]",
        "[/TEXTURES]",
        "[VERTEXSHADER]",
        "\tNAME VS",
        "\t[GLSL_CODE]",
        "\t\tattribute highp vec3 inVertex;",
        "\t\tvoid main() { gl_Position = vec4(inVertex, 1.0); }",
        "\t[/GLSL_CODE]",
        "[/VERTEXSHADER]",
    };
    while (lines.size() < 27)
        lines.push_back("");
    lines.insert(lines.end(), {"[FRAGMENTSHADER]", "\tNAME FS", "\t[GLSL_CODE]",
                               "\t\tprecision mediump float;", "\t\tvoid main()", "\t\t{"});
    while (lines.size() < 39)
        lines.push_back("");
    lines.insert(lines.end(),
                 {"\t\t\tgl_FragColor = vec4(notDeclaredAnywhere);", "\t\t}", "\t[/GLSL_CODE]",
                  "[/FRAGMENTSHADER]", "[EFFECT]", "\tNAME Broken", "\tATTRIBUTE inVertex POSITION",
                  "\tVERTEXSHADER VS", "\tFRAGMENTSHADER FS", "[/EFFECT]"});
    ASSERT_EQ(lines[29], "\t[GLSL_CODE]");
    ASSERT_EQ(lines[39], "\t\t\tgl_FragColor = vec4(notDeclaredAnywhere);");
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const std::string file = m_dir.File("broken.jex");
    WriteText(file, text);

    for (int index : {2, 0, 3, 99, -5})
    {
        m_host.settings->compilerIndex = index;
        m_output.items.clear();
        m_output.parsed.clear();
        auto effect = Effect(file);
        EXPECT_THROW(effect->Load(), std::runtime_error) << index;
        EXPECT_FALSE(effect->IsLoaded());
        const std::vector<TaskListItem> errors = ErrorRows();
        ASSERT_FALSE(errors.empty()) << index;
        bool atLine40 = false;
        for (const TaskListItem& row : errors)
        {
            // Every row that names a line names the effect-file line of the error.
            if (row.lineNumber != -1)
            {
                EXPECT_EQ(row.lineNumber, 40) << index << " " << row.description.toStdString();
            }
            atLine40 = atLine40 || row.lineNumber == 40;
        }
        EXPECT_TRUE(atLine40) << index << "\n" << m_output.parsed.front().text;
        ASSERT_FALSE(m_output.parsed.empty());
        EXPECT_EQ(m_output.parsed.front().file, file);
    }
}

// Covers an unknown effect name, a foreign file extension, a missing texture and a missing camera.
// LoadEffectFromFilename is used because it returns false on failure where Load would throw, so
// the report can be examined directly.
TEST_F(GLShaderEffect, LoadFailuresAreReportedWithTheirTexts)
{
    const std::string good = m_dir.File("colour.jex");
    WriteText(good, ColourEffect());
    const std::string camera = m_dir.File("camera.jex");
    // A render pass seen from a camera the scene does not have fails every effect of the file.
    std::string cameraText = ColourEffect();
    // 11 is the length of "[TEXTURES]" with its line feed. The replacement puts a [TEXTURE] block
    // in front and then repeats the tag, so the rest of the file still fits.
    cameraText.replace(cameraText.find("[TEXTURES]\n"), 11,
                       "[TEXTURE]\n\tNAME Shot\n\tCAMERA Nowhere\n[/TEXTURE]\n[TEXTURES]\n");
    WriteText(camera, cameraText);
    // The same valid text under another extension, so the warning can come from nothing but the
    // file name. This case must still load.
    const std::string fx = m_dir.File("colour.fx");
    WriteText(fx, ColourEffect());
    const std::string texture = m_dir.File("texture.jex");
    // Here the effect refers to a texture called Missing while the [TEXTURES] block is empty.
    WriteText(texture, ColourEffect("\tTEXTURE 0 Missing\n\tUNIFORM Sampler TEXTURE0\n"));

    struct
    {
        std::string file;
        std::string effect;
        bool loads;
        std::string text;
        TaskListType::EType kind;
    } cases[] = {
        {good, "Other", false, "Effect 'Other' not found in JEX file '" + good + "'.", TaskListType::eError},
        {fx, "", true,
         "File extension is not jex. Only Talvora Effect Files can be used for OpenGL and OpenGL ES2.",
         TaskListType::eWarning},
    };
    for (const auto& c : cases)
    {
        m_output.items.clear();
        auto effect = Effect(c.file, c.effect);
        EXPECT_EQ(effect->LoadEffectFromFilename(c.file.c_str(), c.effect.c_str()), c.loads) << c.text;
        bool found = false;
        // Text and kind must match in the same item, so an error that carries the warning's words
        // would not pass.
        for (const auto& item : m_output.items)
            found = found || (item.text == c.text && item.type == c.kind);
        EXPECT_TRUE(found) << c.text << "\n" << Describe(Rows());
    }

    // The parser already refuses an effect that names a texture the file lacks; its text goes
    // to the task list with the file.
    m_output.parsed.clear();
    EXPECT_FALSE(Effect(texture)->LoadEffectFromFilename(texture.c_str(), ""));
    ASSERT_EQ(m_output.parsed.size(), 1u);
    EXPECT_EQ(m_output.parsed[0].file, texture);
    EXPECT_NE(m_output.parsed[0].text.find("Missing"), std::string::npos);

    m_output.items.clear();
    auto cameraEffect = Effect(camera);
    const bool cameraLoads = cameraEffect->LoadEffectFromFilename(camera.c_str(), "");
    bool cameraRow = false;
    for (const auto& item : m_output.items)
        cameraRow = cameraRow || item.text == "Camera 'Nowhere' not found in KIV file.";
    EXPECT_FALSE(cameraLoads);
    EXPECT_TRUE(cameraRow) << Describe(Rows());
}

TEST_F(GLShaderEffect, TooManyUniformsFailsTheLoad)
{
    // The vertex limit is lowered to 16, which the mat4 alone would just fit. The three components
    // of the fragment shader's vec3 push the total to 19, so this case depends on the uniforms of
    // both stages being added up.
    class CTinyCapabilities : public CNull3DCapabilities
    {
    public:
        int MaxVertexUniformComponents() const override { return 16; }
    };
    const std::string file = m_dir.File("colour.jex");
    WriteText(file, ColourEffect());
    // The program uses a mat4 and a vec3: 19 components.
    CTestShaderEffect effect(m_scene.get(), &m_context, m_host.settings, m_textures.get(), &m_output, 0,
                             std::make_shared<CTinyCapabilities>());
    EXPECT_FALSE(effect.LoadEffectFromFilename(file.c_str(), ""));
    ASSERT_FALSE(m_output.items.empty());
    EXPECT_EQ(m_output.items.back().text, "Shader uses too many uniforms!");
    EXPECT_EQ(effect.UniformComponentsRequired(), 19);
}

TEST_F(GLShaderEffect, EveryLibraryEffectLoadsAndDrawsOnABuiltInScene)
{
    const char* const library[] = {
        "libfx.OGL.Basic Effect.Basic Lighting.jex",
        "libfx.OGL.Basic Effect.Basic Texturing.jex",
        "libfx.OGL.Lighting Effect.Anisotropic.jex",
        "libfx.OGL.Lighting Effect.Complex Lighting.jex",
        "libfx.OGL.Lighting Effect.Fast Transformation & Lighting.jex",
        "libfx.OGL.Misc Effect.Cell Shading.jex",
        "libfx.OGL.Misc Effect.Fog.jex",
        "libfx.OGL.Misc Effect.Refraction.jex",
        "libfx.OGL.Skinned Effect.Basic Lighting.jex",
        "libfx.OGL.Skinned Effect.Basic Texturing.jex",
        "libfx.OGL.Texture Effect.Bumpmap.jex",
        "libfx.OGL.Texture Effect.Fresnel Reflection.jex",
        "libfx.OGL.Texture Effect.Iridescence.jex",
        "libfx.OGL.Texture Effect.Cubemap Reflection.jex",
    };
    // Bump mapping needs tangents and binormals, so that effect gets this mesh. It is built once,
    // outside the loop, and must outlive the effects that point at it.
    CTangentMesh tangents(*m_scene->GetObjectMesh(0));
    ASSERT_TRUE(tangents.Ok());
    for (const char* name : library)
    {
        // The library file is written out with its textures beside it, as a new material gets it.
        const void* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile(name, &data, &size)) << name;
        // Copied with its size, before the texture loop reuses data and size for other files.
        const std::string text(static_cast<const char*>(data), size);
        const std::string file = m_dir.File("library.jex");
        WriteText(file, text);
        // This parser serves the test alone: it lists the textures the effect names, so they can
        // be written to disk before the effect is loaded.
        CMOXTJEXParser parser;
        CMOXTString error;
        ASSERT_EQ(parser.ParseFromMemory(text.c_str(), &error), 0u) << name;
        for (unsigned t = 0; t < parser.GetNumberTextures(); ++t)
        {
            const char* textureFile = parser.GetTexture(t).fileName.c_str();
            // A render target has no file behind it, and a name the memory file system does not
            // know cannot be written out. Both are passed over.
            if (parser.GetTexture(t).renderToTexture ||
                !CMOXTMemoryFileSystem::GetFile(textureFile, &data, &size))
                continue;
            WriteText(m_dir.File(textureFile), std::string(static_cast<const char*>(data), size));
        }

        m_output.items.clear();
        m_output.parsed.clear();
        auto effect = Effect(file);
        const bool bumpmap = std::string(name).find("Bumpmap") != std::string::npos;
        if (bumpmap)
            effect->mesh = tangents.Mesh();
        EXPECT_NO_THROW(effect->Load()) << name << "\n" << Describe(Rows());
        EXPECT_TRUE(ErrorRows().empty()) << name << "\n" << Describe(Rows());
        // A failed load has already been recorded above. Going on to the next name lets one run
        // report every library effect that is broken.
        if (!effect->IsLoaded())
            continue;
        // The clear colour of 0.5 red reads back as 128, so a centre pixel still at (128, 0, 0,
        // 255) means that the sphere was not drawn there.
        const CPixel centre = Centre(Render(*effect, eRenderEffects, 0.5f));
        EXPECT_EQ(m_glError, static_cast<GLenum>(GL_NO_ERROR)) << name;
        EXPECT_NE(centre, (CPixel{128, 0, 0, 255})) << name; // the sphere covers the clear colour
        EXPECT_TRUE(ErrorRows().empty()) << name << "\n" << Describe(Rows());
    }
}

TEST_F(GLShaderEffect, UniformCheckWarnsAboutTypesAndMissingLights)
{
    // One binding provokes both warnings: the shader declares LightPos as vec2 where the semantic
    // gives a vec3, and the scene has no light for index 2. The load must still succeed without
    // errors.
    std::string text = ColourEffect("\tUNIFORM LightPos LIGHTPOSWORLD2\n");
    text.insert(text.find("\t\tuniform highp mat4 WVP;\n"), "\t\tuniform highp vec2 LightPos;\n");
    // Used, so the program keeps it and the binding resolves it.
    const std::string position = "gl_Position = WVP * vec4(inVertex, 1.0);";
    text.replace(text.find(position), position.size(),
                 "gl_Position = WVP * vec4(inVertex, 1.0) + vec4(LightPos, 0.0, 0.0);");
    const std::string file = m_dir.File("warn.jex");
    WriteText(file, text);
    auto effect = Effect(file);
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());
    const std::vector<std::string> expected = {
        "Variable LightPos has type of 'vec2' which differs from semantic LIGHTPOSWORLD of type 'vec3'",
        "LIGHTPOSWORLD2 does not exist - using default value.",
    };
    for (const std::string& warning : expected)
    {
        bool found = false;
        // Line -1 says that the warning concerns the effect file as a whole. All four fields must
        // match in one item.
        for (const auto& item : m_output.items)
            found = found || (item.text == warning && item.file == file && item.line == -1 &&
                              item.type == TaskListType::eWarning);
        EXPECT_TRUE(found) << warning << "\n" << Describe(Rows());
    }
    EXPECT_TRUE(ErrorRows().empty()) << Describe(Rows());
}

TEST_F(GLShaderEffect, BuiltInTextGetsItsFlagsByNameAndBonePalettesPerBatch)
{
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile("OGLDefaultShader.jex", &data, &size));
    // No file is named here; the effect is loaded from the text assigned below, taken from the
    // memory file system.
    auto effect = Effect("");
    effect->text.assign(static_cast<const char*>(data), size);
    effect->setFlags = true;
    // The two flags get different values, so a mix-up of their names would fail the checks on the
    // program's uniforms.
    effect->useDirLight = 1;
    effect->useLighting = 0;
    ASSERT_TRUE(effect->LoadEffect());
    ASSERT_TRUE(effect->LoadEffectWhite());
    ASSERT_TRUE(effect->LoadEffectDepthComplexity());

    // Two batches of a mesh whose bone table has room for three bones per batch.
    SKIVMesh mesh = *m_scene->GetObjectMesh(0);
    // Room for 2 batches of 3 bones. Batch 1 starts at entry 3 and uses two entries, as its count
    // says. The copied mesh points at these local arrays, so they must live until the last draw
    // call with it.
    int32_t bones[] = {0, 0, 0, 0, 0, 0};
    int32_t counts[] = {3, 2};
    mesh.batchBones = bones;
    mesh.batchBoneCounts = counts;
    mesh.batchBoneMax = 3;
    mesh.batchCount = 2;
    effect->mesh = &mesh;

    SMatrixData draw;
    const CRenderPass pass;
    m_renderer->InitRender(c_size, c_size, m_framebuffer);
    effect->InitNode(&draw, eRenderEffects, pass, 0);
    const GLuint program = effect->GetShaderProgram();
    ASSERT_NE(program, 0u);
    // Starts at -1 so that a query that writes nothing cannot pass for a 0 or a 1.
    GLint value = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "UseDirLight"), &value);
    EXPECT_EQ(value, 1);
    glGetUniformiv(program, glGetUniformLocation(program, "UseLighting"), &value);
    EXPECT_EQ(value, 0);

    // Batch 1 uploads its two matrices (the identity of an unskinned scene) and no third.
    effect->InitBoneBatch(&draw, 1);
    float matrix[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "boneMatrixArray[1]"), matrix);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, and these are the multiples of 5
    // in the range.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    // GL sets uniforms to zero when a program is linked, so zeros here mean that nothing was
    // uploaded to this slot.
    glGetUniformfv(program, glGetUniformLocation(program, "boneMatrixArray[2]"), matrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], 0.0f) << i;
    float normal[9] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "boneMatrixArrayIT[1]"), normal);
    // This array holds 3 x 3 matrices, so the diagonal is at 0, 4 and 8.
    EXPECT_EQ(normal[0], 1.0f);
    EXPECT_EQ(normal[4], 1.0f);
    effect->Disable();
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Uniform locations are asked of GL for the first draw only: later draws of the program
// use the ones kept.
namespace
{
// Globals, because an entry in the GL function table is a plain function pointer and cannot carry
// any state of its own.
int g_locationLookups = 0;
PFNGLGETUNIFORMLOCATIONARBPROC g_realLookup = nullptr;
// Counts the call and passes it on, so the effect still receives real locations and the draw
// behaves as usual.
GLint APIENTRY CountingLookup(GLhandleARB program, const GLcharARB* name)
{
    ++g_locationLookups;
    return g_realLookup(program, name);
}
} // namespace

TEST_F(GLShaderEffect, UniformLocationsAreLookedUpForTheFirstDrawOnly)
{
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile("OGLDefaultShader.jex", &data, &size));
    auto effect = Effect("");
    effect->text.assign(static_cast<const char*>(data), size);
    effect->setFlags = true;
    ASSERT_TRUE(effect->LoadEffect());
    g_realLookup = m_table.glGetUniformLocationARB;
    ASSERT_NE(g_realLookup, nullptr);
    // Put in place after LoadEffect, so lookups made while loading are not counted. The table
    // entry must be restored on every path, so no ASSERT, which would leave the test at once, may
    // stand before that.
    m_table.glGetUniformLocationARB = CountingLookup;

    SMatrixData draw;
    const CRenderPass pass;
    std::vector<int> lookups;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Reset for each frame, so that the list holds lookups per draw and not a running total.
        g_locationLookups = 0;
        m_renderer->InitRender(c_size, c_size, m_framebuffer);
        effect->InitNode(&draw, eRenderEffects, pass, 0);
        effect->Disable();
        lookups.push_back(g_locationLookups);
    }
    m_table.glGetUniformLocationARB = g_realLookup;
    EXPECT_GT(lookups[0], 0);
    EXPECT_EQ(lookups[1], 0) << "the second draw of the same program";
    EXPECT_EQ(lookups[2], 0) << "the third";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLShaderEffect, GLES3EffectDrawsAfterItsVersionIsRewritten)
{
    m_host.settings->api = OGLES3;
    m_scene->SetMaterialDiffuse(0, MOXTVec3(0.0f, 1.0f, 0.0f));
    std::string text = ColourEffect();
    // Replaces the first match. If the wanted piece is not in the text, find returns npos and
    // replace throws, so a change to ColourEffect stops this test and does not pass unnoticed.
    const auto replace = [&text](const std::string& from, const std::string& to)
    { text.replace(text.find(from), from.size(), to); };
    replace("\t\tattribute highp vec3 inVertex;\n", "\t\t#version 300 es\n\t\tin highp vec3 inVertex;\n");
    replace("\t\tprecision mediump float;\n",
            "\t\t#version 300 es\n\t\tprecision mediump float;\n\t\tout vec4 colour;\n");
    // GLSL ES 3.00 has no gl_FragColor, so the shader writes to the output declared in the step
    // before.
    replace("gl_FragColor = vec4(Diffuse, 1.0);", "colour = vec4(Diffuse, 1.0);");
    const std::string file = m_dir.File("es3.jex");
    WriteText(file, text);
    auto effect = Effect(file);
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());
    // Compared exactly, since components of 0 and 1 convert to 0 and 255 without rounding.
    EXPECT_EQ(Centre(Render(*effect, eRenderEffects)), (CPixel{0, 255, 0, 255}));
}

TEST_F(GLShaderEffect, TexturesLoadThroughTheManager)
{
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(m_dir.File("wood.png"))));
    // The shaders declare neither of these samplers. The load has to succeed all the same, and
    // both textures have to reach the manager.
    const std::string samplers =
        "\tTEXTURE 0 wood\n\tTEXTURE 1 Shot\n\tUNIFORM Wood TEXTURE0\n\tUNIFORM Shot TEXTURE1\n";
    std::string text = ColourEffect(samplers);
    text.replace(text.find("[TEXTURES]\n[/TEXTURES]\n"), 22,
                 "[TEXTURES]\n\tFILE wood wood.png LINEAR-LINEAR-LINEAR\n[/TEXTURES]\n"
                 "[TARGET]\n\tNAME Shot\n[/TARGET]\n");
    const std::string file = m_dir.File("textured.jex");
    WriteText(file, text);
    // Shot is given no size of its own, so it has to take that of the view. 320 x 200 also differs
    // from the 32 x 32 test target, which rules out a size taken from there.
    m_host.settings->viewportWidth = 320;
    m_host.settings->viewportHeight = 200;
    auto effect = Effect(file);
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());

    const CTexture* wood = m_textures->Find(m_dir.File("wood.png").c_str());
    ASSERT_NE(wood, nullptr);
    EXPECT_FALSE(wood->UsingViewportSize()); // a file texture never follows the view
    EXPECT_EQ(wood->GetWidth(), 4u);
    // A render target is kept under the effect's directory followed by its name, just as a file
    // texture is kept under its full path.
    const CTexture* target = m_textures->Find(m_dir.File("Shot").c_str());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->UsingViewportSize());
    EXPECT_EQ(target->GetWidth(), 320u);
    EXPECT_EQ(target->GetHeight(), 200u);
    // The filter setting for wood asks for mipmapping, but a PNG file brings a single level. This
    // earns a warning and does not fail the load.
    bool mipWarning = false;
    for (const auto& item : m_output.items)
        mipWarning =
            mipWarning || (item.type == TaskListType::eWarning &&
                           item.text == "Mipmapping is enabled for texture \"" + m_dir.File("wood.png") +
                                            "\" but texture contains no mip levels!");
    EXPECT_TRUE(mipWarning) << Describe(Rows());

    // A texture file that cannot be read is reported with the loader's text and fails the load.
    std::string missing = text;
    // 8 is the length of "wood.png". The texture keeps its name in the effect and just its file is
    // missing, so the parser accepts the text and the failure comes from reading the texture.
    missing.replace(missing.find("wood.png"), 8, "gone.png");
    WriteText(file, missing);
    m_output.items.clear();
    auto broken = Effect(file);
    EXPECT_THROW(broken->Load(), std::runtime_error);
    EXPECT_FALSE(ErrorRows().empty());
}

TEST_F(GLShaderEffect, PostProcessPassFeedsTheBuiltInQuad)
{
    // The shader passes positions straight through without a matrix and writes the texture
    // coordinate as colour: red follows u and green follows v. A pixel thus tells which coordinate
    // reached it.
    const std::string text =
        "[HEADER]\n\tVERSION 01.00.00.00\n[/HEADER]\n[TEXTURES]\n[/TEXTURES]\n"
        "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
        "\t\tattribute mediump vec2 inTexCoord;\n\t\tvarying mediump vec2 TexCoord;\n"
        "\t\tvoid main() { gl_Position = vec4(inVertex, 1.0); TexCoord = inTexCoord; }\n"
        "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
        "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
        "\t\tvarying mediump vec2 TexCoord;\n\t\tvoid main() { gl_FragColor = vec4(TexCoord, 0.0, 1.0); }\n"
        "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
        "[EFFECT]\n\tNAME Quad\n\tATTRIBUTE inVertex POSITION\n\tATTRIBUTE inTexCoord UV3\n"
        "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    const std::string file = m_dir.File("quad.jex");
    WriteText(file, text);
    auto effect = Effect(file);
    // The object's own mesh has no data at all: everything drawn must come from the quad.
    SKIVMesh empty;
    std::memset(&empty, 0, sizeof empty);
    effect->mesh = &empty;
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());

    const SMeshExt* quad = GetMiscKIVMesh(eKivMiscPostProcessQuad, 0);
    // The indices drawn below come from this quad, so they must fit the vertices InitNode sets up
    // for this type of pass.
    ASSERT_NE(quad, nullptr);
    CRenderPass pass;
    pass.m_type = 2;
    SMatrixData data;
    data.objectIndex = 7;
    m_renderer->InitRender(c_size, c_size, m_framebuffer);
    m_renderer->Clear(0.0f, 0.0f, 1.0f);
    effect->InitNode(&data, eRenderEffects, pass, 0);
    m_renderer->SetVertexBufferForMesh(quad->preparedMesh, false);
    m_renderer->DrawIndexedTriangleLists(quad->preparedMesh.numFaces * 3, 0,
                                         quad->preparedMesh.faces.dataType);
    effect->Disable();
    std::vector<uint8_t> pixels(c_size * c_size * 4);
    ASSERT_TRUE(m_renderer->GetScreenshotData(pixels.data(), c_size, c_size));
    // Two mirrored points and the centre. Exchanged axes would swap the colours at (8, 24) and
    // (24, 8), and a flipped axis would change one channel at both.
    for (const auto& xy : {std::make_pair(8, 24), std::make_pair(24, 8), std::make_pair(16, 16)})
    {
        const CPixel p = At(pixels, xy.first, xy.second);
        // The coordinate is taken at the pixel's centre: for x = 8 it is 8.5 / 32 * 255, about
        // 67.7, and for x = 24 about 195.2.
        EXPECT_NEAR(p[0], (xy.first + 0.5) / c_size * 255, 3) << xy.first << "," << xy.second;
        EXPECT_NEAR(p[1], (xy.second + 0.5) / c_size * 255, 3) << xy.first << "," << xy.second;
        EXPECT_EQ(p[2], 0);
    }
}

// The effect is loaded once, and the blend mode and colour change between frames. This works
// because they are taken from the material when drawing, so no new load is needed.
TEST_F(GLShaderEffect, BlendingMaterialBlendsWithItsOwnFactors)
{
    const std::string file = m_dir.File("colour.jex");
    WriteText(file, ColourEffect());
    auto effect = Effect(file);
    ASSERT_NO_THROW(effect->Load()) << Describe(Rows());

    // Without the depth test the centre sees the sphere's front and back, so every blend
    // applies twice. Additive: one, one.
    m_scene->SetMaterialBlendMode(0, eBlendModeAdditive);
    m_scene->SetMaterialDiffuse(0, MOXTVec3(0.0f, 0.25f, 0.0f));
    ASSERT_TRUE(effect->HasAlpha());
    const CPixel added = Centre(Render(*effect, eRenderEffects, 0.5f, false));
    // Red stays at the background's 0.5 because the material adds none. Green gains 0.25 twice and
    // ends at 0.5, so both read about 128.
    EXPECT_NEAR(added[0], 128, 1);
    EXPECT_NEAR(added[1], 128, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)); // Disable ends blending

    // Modulate: destination colour, zero.
    m_scene->SetMaterialBlendMode(0, eBlendModeModulate);
    m_scene->SetMaterialDiffuse(0, MOXTVec3(0.5f, 1.0f, 1.0f));
    const CPixel modulated = Centre(Render(*effect, eRenderEffects, 0.5f, false));
    // Each layer multiplies what is there by the material: 0.5 * 0.5 * 0.5 = 0.125, about 32.
    // Green starts at 0 and stays there, whatever it is multiplied by.
    EXPECT_NEAR(modulated[0], 32, 1);
    EXPECT_EQ(modulated[1], 0);

    // The no-effects mode draws the effect's own form without blending.
    const CPixel plain = Centre(Render(*effect, eRenderNoEffects, 0.5f, false));
    // Without blending the material colour replaces the background: red 0.5 gives 128 and green 1
    // gives 255, however many layers lie on the pixel.
    EXPECT_NEAR(plain[0], 128, 1);
    EXPECT_EQ(plain[1], 255);
}
