/*
 * Checks the table of built-in uniform semantics, by itself and against what the parser produces.
 * The first test fixes which id and name sit in which row, the second looks rows up by name and by
 * id, and the third parses a small effect and feeds the semantic names it yields into the name
 * lookup. Row and id are separate numberings, so a changed table has to keep both the row order
 * and the ids.
 */
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXSemantics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(JEXSemantics, StoredRowOrder)
{
    const SMOXTJEXUniformSemantic* rows = MOXTJEXSemanticsGetSemanticList();
    ASSERT_EQ(c_uiNumBuiltInSemantics, 62u);
    // Ids for rows 23 to 37, the stretch where row and id part: row 23 holds id 29, rows 24 to 29
    // hold 23 to 28, rows 30 to 34 hold 33 to 37, and rows 35 to 37 hold 30 to 32.
    const uint32_t permuted[15] = {29, 23, 24, 25, 26, 27, 28, 33, 34, 35, 36, 37, 30, 31, 32};
    std::set<uint32_t> ids;
    std::set<std::string> names;
    for (unsigned int row = 0; row < 62; ++row)
    {
        const uint32_t expected = row >= 23 && row <= 37 ? permuted[row - 23] : row;
        EXPECT_EQ(rows[row].id, expected) << row;
        ids.insert(rows[row].id);
        names.insert(rows[row].name);
    }
    EXPECT_EQ(ids.size(), 62u);
    EXPECT_EQ(names.size(), 62u);
    EXPECT_STREQ(rows[23].name, "UNPACKMATRIX");
    EXPECT_STREQ(rows[22].name, "WORLDVIEWPROJECTIONIT");
    EXPECT_STREQ(rows[30].name, "MATERIALOPACITY");
    EXPECT_STREQ(rows[35].name, "BONECOUNT");
    EXPECT_STREQ(rows[37].name, "BONEMATRIXARRAYIT");
    EXPECT_STREQ(rows[38].name, "LIGHTCOLOR");
    EXPECT_STREQ(rows[61].name, "RANDOM");
}

TEST(JEXSemantics, LookupByNameAndId)
{
    struct Case
    {
        const char* name;
        int id;
    } cases[] = {
        {"POSITION", 0},
        {"WORLDVIEWPROJECTION", 20},
        {"worldviewprojection", -1},
        {"UNPACKMATRIX", 29},
        {"TEXTURE", 49},
        {"TIME2PI", 57},
        {"TIME2PITAN", 60},
        {"TEXTURE3", -1},
        {"", -1},
        {"BONEMATRIXARRAYIT", 32},
    };
    for (const Case& c : cases)
    {
        const SMOXTJEXUniformSemantic* row = MOXTJEXSemanticsFindByName(c.name);
        // Null becomes -1, so names that must not be found fit in the same table as the ids.
        EXPECT_EQ(row ? static_cast<int>(row->id) : -1, c.id) << c.name;
    }
    EXPECT_EQ(MOXTJEXSemanticsFindByName(nullptr), nullptr);
    for (uint32_t id = 0; id < 62; ++id)
    {
        const SMOXTJEXUniformSemantic* row = MOXTJEXSemanticsFindById(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->id, id);
        // Compares addresses: both lookups must hand out the same row, not an equal copy.
        EXPECT_EQ(MOXTJEXSemanticsFindByName(row->name), row);
    }
    EXPECT_EQ(MOXTJEXSemanticsFindById(62), nullptr);
}

TEST(JEXSemantics, ParsedSemanticsResolve)
{
    const std::string text =
        "[TEXTURES]\nFILE t t.mox\n[/TEXTURES]\n"
        "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
        "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
        "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\nTEXTURE 3 t\n"
        "UNIFORM a TEXTURE3\nUNIFORM b TIME2PI\nUNIFORM c TIME2PI1\nUNIFORM d WORLDVIEWPROJECTION\n"
        "UNIFORM e worldviewprojection\n[/EFFECT]\n";
    CMOXTJEXParser parser;
    CMOXTString error;
    ASSERT_EQ(parser.ParseFromMemory(text.c_str(), &error), 0u) << error.c_str();
    const CMOXTArray<SMOXTJEXParserSemantic>& uniforms = parser.GetEffect(0).uniforms;
    struct Case
    {
        int id;
        uint32_t index;
    } expected[] = {{49, 3}, {57, 0}, {57, 1}, {20, 0}, {-1, 0}};
    ASSERT_EQ(uniforms.GetSize(), 5u);
    for (unsigned int i = 0; i < 5; ++i)
    {
        // The last uniform parses without error although no row has its name; the parser keeps the
        // name as written and the lookup turns it down.
        const SMOXTJEXUniformSemantic* row = MOXTJEXSemanticsFindByName(uniforms[i].semanticName);
        EXPECT_EQ(row ? static_cast<int>(row->id) : -1, expected[i].id) << uniforms[i].variableName;
        EXPECT_EQ(uniforms[i].semanticIndex, expected[i].index) << uniforms[i].variableName;
    }
}
