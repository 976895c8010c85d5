// The compile request the main window makes of an editor panel, without a
// window: the kind a panel's text is compiled as, from its file's suffix and,
// when that names nothing, its language mode; and the request's fields.

#include "app/EditorCompileRequest.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace
{
using CompilerWisdom::ShaderStage;

// The file's suffix names the kind whatever the tab's language mode, since a tab keeps its
// mode when saved under another name; the mode speaks only for a suffix that names nothing.
TEST(EditorCompileKind, TheFilesSuffixDecidesInEveryModeAndTheModeOnlyWhenItNamesNothing)
{
    const ShaderStage none = CompilerWisdom::PlainText;
    const ShaderStage effect = CompilerWisdom::JexText;
    const ShaderStage kernel = CompilerWisdom::OpenCLKernel;
    const struct
    {
        const char* file;
        ShaderStage glsl;   // in GLSL mode
        ShaderStage openCL; // in OpenCL mode
        ShaderStage jex;    // in JEX2 mode, and any other mode
    } cases[] = {
        // Every suffix the table gives a kind, in any case, after any dots.
        {"/s/shader.vert", CompilerWisdom::Vertex, CompilerWisdom::Vertex, CompilerWisdom::Vertex},
        {"/s/shader.vsh", CompilerWisdom::Vertex, CompilerWisdom::Vertex, CompilerWisdom::Vertex},
        {"/s/shader.vs", CompilerWisdom::Vertex, CompilerWisdom::Vertex, CompilerWisdom::Vertex},
        {"/s/Shader.VERT", CompilerWisdom::Vertex, CompilerWisdom::Vertex, CompilerWisdom::Vertex},
        {"/s/start.frag", CompilerWisdom::Fragment, CompilerWisdom::Fragment, CompilerWisdom::Fragment},
        {"/s/shader.fsh", CompilerWisdom::Fragment, CompilerWisdom::Fragment, CompilerWisdom::Fragment},
        {"/s/shader.fs", CompilerWisdom::Fragment, CompilerWisdom::Fragment, CompilerWisdom::Fragment},
        {"/s/blur.pass2.frag", CompilerWisdom::Fragment, CompilerWisdom::Fragment, CompilerWisdom::Fragment},
        {"/s/shader.csh", CompilerWisdom::Compute, CompilerWisdom::Compute, CompilerWisdom::Compute},
        {"/s/shader.gsh", CompilerWisdom::Geometry, CompilerWisdom::Geometry, CompilerWisdom::Geometry},
        {"/s/shader.tesh", CompilerWisdom::TessEvaluation, CompilerWisdom::TessEvaluation,
         CompilerWisdom::TessEvaluation},
        {"/s/shader.tcsh", CompilerWisdom::TessControl, CompilerWisdom::TessControl,
         CompilerWisdom::TessControl},
        {"/s/shader.ray", CompilerWisdom::Ray, CompilerWisdom::Ray, CompilerWisdom::Ray},
        {"/s/shader.frame", CompilerWisdom::Frame, CompilerWisdom::Frame, CompilerWisdom::Frame},
        {"/k/kernel.cl", kernel, kernel, kernel},
        {"/k/kernel.ocl", kernel, kernel, kernel},
        {"/k/Kernel.CL", kernel, kernel, kernel},
        {"/fx/effect.jex", effect, effect, effect},
        {"/fx/Effect.JEX", effect, effect, effect},
        {"/fx/a.jex.vert.jex", effect, effect, effect},
        // Suffixes that name nothing: the mode decides.
        {"", none, kernel, effect},
        {"/s/shader.glsl", none, kernel, effect},
        {"/s/notes.txt", none, kernel, effect},
        {"/k/kernel.cl.txt", none, kernel, effect},
        {"/s/shader.vert.bak", none, kernel, effect},
        {"/s/vert", none, kernel, effect},
        {"/s.frag/shader", none, kernel, effect},
    };
    for (const auto& c : cases)
    {
        const QString file = QString::fromLatin1(c.file);
        EXPECT_EQ(EditorCompileKind(ESyntaxMode::GLSL, file), c.glsl) << c.file;
        EXPECT_EQ(EditorCompileKind(ESyntaxMode::OpenCL, file), c.openCL) << c.file;
        for (ESyntaxMode::Type mode : {ESyntaxMode::JEX2, ESyntaxMode::PlainText, ESyntaxMode::HLSL,
                                       ESyntaxMode::JEX3, ESyntaxMode::KVN_ray_tracing})
            EXPECT_EQ(EditorCompileKind(mode, file), c.jex) << mode << " " << c.file;
    }
}

TEST(EditorCompileRequest, CarriesTheTextAsTheKindWithTheTwoOptions)
{
    const struct
    {
        const char* path;
        bool pathValid;
        ShaderStage kind;
    } cases[] = {{"", false, CompilerWisdom::JexText},
                 {"/opt/compilers/custom", true, CompilerWisdom::JexText},
                 {"", false, CompilerWisdom::Fragment}};
    for (const auto& c : cases)
    {
        const CompileInputData request = MakeEditorCompileRequest(
            1234, QStringLiteral("text"), QStringLiteral("/a/b/"), QString::fromLatin1(c.path), c.kind);
        EXPECT_EQ(request.id, 1234);
        EXPECT_EQ(request.source, QStringLiteral("text"));
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.directory, QStringLiteral("/a/b/"));
        ASSERT_EQ(request.options.size(), 2) << c.path;
        EXPECT_EQ(request.options.value(QStringLiteral("profile")), QVariant(true));
        ASSERT_TRUE(request.options.contains(QStringLiteral("customPath")));
        const QVariant path = request.options.value(QStringLiteral("customPath"));
        EXPECT_EQ(path.isValid(), c.pathValid) << c.path;
        if (c.pathValid)
        {
            EXPECT_EQ(path.toString(), QString::fromLatin1(c.path));
        }
    }
}
// The effect's tab marks the FILE line of a shader read from a file with the gravest of its
// messages and counts none of the file's cycles; the file's own tab takes the lines as they are,
// after its define lines.
TEST(EditorCompileMarks, TheEffectMarksTheEntryLineAndTheFileTakesItsOwnLines)
{
    const unsigned int error = CompileOutput::c_errorFlag;
    const unsigned int warning = CompileOutput::c_warningFlag;
    const struct
    {
        const char* name;
        QSet<unsigned int> marks; // of the file's lines
        qint32 entry;             // the effect's FILE line
        QSet<unsigned int> shown; // on the effect's lines
    } cases[] = {
        {"errors and a warning", {14 | error, 2 | warning, 30 | error}, 10, {10 | error}},
        {"warnings alone", {3 | warning, 4 | warning}, 14, {14 | warning}},
        {"a warning on an error's line", {7 | warning, 7 | error}, 10, {10 | error}},
        {"clean", {}, 10, {}},
        {"no entry line", {1 | error}, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileOutput output;
        output.id = 77;
        output.sourceFile = QStringLiteral("/fx/shaders/day.vsh");
        output.sourceLine = c.entry;
        output.markedLines = c.marks;
        output.lineCycles.insert(14, 9);
        const CompileOutput effect = EntryLineMarks(output);
        EXPECT_EQ(effect.markedLines, c.shown);
        EXPECT_TRUE(effect.lineCycles.isEmpty());
        EXPECT_EQ(effect.firstLine, 0);
        EXPECT_EQ(effect.id, 77);

        const CompileOutput file = SourceFileLines(output, 2);
        EXPECT_EQ(file.markedLines, c.marks);
        EXPECT_EQ(file.lineCycles, output.lineCycles);
        EXPECT_EQ(file.firstLine, 2);
    }
}
} // namespace
