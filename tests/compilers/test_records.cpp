/*
 * Checks the plain records that the compiler classes pass around: the table of file extensions,
 * and the start values of a compile's input and output. The table is compared row by row with a
 * literal copy, so a change to its order, texts or stage numbers has to be made in both places.
 * The output test goes from the defaults to inserting marks, splits marks back into line and flag,
 * and ends with a copy of the record.
 */
#include "compilers/CompileInputData.h"
#include "compilers/CompileOutput.h"
#include "compilers/CompilerWisdom.h"

#include <gtest/gtest.h>

using CompilerWisdom::sk_fileExtensionList;

TEST(ExtensionTable, RowsInOrder)
{
    struct Row
    {
        QStringList extensions;
        const char* description;
        // Held as a plain number, so renumbering the enumerators fails the test even when each row
        // still names the right one.
        int stage;
    };
    const Row expected[] = {
        {{"txt"}, "Plain text", 0},
        {{"vsh", "vs", "vert"}, "GLSL ES Vertex Shader", 1},
        {{"fsh", "fs", "frag"}, "GLSL ES Fragment Shader", 2},
        {{"csh"}, "GLSL ES Compute Shader", 3},
        {{"gsh"}, "GLSL ES Geometry Shader", 4},
        {{"tesh"}, "GLSL ES Tessellation Evaluation Shader", 5},
        {{"tcsh"}, "GLSL ES Tessellation Control Shader", 6},
        {{"ray"}, "GLSL ES Ray Shader", 7},
        {{"frame"}, "GLSL ES Frame Shader", 8},
        {{"cl", "ocl"}, "OpenCL Kernel", 9},
        {{"jex"}, "Talvora Effect File", 10},
    };
    // A fatal check, because the loop below indexes 11 rows and would run past the end of a
    // shorter table.
    ASSERT_EQ(sk_fileExtensionList.size(), 11);
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sk_fileExtensionList[i].extensions, expected[i].extensions);
        EXPECT_EQ(sk_fileExtensionList[i].description, QString::fromLatin1(expected[i].description));
        EXPECT_EQ(static_cast<int>(sk_fileExtensionList[i].stage), expected[i].stage);
    }
    // XML effects are a kind of input without a row of their own; the jex extension belongs to
    // stage 10.
    for (const auto& row : sk_fileExtensionList)
        EXPECT_NE(row.stage, CompilerWisdom::JexXml);
}

TEST(CompileOutput, DefaultsAndMarkedLines)
{
    CompileOutput output;
    EXPECT_EQ(output.id, 0);
    EXPECT_FALSE(output.success);
    EXPECT_EQ(output.exitCode, 0);
    EXPECT_EQ(output.firstLine, 0);
    EXPECT_EQ(output.processResult, 0);
    EXPECT_TRUE(output.log.isEmpty() && output.lineCycles.isEmpty() && output.markedLines.isEmpty() &&
                output.profileRows.isEmpty() && output.shaderName.isEmpty());

    // An error and a warning on one line are two separate marks.
    output.markedLines.insert(7 | CompileOutput::c_errorFlag);
    output.markedLines.insert(7 | CompileOutput::c_warningFlag);
    // The error mark is already in the set, so the size stays at 2.
    output.markedLines.insert(7 | CompileOutput::c_errorFlag);
    EXPECT_EQ(output.markedLines.size(), 2);
    // The flags lie above every line a mark holds: line 7 and line 65543 (7 + 65536), or
    // any other, never share a value.
    for (const unsigned int flag : {CompileOutput::c_errorFlag, CompileOutput::c_warningFlag})
    {
        EXPECT_EQ(flag & CompileOutput::c_lineMask, 0u);
        EXPECT_EQ(CompileOutput::markLine(7 | flag), 7u);
        EXPECT_EQ(CompileOutput::markFlag(7 | flag), flag);
        // The largest line the mask can hold has to come back whole as well.
        EXPECT_EQ(CompileOutput::markLine(CompileOutput::c_lineMask | flag), CompileOutput::c_lineMask);
    }
    EXPECT_NE(CompileOutput::c_errorFlag, CompileOutput::c_warningFlag);
    EXPECT_NE(7 | CompileOutput::c_errorFlag, 65543 | CompileOutput::c_errorFlag);

    // Clearing the copy's marks must leave the original's two in place.
    CompileOutput copy = output;
    copy.markedLines.clear();
    EXPECT_EQ(output.markedLines.size(), 2);
}

TEST(CompileInputData, Defaults)
{
    CompileInputData input;
    EXPECT_EQ(input.id, 0);
    EXPECT_EQ(input.kind, CompilerWisdom::PlainText);
    EXPECT_TRUE(input.options.isEmpty());
}
