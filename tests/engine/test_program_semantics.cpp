/*
 * Checks the engine's 11 shader semantics together with the toolkit's 62, whose ids they continue
 * from 62 to 72. Descriptions and the printed listing follow the combined table, toolkit rows
 * first and engine rows after them. Row number and id agree for the engine's rows but not for
 * every toolkit row, so lookups go by id. The last test covers the type names given to shader
 * variables.
 */
#include "engine/ProgramSemantics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A line feed at the very end adds no line here, which is why the listing test looks at the last
// character itself.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(ProgramSemantics, EngineTableFollowsTheToolkitIds)
{
    const SUniformSemantic* table = nullptr;
    ASSERT_EQ(GetKalmirSemantics(&table), 11u);
    ASSERT_EQ(table, c_psKalmirSemantics);
    const char* names[] = {"GEOMETRYCOUNTER", "LASTTIME",       "ELAPSEDTIME",    "BOUNDINGCENTER",
                           "BOUNDINGSPHERERADIUS", "BOUNDINGBOXSIZE", "BOUNDINGBOXMIN", "BOUNDINGBOXMAX",
                           "MOUSEPOSITION",   "LEFTMOUSEDOWN",  "RIGHTMOUSEDOWN"};
    for (unsigned i = 0; i < 11; ++i)
    {
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_EQ(table[i].id, 62 + i);
        EXPECT_EQ(GetUniformSemantic(62 + i), &table[i]);
    }
    EXPECT_STREQ(GetUniformSemantic(29)->name, "UNPACKMATRIX");
    EXPECT_STREQ(GetUniformSemantic(0)->name, "POSITION");
    // Ids end at 72, so 73 is the first without an entry.
    EXPECT_EQ(GetUniformSemantic(73), nullptr);
}

TEST(ProgramSemantics, DescriptionRowsFollowTheCombinedTable)
{
    const SUniformSemantic* builtIn = MOXTJEXSemanticsGetSemanticList();
    for (unsigned k = 0; k < c_uiNumAllSemantics; ++k)
    {
        // Row 66, for example, takes entry 66 - 62 = 4 of the engine table.
        const uint32_t id = k < 62 ? builtIn[k].id : c_psKalmirSemantics[k - 62].id;
        EXPECT_EQ(c_psSemanticDesc[k].id, id) << "row " << k;
        EXPECT_EQ(std::strncmp(c_psSemanticDesc[k].description.c_str(), " - ", 3), 0) << "row " << k;
        EXPECT_EQ(GetUniformSemanticDescription(id), &c_psSemanticDesc[k]) << "row " << k;
    }
    // Row and id part ways among the toolkit's rows: id 29 sits in row 23.
    EXPECT_EQ(GetUniformSemanticDescription(29), &c_psSemanticDesc[23]);
    EXPECT_EQ(GetUniformSemanticDescription(73), nullptr);

    // Indexed rows are the ones used with a number after the name.
    std::vector<uint32_t> indexed;
    for (const SSemanticDescription& row : c_psSemanticDesc)
        if (row.indexed)
            indexed.push_back(row.id);
    EXPECT_EQ(indexed, (std::vector<uint32_t>{4, 38, 39, 40, 41, 42, 43, 44, 45, 46, 49}));
    EXPECT_STREQ(GetUniformSemanticDescription(49)->valueType.c_str(), "sampler2D;samplerCube");
}

TEST(ProgramSemantics, ListingLines)
{
    const std::string list = GetSemanticsList().c_str();
    ASSERT_FALSE(list.empty());
    EXPECT_NE(list.back(), '\n');
    const std::vector<std::string> lines = Lines(list);
    ASSERT_EQ(lines.size(), 73u);
    EXPECT_EQ(lines[0], "POSITION ............... vec4 - Position Attribute");
    EXPECT_EQ(lines[23], "UNPACKMATRIX ........... mat4 - Matrix used to scale and offset vertex positions if the "
                         "data has been exported with an unpack matrix");
    EXPECT_EQ(lines[49], "TEXTURE ................ sampler2D;samplerCube - Sampler for texture. Example TEXTURE2");
    EXPECT_EQ(lines[66], "BOUNDINGSPHERERADIUS ... float - Bounding sphere radius");
    EXPECT_EQ(lines[72], "RIGHTMOUSEDOWN ......... vec4 - The right mouse down state, and its position at that "
                         "time (x, y, isdown, timedown)");
    // Dots fill each name up to column 23 so that the types line up at column 25: a name of 8
    // letters gets 15 dots, one of 20 letters gets 3.
    for (const std::string& line : lines)
        EXPECT_EQ(line.substr(23, 2), ". ") << line;
}

TEST(ProgramSemantics, ShaderVariableDataTypes)
{
    struct SCase
    {
        SGenericUniformDesc desc;
        const char* type;
    };
    const uint32_t any = SGenericUniformDesc::c_any;
    // The numbers are kind, component type, rows and columns. A vector takes its size from the
    // rows; a matrix needs a square size for a definite name, so 3 by 4 gives mat?. Component type
    // 6 has no scalar name, yet a vector of it still reads as vec2.
    const SCase cases[] = {
        {{0, 0, 1, 1}, "bool"},        {{0, 1, 1, 1}, "int"},        {{0, 2, 1, 1}, "float"},
        {{0, 6, 1, 1}, "unknown"},     {{1, 0, 3, 1}, "bvec3"},      {{1, 1, 4, 1}, "ivec4"},
        {{1, 2, 3, 1}, "vec3"},        {{1, 6, 2, 1}, "vec2"},       {{2, 2, 2, 2}, "mat2"},
        {{2, 2, 3, 3}, "mat3"},        {{2, 2, 4, 4}, "mat4"},       {{2, 2, 3, 4}, "mat?"},
        {{2, 2, any, any}, "mat?"},    {{4, 2, 4, 1}, "vec4"},       {{4, 2, 3, 1}, "vec3"},
        {{4, 2, any, 1}, "unknown"},   {{3, 2, 3, 1}, "unknown"},    {{6, 6, any, any}, "unknown"},
    };
    for (const SCase& c : cases)
    {
        // Filled beforehand to show that the name replaces the old text and is not added to it.
        CMOXTString out("previous");
        UtilGetShaderVariableDataType(c.desc, out);
        EXPECT_STREQ(out.c_str(), c.type) << c.desc.kind << "/" << c.desc.componentType << "/" << c.desc.rows;
    }
}
