/*
 * Checks the small helpers of KalmirUtils and KIVUtils, largely by running tables of inputs
 * through them and comparing each answer with a fixed one. The rows concentrate on borders: the
 * last valid index and the one after it, names that differ only in case, and values outside an
 * enum. The tests share no state, so they can run in any order or alone. The helpers in the
 * unnamed namespace only build inputs: enum values from plain numbers, C arrays for model nodes,
 * and boxes with a fixed corner order.
 */
#include "engine/KIVUtils.h"
#include "engine/KalmirUtils.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace KalmirUtils;
using namespace KIVUtils;

namespace
{

// The cast lets loops and tables walk the APIs by number, and also pass values such as -1 and 6,
// for which the blend tests expect empty lists.
EAPIType API(int v)
{
    return static_cast<EAPIType>(v);
}

// The array comes from malloc, in line with the calloc used for the node array it is hung on, and
// nothing in these tests frees it. The length is not returned, so the caller must give four floats
// for each key the node needs.
float* CFloats(std::initializer_list<float> values)
{
    float* p = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
    std::copy(values.begin(), values.end(), p);
    return p;
}

// Builds a node's rotationIndices in the same way as CFloats. Entries count floats, not keys: in
// {0, 4, 0} the 4 points at the second quaternion.
uint32_t* CUInts(std::initializer_list<uint32_t> values)
{
    uint32_t* p = static_cast<uint32_t*>(std::malloc(values.size() * sizeof(uint32_t)));
    std::copy(values.begin(), values.end(), p);
    return p;
}

// The bits of the corner number choose the side: 4 for x, 2 for y, 1 for z. So Point[0] is lo,
// Point[7] is hi, and Point[5] is (hi.x, lo.y, hi.z). The radius checks rely on Point[0] being lo.
MOXTBOUNDINGBOX_TAG Box(MOXTVECTOR3f lo, MOXTVECTOR3f hi)
{
    MOXTBOUNDINGBOX_TAG box;
    for (int i = 0; i < 8; ++i)
        box.Point[i] = {(i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z};
    return box;
}

} // namespace

TEST(KalmirUtils, TextValidators)
{
    struct Row
    {
        const char* text;
        bool positive, zeroToOne, anyFloat, uintValid, intValid, boolValid;
    };
    // An empty text passes every numeric check but is no boolean. Hexadecimal and octal forms
    // count as integers, "1e3" only as a float, and a trailing blank spoils all of them. "-12"
    // passes ValidUint too, so that check does not promise a non-negative text. "nan" is a float,
    // but neither positive nor within zero to one.
    const Row rows[] = {
        {"", true, true, true, true, true, false},
        {"0.5", true, true, true, false, false, false},
        {"1.5", true, false, true, false, false, false},
        {"0.5x", false, false, false, false, false, false},
        {"-0.25", false, false, true, false, false, false},
        {"1e3", true, false, true, false, false, false},
        {"0x1F", true, false, true, true, true, false},
        {"017", true, false, true, true, true, false},
        {"-12", false, false, true, true, true, false},
        {"12 ", false, false, false, false, false, false},
        {"true", false, false, false, false, false, true},
        {"false", false, false, false, false, false, true},
        {"True", false, false, false, false, false, false},
        {"nan", false, false, true, false, false, false},
    };
    for (const Row& r : rows)
    {
        CMOXTString t(r.text);
        EXPECT_EQ(ValidFloatPositive(t), r.positive) << '"' << r.text << '"';
        EXPECT_EQ(ValidFloatZeroToOne(t), r.zeroToOne) << '"' << r.text << '"';
        EXPECT_EQ(ValidFloat(t), r.anyFloat) << '"' << r.text << '"';
        EXPECT_EQ(ValidUint(t), r.uintValid) << '"' << r.text << '"';
        EXPECT_EQ(ValidInt(t), r.intValid) << '"' << r.text << '"';
        EXPECT_EQ(ValidBool(t), r.boolValid) << '"' << r.text << '"';
    }
    // A text with a NUL inside is never a whole number.
    EXPECT_FALSE(ValidInt(CMOXTString("12\0"
                                      "3",
                                      4)));
}

TEST(KalmirUtils, FormattingAndSmallQueries)
{
    EXPECT_STREQ(AsString(MOXTVec3(1.0f, -2.25f, 1234.5f)).c_str(), "(1.00, -2.25, 1234.50)");
    // 0.125 is held exactly in binary and lies halfway between two results, so it prints as 0.12,
    // rounded to the even digit, and not as 0.13.
    EXPECT_STREQ(AsString(MOXTVec4(0.125f, 0, -0.5f, 3)).c_str(), "(0.12, 0.00, -0.50, 3.00)");

    // Both arrays are indexed by the API number, so renumbering the enum means reordering them.
    // The last entry stands for 6.
    const bool compiler[] = {false, true, false, true, false, false, false};
    const bool profiler[] = {false, true, false, false, false, false, false};
    for (int api = 0; api <= 6; ++api)
    {
        EXPECT_EQ(APIHasCompiler(API(api)), compiler[api]) << api;
        EXPECT_EQ(APIHasProfiler(API(api)), profiler[api]) << api;
    }

    // The limit itself is outside: 1e-6 is not nearly zero, while 9e-7 of either sign would be.
    // NaN must answer false, which a test written as "not greater than the limit" would get wrong.
    EXPECT_FALSE(NearlyZero(1e-6f));
    EXPECT_FALSE(NearlyZero(-1e-6f));
    EXPECT_TRUE(NearlyZero(-9e-7f));
    EXPECT_TRUE(NearlyZero(0.0f));
    EXPECT_FALSE(NearlyZero(NAN));
}

TEST(KalmirUtils, TimeAndFileTimestamp)
{
    int64_t before = GetTimeNow();
    // The bound is a time in milliseconds, so a clock that counted seconds would fail here. The
    // factor is widened to 64 bits before the multiplication, because the product does not fit in
    // 32.
    EXPECT_GT(before, int64_t(1600000000) * 1000);
    // Two readings may fall in the same tick, so equality is allowed.
    EXPECT_LE(before, GetTimeNow());

    // Under the test's own HOME, so nothing is left elsewhere should a check stop the test.
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home && *home ? home : ".") + "/mox-stamp-XXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable buffer. path
    // points into pattern, which must therefore stay unchanged until the last use of path.
    char* path = &pattern[0];
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The first number is the access time, the second the modification time. They differ so that
    // returning the wrong one shows.
    utimbuf times = {1000000000, 1234567890};
    ASSERT_EQ(utime(path, &times), 0);
    EXPECT_EQ(GetFileTimestamp(CMOXTString(path)), 1234567890);
    // Removing the file here also sets up the next check, which asks for the same path once
    // nothing is there.
    std::remove(path);

    try
    {
        GetFileTimestamp(CMOXTString(path));
        FAIL() << "no exception for a missing file";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), std::string("Cannot open file: ") + path);
    }
}

TEST(KalmirUtils, DataDescFromName)
{
    struct Row
    {
        const char* name;
        SGenericUniformDesc want;
    };
    const uint32_t any = SGenericUniformDesc::c_any;
    // Names must match exactly: lower case, a trailing blank or an empty text all give the
    // fallback {6, 6, any, any}. The MxN names are known, but leave both sizes as c_any.
    const Row rows[] = {
        {"2x2 Matrix (Float)", {2, 2, 2, 2}},
        {"3x3 Matrix (Float)", {2, 2, 3, 3}},
        {"4x4 Matrix (Float)", {2, 2, 4, 4}},
        {"MxN Matrix (Float)", {2, 2, any, any}},
        {"MxN Matrix (Int)", {2, 1, any, any}},
        {"MxN Matrix (Bool)", {2, 0, any, any}},
        {"Vec2 (Float)", {1, 2, 2, 1}},
        {"Vec3 (Float)", {1, 2, 3, 1}},
        {"Vec4 (Float)", {1, 2, 4, 1}},
        {"Vec2 (Integer)", {1, 1, 2, 1}},
        {"Vec3 (Integer)", {1, 1, 3, 1}},
        {"Vec4 (Integer)", {1, 1, 4, 1}},
        {"Vec2 (Boolean)", {1, 0, 2, 1}},
        {"Vec3 (Boolean)", {1, 0, 3, 1}},
        {"Vec4 (Boolean)", {1, 0, 4, 1}},
        {"Float", {0, 2, 1, 1}},
        {"Boolean", {0, 0, 1, 1}},
        {"Integer", {0, 1, 1, 1}},
        {"RGB", {4, 2, 3, 1}},
        {"RGBA", {4, 2, 4, 1}},
        {"vec3 (float)", {6, 6, any, any}},
        {"Vec3 (Float) ", {6, 6, any, any}},
        {"", {6, 6, any, any}},
    };
    for (const Row& r : rows)
    {
        // Starting from 9, which no row expects, shows a field the function left unwritten, also
        // for names it does not know.
        SGenericUniformDesc d = {9, 9, 9, 9};
        GenerateDataDescFromName(CMOXTString(r.name), d);
        EXPECT_EQ(d.kind, r.want.kind) << r.name;
        EXPECT_EQ(d.componentType, r.want.componentType) << r.name;
        EXPECT_EQ(d.rows, r.want.rows) << r.name;
        EXPECT_EQ(d.columns, r.want.columns) << r.name;
    }
}

TEST(KIVUtils, BlendListsPerAPI)
{
    struct Row
    {
        int api;
        unsigned src, dest, ops;
    };
    // The counts belong to the API number in the first column. The rows for 6 and -1 require that
    // a value outside the known APIs gives empty lists.
    const Row rows[] = {{0, 13, 12, 1}, {1, 13, 12, 1}, {2, 13, 12, 1}, {3, 13, 12, 5},
                        {4, 15, 14, 5}, {5, 15, 14, 5}, {6, 0, 0, 0},   {-1, 0, 0, 0}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(NumberOfSrcBlendFuncs(API(r.api)), r.src) << r.api;
        EXPECT_EQ(NumberOfDestBlendFuncs(API(r.api)), r.dest) << r.api;
        EXPECT_EQ(NumberOfBlendOps(API(r.api)), r.ops) << r.api;
    }
    EXPECT_EQ(TotalNumberOfBlendFuncs(), 17u);
    EXPECT_EQ(TotalNumberOfBlendOps(), 5u);

    // Source lists never offer SRC_COLOR; destination lists never DST_COLOR or SRC_ALPHA_SATURATE.
    for (int api = 0; api <= 5; ++api)
    {
        for (unsigned i = 0; i < NumberOfSrcBlendFuncs(API(api)); ++i)
        {
            EKIVBlendFunc f = GetSrcBlendFunc(i, API(api));
            EXPECT_NE(f, EKIVBlendFuncSrcColor);
            EXPECT_NE(f, EKIVBlendFuncOneMinusSrcColor);
        }
        for (unsigned i = 0; i < NumberOfDestBlendFuncs(API(api)); ++i)
        {
            EKIVBlendFunc f = GetDestBlendFunc(i, API(api));
            EXPECT_NE(f, EKIVBlendFuncDstColor);
            EXPECT_NE(f, EKIVBlendFuncOneMinusDstColor);
            EXPECT_NE(f, EKIVBlendFuncSrcAlphaSaturate);
        }
    }
    // The same index means different factors on different APIs: 2 is SRC_ALPHA on OGLES2 but
    // BLEND_FACTOR on DX9. An index is therefore only meaningful together with its API.
    EXPECT_EQ(GetSrcBlendFunc(2, OGLES2), EKIVBlendFuncSrcAlpha);
    EXPECT_EQ(GetSrcBlendFunc(2, DX9), EKIVBlendFuncBlendFactor);
    EXPECT_EQ(GetSrcBlendFunc(12, OGL), EKIVBlendFuncOneMinusConstantAlpha);
    EXPECT_EQ(GetSrcBlendFunc(14, DX10), EKIVBlendFuncOneMinusConstantAlpha);
    EXPECT_EQ(GetDestBlendFunc(2, OGLES3), EKIVBlendFuncSrcColor);
    EXPECT_EQ(GetDestBlendFunc(4, DX10), EKIVBlendFuncSrcColor);
    EXPECT_EQ(GetDestBlendFunc(13, DX9), EKIVBlendFuncOneMinusConstantAlpha);
    EXPECT_EQ(GetSrcBlendFunc(0, API(6)), EKIVBlendFuncZero);
    EXPECT_EQ(GetSrcBlendFunc(1, API(6)), EKIVBlendFuncZero);
    // An index past the list answers ZERO instead of reading beyond the table.
    EXPECT_EQ(GetSrcBlendFunc(13, OGLES2), EKIVBlendFuncZero);
    EXPECT_EQ(GetDestBlendFunc(1000, DX10), EKIVBlendFuncZero);

    // Operations fall back to Add as factors do to ZERO: index 3 is Subtract on OGL but Add on
    // OGLES2, and 5 on DX10 is just past a list of five.
    EXPECT_EQ(GetBlendOp(3, OGLES2), EKIVBlendOpAdd);
    EXPECT_EQ(GetBlendOp(3, OGL), EKIVBlendOpSubtract);
    EXPECT_EQ(GetBlendOp(4, DX9), EKIVBlendOpReverseSubtract);
    EXPECT_EQ(GetBlendOp(1, OGLES3), EKIVBlendOpAdd);
    EXPECT_EQ(GetBlendOp(1, API(6)), EKIVBlendOpAdd);
    EXPECT_EQ(GetBlendOp(5, DX10), EKIVBlendOpAdd);
}

TEST(KIVUtils, NamesAndValues)
{
    EXPECT_STREQ(GetStringFromEnumBlendFunc(static_cast<EKIVBlendFunc>(0x300)).c_str(), "SRC_COLOR");
    EXPECT_STREQ(GetStringFromEnumBlendFunc(static_cast<EKIVBlendFunc>(2)).c_str(), "BLEND_FACTOR");
    EXPECT_STREQ(GetStringFromEnumBlendFunc(static_cast<EKIVBlendFunc>(0x309)).c_str(), "");
    EXPECT_EQ(GetEnumFromStringBlendFunc(CMOXTString("ONE_MINUS_CONSTANT_ALPHA")), 0x8004u);
    // Lookup by name is case-sensitive, and an unknown name gives the same answer as a real
    // "ZERO", so a caller cannot tell the two apart from the result.
    EXPECT_EQ(GetEnumFromStringBlendFunc(CMOXTString("one")), EKIVBlendFuncZero);
    EXPECT_EQ(GetEnumFromStringBlendFunc(CMOXTString("NOT_A_FACTOR")), EKIVBlendFuncZero);
    // The round trip holds only while no name or value in the table occurs twice with different
    // partners; a new row must keep to that.
    for (const SBlendFuncName& row : c_pBlendFuncNames)
        EXPECT_EQ(GetEnumFromStringBlendFunc(GetStringFromEnumBlendFunc(row.value)), row.value) << row.name;

    EXPECT_STREQ(GetStringFromEnumBlendOp(static_cast<EKIVBlendOp>(0x8009)).c_str(), "");
    EXPECT_STREQ(GetStringFromEnumBlendOp(EKIVBlendOpReverseSubtract).c_str(), "REVERSE_SUBTRACT");
    EXPECT_EQ(GetEnumFromStringBlendOp(CMOXTString("MAX")), EKIVBlendOpMax);
    EXPECT_EQ(GetEnumFromStringBlendOp(CMOXTString("")), EKIVBlendOpAdd);

    EXPECT_EQ(GetNumberOfDataTypes(), 19u);
    EXPECT_STREQ(GetStringFromEnumDataType(EMOXTDataTypeUnsignedInt).c_str(), "UnsignedInt");
    EXPECT_STREQ(GetStringFromEnumDataType(EMOXTDataTypeABGR).c_str(), "ABGR");
    EXPECT_STREQ(GetStringFromEnumDataType(EMOXTDataTypeNone).c_str(), "None");
    EXPECT_STREQ(GetStringFromEnumDataType(static_cast<EMOXTDataType>(19)).c_str(), "");
    EXPECT_EQ(GetEnumFromStringDataType(CMOXTString("DEC3N")), EMOXTDataTypeDEC3N);
    EXPECT_EQ(GetEnumFromStringDataType(CMOXTString("float")), EMOXTDataTypeNone);
    // The 19 types are numbered 0 to 18 without a gap, so each must have a name of its own to come
    // back as itself; 19 is the first value with an empty name.
    for (uint32_t t = 0; t <= 18; ++t)
    {
        EMOXTDataType type = static_cast<EMOXTDataType>(t);
        EXPECT_EQ(GetEnumFromStringDataType(GetStringFromEnumDataType(type)), type) << t;
    }
    // These two look at the table by position, so inserting or moving a row breaks them even when
    // lookups by name still work.
    EXPECT_EQ(c_pDataTypeNames[3].value, EMOXTDataTypeUnsignedInt);
    EXPECT_EQ(c_pDataTypeNames[9].size, 0u);

    EXPECT_EQ(GetNumberOfLightTypes(), 3u);
    EXPECT_STREQ(GetStringFromEnumLightType(EKIVLightTypeSpot).c_str(), "Spot");
    EXPECT_STREQ(GetStringFromEnumLightType(static_cast<EKIVLightType>(3)).c_str(), "");
    EXPECT_EQ(GetEnumFromStringLightType(CMOXTString("Directional")), EKIVLightTypeDirectional);
    EXPECT_EQ(GetEnumFromStringLightType(CMOXTString("Sun")), EKIVLightTypePoint);
}

TEST(KIVUtils, BoundingBoxes)
{
    MOXTBOUNDINGBOX_TAG box = Box({-1, -2, -3}, {1, 2, 3});
    // The box is centred on the origin, so the radius is the distance to (-1, -2, -3): the root of
    // 1 + 4 + 9.
    EXPECT_FLOAT_EQ(BoundingBoxRadius(box), std::sqrt(14.0f));
    MOXTVec3 c = BoundingBoxCentre(Box({0, 0, 0}, {2, 4, 6}));
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
    EXPECT_FLOAT_EQ(c.z, 3.0f);
    // The radius is measured to the first corner only, not the farthest.
    MOXTBOUNDINGBOX_TAG skew = box;
    skew.Point[7] = {100, 100, 100};
    // The centre is taken from the function itself, so this check concerns only the distance from
    // Point[0] to it and not how the centre is found.
    MOXTVec3 sc = BoundingBoxCentre(skew);
    float dx = -1 - sc.x, dy = -2 - sc.y, dz = -3 - sc.z;
    EXPECT_FLOAT_EQ(BoundingBoxRadius(skew), std::sqrt(dx * dx + dy * dy + dz * dz));

    MOXTMat4 m;
    MOXTMatrixTranslationF(m, 10, 20, 30);
    MOXTMATRIXf s;
    MOXTMatrixScalingF(s, 2, 2, 2);
    // The order matters: x = 1 becomes 2 * 1 + 10 = 12, while moving first would give 2 * (1 + 10)
    // = 22. m is both input and result here, so the multiplication must not overwrite what it
    // still has to read.
    MOXTMatrixMultiplyF(m, s, m); // scale, then move
    MOXTBOUNDINGBOX_TAG out;
    BoundingBoxTransform(out, box, m);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(out.Point[i].x, 2 * box.Point[i].x + 10) << i;
        EXPECT_FLOAT_EQ(out.Point[i].y, 2 * box.Point[i].y + 20) << i;
        EXPECT_FLOAT_EQ(out.Point[i].z, 2 * box.Point[i].z + 30) << i;
    }
}

TEST(KIVUtils, InvertQuaternionsFlipsVectorPartsOfEveryKey)
{
    CMOXTModelKIV model;
    model.numFrames = 3;
    model.numNodes = 4;
    model.nodes = static_cast<SKIVNode*>(std::calloc(4, sizeof(SKIVNode)));
    // calloc leaves 0, which would name node 0 as the parent of every node, itself included.
    for (uint32_t i = 0; i < 4; ++i)
        model.nodes[i].parentIndex = -1;
    // Node 0: one static key. Node 1: three animated keys. Node 2: indexed keys
    // (frames share key 0, so the array holds two). Node 3: no rotations.
    model.nodes[0].rotations = CFloats({0.1f, -0.2f, 0.3f, 0.9f});
    model.nodes[1].animationFlags = MOXTKIVAnimRotation;
    model.nodes[1].rotations = CFloats({1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -0.0f, 9});
    model.nodes[2].animationFlags = MOXTKIVAnimRotation;
    // Frames 0 and 2 both use the first key, which must be flipped once. A loop over frames would
    // flip it twice and leave it as it was.
    model.nodes[2].rotationIndices = CUInts({0, 4, 0});
    model.nodes[2].rotations = CFloats({1, 1, 1, 1, 2, 2, 2, 2});
    // The flag says animated while rotations stays null from calloc, so the inversion has to check
    // the pointer and not just the flag.
    model.nodes[3].animationFlags = MOXTKIVAnimRotation;
    // Comes after the nodes are filled, since it prepares the model from them.
    ASSERT_EQ(model.InitImpl(), 0);

    InvertQuaternions(&model);
    const float n0[] = {-0.1f, 0.2f, -0.3f, 0.9f};
    const float n1[] = {-1, -2, -3, 4, -5, -6, -7, 8, 1, 2, 0.0f, 9};
    const float n2[] = {-1, -1, -1, 1, -2, -2, -2, 2};
    // memcmp compares bits, so it tells -0 from +0, which == would not.
    EXPECT_EQ(std::memcmp(model.nodes[0].rotations, n0, sizeof(n0)), 0);
    EXPECT_EQ(std::memcmp(model.nodes[1].rotations, n1, sizeof(n1)), 0); // -0 becomes +0: the sign bit flips
    EXPECT_EQ(std::memcmp(model.nodes[2].rotations, n2, sizeof(n2)), 0);

    // The caches follow: frame 0 of node 0 now rotates the other way.
    MOXTMat4 inverted = model.GetRotationMatrix(model.nodes[0]);
    InvertQuaternions(&model);
    MOXTMat4 original = model.GetRotationMatrix(model.nodes[0]);
    // Negating the vector part reverses the rotation, and the matrix of the reverse rotation is
    // the transpose: element 1 of one equals element 4 of the other.
    EXPECT_NEAR(inverted.f[1], original.f[4], 1e-5f);
    EXPECT_NEAR(inverted.f[4], original.f[1], 1e-5f);
    // Inverting twice only flips sign bits back, so the first key returns exactly, with no
    // rounding.
    const float back[] = {0.1f, -0.2f, 0.3f, 0.9f};
    EXPECT_EQ(std::memcmp(model.nodes[0].rotations, back, sizeof(back)), 0);

    // A null model must be accepted and ignored; the check is that the call returns.
    InvertQuaternions(nullptr);
}
