/*
 * Checks what CShaderEffect and two free helpers compute or rewrite apart from drawing: light
 * vectors, bone normal matrices, shader text and the uniform values behind semantic numbers. In
 * the uniform tests, a test fills an SMatrixData, Value passes it with a semantic number to
 * GetUniformData, and the returned SGenericUniform is compared with numbers worked out by hand or
 * with the toolkit's matrix classes. Matrices are column-major for column vectors: row r of column
 * c is f[4 * c + r], and the translation sits in f[12] to f[14]. Semantic numbers appear as plain
 * integers, so renumbering them breaks these tests.
 */
#include "support/ShaderEffectHarness.h"
#include "support/scene_fixture.h"

#include "engine/SCamera.h"
#include "engine/SGenericUniform.h"
#include "engine/SMouseData.h"
#include "toolkit/MOXTJEXParserSemantic.h"
#include "toolkit/MOXTMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace scenefixture;

namespace
{

// An effect on the built-in sphere, without GL: the services that compute values.
class ShaderEffectValues : public testing::Test
{
protected:
    FakeHost host;
    CScene scene{"__sphere.kiv"};
    // Members are built in the order written and destroyed in reverse. The effect receives
    // pointers to the scene and into the host, so it must stay declared after both.
    CTestShaderEffect effect{&scene, nullptr, host.settings, nullptr, &host.output};

    // A true result does not mean that a value was found: semantics that end as eKindUnset, such
    // as 80 with nothing stored, must pass this check too. Look at desc.kind to tell the two
    // apart.
    SGenericUniform Value(unsigned semantic, unsigned index, SMatrixData& data)
    {
        SGenericUniform value;
        EXPECT_TRUE(effect.GetUniformData(value, semantic, index, &data));
        return value;
    }
    // A uniform carries its numbers either inline in values or behind valuePtr. The inline case
    // returns a pointer into the argument itself, so pass a named uniform that outlives the
    // pointer, not a temporary.
    static const float* Floats(const SGenericUniform& value)
    {
        return value.valuePtr ? static_cast<const float*>(value.valuePtr) : &value.values[0].f;
    }
};

void ExpectDesc(const SGenericUniform& v, uint32_t kind, uint32_t type, uint32_t rows, uint32_t columns)
{
    EXPECT_EQ(v.desc.kind, kind);
    EXPECT_EQ(v.desc.componentType, type);
    EXPECT_EQ(v.desc.rows, rows);
    EXPECT_EQ(v.desc.columns, columns);
}

// A projection whose bottom row is 0 0 -1 0, so w becomes -z and the matrix is not affine. A point
// at z = -1 gets clip z = 1.02 - 2.02 = -1 and w = 1, which is depth -1; z = -101 gives depth 1.
MOXTMat4 Perspective()
{
    MOXTMat4 p;
    for (float& f : p.f)
        f = 0.0f;
    p.f[0] = 1.3f;
    p.f[5] = 1.7f;
    p.f[10] = -1.02f;
    p.f[11] = -1.0f;
    p.f[14] = -2.02f;
    return p;
}

// Overwrites the translation instead of multiplying one in, so the result rotates first and then
// moves by exactly x, y, z. The matrix is taken by value, which leaves the caller's copy
// unchanged.
MOXTMat4 Translated(MOXTMat4 m, float x, float y, float z)
{
    m.f[12] = x;
    m.f[13] = y;
    m.f[14] = z;
    return m;
}

MOXTMat4 Transposed(const MOXTMat4& m)
{
    MOXTMat4 t;
    MOXTMatrixTransposeF(t, m);
    return t;
}

} // namespace

TEST(EffectBase, EffectNameIsNullUnlessAnEffectFileNamesOne)
{
    FakeHost host;
    CScene scene("__sphere.kiv");
    CTestShaderEffect effect(&scene, nullptr, host.settings, nullptr, nullptr);
    EXPECT_EQ(effect.GetEffectName(), nullptr);
    EXPECT_FALSE(effect.IsLoaded());
    // Drawing starts in the effects mode, on the effect's own form.
    EXPECT_EQ(effect.CurrentForm(), effect.GetEffect());
}

TEST_F(ShaderEffectValues, LightOutsideTheSceneGivesTheDefaultLight)
{
    // With no lights in the scene, all three indexes below are out of range: -1 before the start,
    // 0 and 5 past the end. If the built-in scene gained a light, index 0 would stop testing the
    // fallback.
    ASSERT_EQ(scene.NumberOfLights(), 0);
    for (int light : {-1, 0, 5})
    {
        const MOXTVec4 d = effect.GetLightDirWorldSpace(light, 0);
        // Three equal components of 0.57735 are 1 / sqrt(3), so the default direction has length
        // 1.
        EXPECT_FLOAT_EQ(d.x, -0.5773502588f) << light;
        EXPECT_FLOAT_EQ(d.y, -0.5773502588f);
        EXPECT_FLOAT_EQ(d.z, -0.5773502588f);
        // w is 0 for a direction and 1 for a position, so a 4x4 matrix moves the position by its
        // translation but leaves the direction unaffected by it.
        EXPECT_EQ(d.w, 0.0f);
        const MOXTVec4 p = effect.GetLightPosWorldSpace(light, 0);
        EXPECT_FLOAT_EQ(p.x, 1000.0f);
        EXPECT_EQ(p.w, 1.0f);
    }
}

TEST_F(ShaderEffectValues, LightInModelAndEyeSpace)
{
    // Model space undoes the world matrix; eye space applies the view matrix as it is.
    const MOXTMat4 world = Translated(MOXTMat4::RotationY(0.5f), 10.0f, 20.0f, 30.0f);
    const MOXTMat4 view = Translated(MOXTMat4::RotationX(0.3f), 0.0f, 0.0f, -100.0f);
    const MOXTMat4 inverse = world.inverse();
    // The scene has no light 0, so these are the default direction and position. The expected
    // values below start from them, which keeps this test independent of their exact numbers.
    const MOXTVec4 dir = effect.GetLightDirWorldSpace(0, 0);
    const MOXTVec4 pos = effect.GetLightPosWorldSpace(0, 0);
    const MOXTVec4 dirModel = effect.GetLightDir(0, 0, world, false);
    const MOXTVec4 posModel = effect.GetLightPos(0, 0, world, false);
    // The last argument selects how the matrix is used: false applies its inverse, true applies
    // the matrix itself.
    const MOXTVec4 posEye = effect.GetLightPos(0, 0, view, true);
    for (int r = 0; r < 3; ++r)
    {
        const float* m = inverse.f;
        // The product is written out by hand, one row per pass. The direction leaves out the m[12
        // + r] term, because translation must not bend it; the positions add it. Indexing from the
        // address of x relies on x, y and z lying next to each other.
        EXPECT_NEAR((&dirModel.x)[r], m[r] * dir.x + m[4 + r] * dir.y + m[8 + r] * dir.z, 1e-4f);
        // The tolerance is wider than for the direction because the coordinates are in the range
        // of 1000, where neighbouring floats are already about 0.00006 apart and the rounding of
        // several products adds up.
        EXPECT_NEAR((&posModel.x)[r], m[r] * pos.x + m[4 + r] * pos.y + m[8 + r] * pos.z + m[12 + r], 1e-2f);
        const float* v = view.f;
        EXPECT_NEAR((&posEye.x)[r], v[r] * pos.x + v[4 + r] * pos.y + v[8 + r] * pos.z + v[12 + r], 1e-2f);
    }
    EXPECT_EQ(dirModel.w, 0.0f);
    EXPECT_NEAR(posModel.w, 1.0f, 1e-6f);
}

TEST(ShaderEffectBones, NormalMatrixOfABone)
{
    // A rotation is its own normal matrix; a uniform scale of 2 gives one of 0.5.
    const MOXTMat4 rotation = Translated(MOXTMat4::RotationZ(0.7f), 5.0f, 6.0f, 7.0f);
    // The bone also carries a translation of 5, 6, 7, which must not show in the result: only the
    // upper-left 3x3 counts for normals.
    const MOXTMat3 r = CShaderEffect::BoneNormalMatrix(rotation);
    const MOXTMat3 expected(rotation);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(r.f[i], expected.f[i], 1e-6f) << i;

    MOXTMat4 scaled;
    // Only the diagonal is set, so the test relies on a default-built matrix having zeros beside
    // it. The inverse transpose of 2 times the identity is 0.5 times the identity.
    scaled.f[0] = scaled.f[5] = scaled.f[10] = 2.0f;
    const MOXTMat3 s = CShaderEffect::BoneNormalMatrix(scaled);
    EXPECT_FLOAT_EQ(s.f[0], 0.5f);
    EXPECT_FLOAT_EQ(s.f[4], 0.5f);
    EXPECT_FLOAT_EQ(s.f[8], 0.5f);

    // A bone scaled to nothing has no inverse: the identity, never NaN or infinity.
    for (float zero : {0.0f, 1e-30f})
    {
        MOXTMat4 flat;
        // The value 1e-30 is not zero, but a float determinant of 1 * 1e-30 * 1e-30 = 1e-60
        // underflows to 0, as the smallest float is about 1.4e-45. Comparing the scale itself with
        // zero would miss this case.
        flat.f[5] = zero;
        flat.f[10] = zero;
        const MOXTMat3 n = CShaderEffect::BoneNormalMatrix(flat);
        const MOXTMat3 identity;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(n.f[i], identity.f[i]) << zero << " " << i;
    }
}

TEST_F(ShaderEffectValues, MeshWithoutBoneBatchesGivesNoPalette)
{
    MOXTMat4 sentinel;
    MOXTMat4* out = &sentinel;
    // Starting from 7 proves that the call writes the zero. The pointer is expected to stay as it
    // was, so a caller must go by the count and not by a null pointer.
    int count = 7;
    effect.GetBoneWorldArray(&out, &count, 0, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, &sentinel);
    MOXTMat3 sentinel3;
    MOXTMat3* out3 = &sentinel3;
    count = 7;
    effect.GetBoneWorldITArray(&out3, &count, 0, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out3, &sentinel3);
    EXPECT_EQ(effect.BoneCount(0), 0);
}

TEST(ShaderEffectFiles, ReadFileStopsAtNulAndAnswersEmptyForAMissingFile)
{
    TempDir dir;
    const std::string path = dir.File("effect.jex");
    {
        std::ofstream out(path, std::ios::binary);
        // The explicit length of 17 is needed because a plain C string would end at the NUL: 10
        // bytes of header and line end, 3 for abc, the NUL, then 3 for def. The inner block closes
        // the stream, so the bytes are on disk before ReadFile runs.
        out << std::string("[HEADER]\r\nabc\0def", 17);
    }
    EXPECT_EQ(CShaderEffect::ReadFile(path.c_str()), "[HEADER]\r\nabc");
    EXPECT_EQ(CShaderEffect::ReadFile(dir.File("missing.jex").c_str()), "");
    // A null path gives the same empty string as a missing file, so the result alone does not tell
    // a caller why there is no text.
    EXPECT_EQ(CShaderEffect::ReadFile(nullptr), "");
}

TEST_F(ShaderEffectValues, ReplaceFragmentShaderTable)
{
    // The code takes the place of a whole GLSL_CODE block, its tags included, or of a FILE line
    // from the keyword up to the line end. The indentation before it and the newline after it
    // stay, and each fragment section in a text is treated, not just the first.
    const std::string code = "<CODE>";
    struct
    {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"two code sections, vertex untouched",
         "[VERTEXSHADER]\n[GLSL_CODE]\nv\n[/GLSL_CODE]\n[/VERTEXSHADER]\n[FRAGMENTSHADER]\nNAME "
         "A\n[GLSL_CODE]\na\n[/"
         "GLSL_CODE]\n[/FRAGMENTSHADER]\n[FRAGMENTSHADER]\nNAME "
         "B\n[GLSL_CODE]\nb\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n",
         "[VERTEXSHADER]\n[GLSL_CODE]\nv\n[/GLSL_CODE]\n[/VERTEXSHADER]\n[FRAGMENTSHADER]\nNAME "
         "A\n<CODE>\n[/FRAGMENTSHADER]\n[FRAGMENTSHADER]\nNAME B\n<CODE>\n[/FRAGMENTSHADER]\n"},
        {"FILE line", "[FRAGMENTSHADER]\n\tNAME A\n\tFILE shader.fsh\n[/FRAGMENTSHADER]\n",
         "[FRAGMENTSHADER]\n\tNAME A\n\t<CODE>\n[/FRAGMENTSHADER]\n"},
        {"BINARYFILE is not a FILE line",
         "[FRAGMENTSHADER]\n\tNAME A\n\tBINARYFILE shader.bin\n\tFILE shader.fsh\n[/FRAGMENTSHADER]\n",
         "[FRAGMENTSHADER]\n\tNAME A\n\tBINARYFILE shader.bin\n\t<CODE>\n[/FRAGMENTSHADER]\n"},
        {"a FILE word outside the section is left", "[FRAGMENTSHADER]\n\tNAME A\n[/FRAGMENTSHADER]\nFILE x\n",
         "[FRAGMENTSHADER]\n\tNAME A\n[/FRAGMENTSHADER]\nFILE x\n"},
        {"no fragment shader", "[VERTEXSHADER]\nFILE v\n[/VERTEXSHADER]\n",
         "[VERTEXSHADER]\nFILE v\n[/VERTEXSHADER]\n"},
        {"unterminated section", "[FRAGMENTSHADER]\n[GLSL_CODE]\nx\n[/GLSL_CODE]\n",
         "[FRAGMENTSHADER]\n<CODE>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(effect.ReplaceFragmentShader(c.text, code), c.expected) << c.name;
    // Only the lengths of the two built-in shaders are pinned, so even a changed space count in
    // their text fails here.
    EXPECT_EQ(effect.GetWhiteFragShader().size(), 92u);
    EXPECT_EQ(effect.GetDepthComplexityFragShader().size(), 95u);
}

TEST_F(ShaderEffectValues, TexturePlaceholdersOfTheBuiltInText)
{
    const std::string text = "[TEXTURES]\nTEXTUREA\n[/TEXTURES]\n[EFFECT]\nTEXTUREB\n[/EFFECT]\n";
    // An empty file name removes the placeholder words but not their line ends, so a blank line
    // remains in each section.
    EXPECT_EQ(effect.AddTextureNameToShader(text, ""), "[TEXTURES]\n\n[/TEXTURES]\n[EFFECT]\n\n[/EFFECT]\n");
    EXPECT_EQ(effect.AddTextureNameToShader(text, "wood.png"),
              "[TEXTURES]\nFILE texture wood.png LINEAR-LINEAR-NONE\n[/TEXTURES]\n[EFFECT]\nTEXTURE 0 "
              "texture\n[/EFFECT]\n");
    // A text without placeholders comes back as it was.
    EXPECT_EQ(effect.AddTextureNameToShader("[EFFECT]\n", "wood.png"), "[EFFECT]\n");
    EXPECT_EQ(effect.GetDefaultShaderFileName(), "OGLDefaultShader.jex");
    EXPECT_EQ(effect.GetNoEffectFileShaderFileName(), "OGLNoEffectFileShader.jex");
}

TEST(ShaderEffectChecks, ExtractValuesFindsTheTypeOfNamesOfAnyLength)
{
    struct
    {
        std::string code;
        std::string variable;
        // An empty string means the name must not be found; null stands for the generated type of
        // 40 letters.
        const char* type;
    } cases[] = {
        {"uniform vec3 LightPos;\n", "LightPos", "vec3"},
        {"uniform\tmat4 \t World;", "World", "mat4"},
        {"uniform mat3\tM;", "M", ""}, // a tab before the name: not found
        {"uniform vec4 Other;", "LightPos", ""},
        {"uniform " + std::string(40, 't') + " " + std::string(300, 'n') + ";", std::string(300, 'n'),
         nullptr}, // a long type and a long name are both kept whole
    };
    for (const auto& c : cases)
    {
        SMOXTJEXParserSemantic declaration;
        declaration.variableName = strdup(c.variable.c_str());
        declaration.semanticName = strdup("WORLD");
        // The outputs start with a marker so that the not-found case can show they were left
        // untouched. The function returns true in that case as well, so its result does not report
        // a match.
        CMOXTString type("keep");
        CMOXTString semantic("keep");
        EXPECT_TRUE(ExtractValues(c.code.c_str(), declaration, type, semantic));
        const std::string expected = c.type ? c.type : std::string(40, 't');
        if (expected.empty())
        {
            EXPECT_STREQ(type.c_str(), "keep") << c.code;
            EXPECT_STREQ(semantic.c_str(), "keep");
        }
        else
        {
            EXPECT_EQ(std::string(type.c_str()), expected) << c.code.substr(0, 40);
            EXPECT_STREQ(semantic.c_str(), "WORLD");
        }
    }
}

TEST(ShaderEffectChecks, CompilerPositionIsBounded)
{
    // An index inside the list is kept, and one outside it, negative or too large, becomes the
    // last entry: 5 in a list of 2 gives 1. An empty list has no last entry and gives -1. The
    // smallest int is written as a subtraction because 2147483648 does not fit in an int.
    const int cases[][3] = {
        // stored index, list length, position
        {0, 3, 0}, {2, 3, 2}, {3, 3, 2}, {99, 3, 2}, {-1, 3, 2}, {-2147483647 - 1, 3, 2},
        {1, 2, 1}, {5, 2, 1}, {5, 1, 0}, {0, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidationCompilerPosition(c[0], c[1]), c[2]) << c[0] << " of " << c[1];
}

TEST_F(ShaderEffectValues, MatrixSemanticsMatchTheToolkitMaths)
{
    SMatrixData data;
    data.world = Translated(MOXTMat4::RotationY(0.4f), 3.0f, -2.0f, 5.0f);
    data.view = Translated(MOXTMat4::RotationX(-0.2f), 0.0f, 1.0f, -50.0f);
    data.projection = Perspective();
    // The right-hand matrix acts first, so this goes from model to world to eye space. The test
    // fills worldView itself, and ids 17 to 19 are checked against it.
    data.worldView = data.view * data.world;
    const MOXTMat4 wvp = data.projection * data.worldView;
    const MOXTMat4 vp = data.projection * data.view;
    const MOXTMat4 object = scene.GetObjectObjectMatrix(0);

    struct
    {
        unsigned id;
        MOXTMat4 matrix;
        // Only the matrices that the caller stores in SMatrixData (ids 8, 11, 14 and 17) are
        // expected through valuePtr. Inverses, products and the object's own matrices are expected
        // inline.
        bool byReference;
        bool threeByThree; // upper-left 3x3 of the transpose of matrix
    } cases[] = {
        {8, data.world, true, false},
        {9, data.world.inverse(), false, false},
        {10, data.world.inverse(), false, true},
        {11, data.view, true, false},
        {12, data.view.inverse(), false, false},
        {13, data.view.inverse(), false, true},
        {14, data.projection, true, false},
        {15, data.projection.inverseEx(), false, false},
        {16, data.projection.inverseEx(), false, true},
        {17, data.worldView, true, false},
        {18, data.worldView.inverse(), false, false},
        {19, data.worldView.inverse(), false, true},
        {20, wvp, false, false},
        {21, wvp.inverseEx(), false, false},
        {22, wvp.inverseEx(), false, true},
        {23, vp, false, false},
        {24, vp.inverseEx(), false, false},
        {25, vp.inverseEx(), false, true},
        {26, object, false, false},
        {27, object.inverseEx(), false, false},
        {28, object.inverseEx(), false, true},
        {29, scene.GetObjectUnpackMatrix(0), false, false},
    };
    for (const auto& c : cases)
    {
        const SGenericUniform v = Value(c.id, 0, data);
        const unsigned n = c.threeByThree ? 3 : 4;
        ExpectDesc(v, SGenericUniformDesc::eMatrix, SGenericUniformDesc::eFloat, n, n);
        EXPECT_EQ(v.valuePtr != nullptr, c.byReference) << c.id;
        const float* f = Floats(v);
        if (c.threeByThree)
        {
            // The inverse is transposed as a full 4x4 first, which moves its translation into the
            // bottom row, and cutting to 3x3 then drops it. What remains is the matrix for
            // normals.
            const MOXTMat3 expected(Transposed(c.matrix));
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(f[i], expected.f[i], 1e-4f) << c.id << " " << i;
        }
        else
        {
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(f[i], c.matrix.f[i], 1e-4f) << c.id << " " << i;
        }
    }

    // The inverses of matrices that contain a projection really invert them.
    for (unsigned id : {15u, 21u, 24u})
    {
        const SGenericUniform v = Value(id, 0, data);
        MOXTMat4 inverse;
        std::copy(Floats(v), Floats(v) + 16, inverse.f);
        // The table above takes its expected inverses from inverseEx, so an error in that function
        // could appear on both sides. Multiplying back to the identity does not depend on it; i %
        // 5 == 0 picks the diagonal elements 0, 5, 10 and 15.
        const MOXTMat4 product = (id == 15 ? data.projection : id == 21 ? wvp : vp) * inverse;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(product.f[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-3f) << id << " " << i;
    }
}

TEST_F(ShaderEffectValues, ScalarAndVectorSemantics)
{
    SMatrixData data;
    data.time = 1500;
    data.previousTime = 1460;
    data.viewportWidth = 200;
    data.viewportHeight = 100;
    data.randomNumber = 0.25f;
    data.objectIndex = 0;

    EXPECT_EQ(Value(49, 1, data).values[0].i, 1); // TEXTURE1
    ExpectDesc(Value(49, 1, data), SGenericUniformDesc::eScalar, SGenericUniformDesc::eInt, 1, 1);
    const SGenericUniform colour = Value(38, 2, data); // LIGHTCOLOR2 without that light
    EXPECT_EQ(colour.values[0].f, 1.0f);
    EXPECT_EQ(colour.values[2].f, 1.0f);
    EXPECT_FLOAT_EQ(Value(53, 0, data).values[0].f, 1.5f);   // TIME in seconds
    EXPECT_FLOAT_EQ(Value(63, 0, data).values[0].f, 1460.f); // LASTTIME in milliseconds
    EXPECT_FLOAT_EQ(Value(64, 0, data).values[0].f, 40.f);   // ELAPSEDTIME
    EXPECT_FLOAT_EQ(Value(61, 0, data).values[0].f, 0.25f);
    EXPECT_EQ(Value(62, 0, data).values[0].i, 0);
    EXPECT_FLOAT_EQ(Value(51, 0, data).values[1].f, 100.0f);
    data.time = 6284; // 6.284 s wraps past 2 pi
    // The expected remainder is about 0.0008, larger than the tolerance, so neither an unwrapped
    // 6.284 nor a plain 0 would pass.
    EXPECT_NEAR(Value(57, 0, data).values[0].f, 6.284f - 6.2831855f, 1e-4f);

    // Without a camera the eye and clipping values are zero; without mouse data the mouse
    // semantics stay unset and are not uploaded.
    for (unsigned id : {47u, 48u, 52u})
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Value(id, 0, data).values[i].f, 0.0f) << id;
    for (unsigned id : {70u, 71u, 72u})
        EXPECT_EQ(Value(id, 0, data).desc.kind, SGenericUniformDesc::eKindUnset) << id;

    SCamera camera;
    camera.position = MOXTVec3(1.0f, 2.0f, 3.0f);
    camera.nearPlane = 0.5f;
    camera.farPlane = 900.0f;
    camera.fov = 0.8f;
    // From here on data points at the local camera, which must therefore outlive the later calls
    // to Value.
    data.camera = &camera;
    const SGenericUniform clip = Value(52, 0, data);
    EXPECT_FLOAT_EQ(clip.values[0].f, 0.5f);
    EXPECT_FLOAT_EQ(clip.values[1].f, 900.0f);
    // The fourth component is half of fov: 0.8 / 2 = 0.4.
    EXPECT_FLOAT_EQ(clip.values[3].f, 0.4f);
    EXPECT_FLOAT_EQ(Value(48, 0, data).values[2].f, 3.0f);

    SMouseData mouse;
    mouse.x = 12;
    mouse.y = 34;
    mouse.leftDown = true;
    // The press lies 250 ms before the current time of 6284, so the fourth component must report
    // 250, the time held so far.
    mouse.leftDownTime = data.time - 250;
    data.mouse = &mouse;
    const SGenericUniform left = Value(71, 0, data);
    EXPECT_EQ(left.values[0].f, 12.0f);
    EXPECT_EQ(left.values[1].f, 34.0f);
    EXPECT_EQ(left.values[2].f, 1.0f);
    EXPECT_EQ(left.values[3].f, 250.0f);
    // data still points at this object, so the change is seen without setting it again. With a
    // press time of 0, a plain subtraction would give 6284; the expected 0 shows that a released
    // button reports no duration.
    mouse.leftDown = false;
    mouse.leftDownTime = 0;
    EXPECT_EQ(Value(71, 0, data).values[2].f, 0.0f);
    EXPECT_EQ(Value(71, 0, data).values[3].f, 0.0f);
    EXPECT_EQ(Value(72, 0, data).values[3].f, 0.0f);

    // A user semantic without a stored value stays unset; attributes carry no value.
    EXPECT_EQ(Value(80, 0, data).desc.kind, SGenericUniformDesc::eKindUnset);
    EXPECT_EQ(Value(0, 0, data).desc.kind, SGenericUniformDesc::eKindUnset);
}

TEST_F(ShaderEffectValues, MaterialValuesFallBackToTheSettingsWithoutAMaterial)
{
    SMatrixData data;
    // An index of -1 stands for no material. Opacity-like defaults aside, shininess and diffuse
    // are compared with the host's settings, not with fixed numbers, so changing those settings
    // does not break the test.
    effect.material = -1;
    EXPECT_FLOAT_EQ(Value(33, 0, data).values[0].f, 1.0f);
    EXPECT_FLOAT_EQ(Value(34, 0, data).values[0].f, host.settings->defaultShininess);
    const SGenericUniform diffuse = Value(36, 0, data);
    ExpectDesc(diffuse, SGenericUniformDesc::eColour, SGenericUniformDesc::eFloat, 3, 1);
    EXPECT_FLOAT_EQ(diffuse.values[0].f, host.settings->defaultDiffuse.x);
}
