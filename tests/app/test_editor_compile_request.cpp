// The compile request the main window makes of an editor panel, without a
// window: the kind a panel's text is compiled as, from its language mode and
// its file's suffix, and the request's fields.

#include "app/EditorCompileRequest.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace
{
using CompilerWisdom::ShaderStage;

TEST(EditorCompileKind, AShaderFileIsItsStageAnEffectAnEffectAndAnythingElseNothing)
{
    const struct
    {
        ESyntaxMode::Type mode;
        const char* file;
        ShaderStage kind;
    } cases[] = {
        // Effects, as ever, whatever their name.
        {ESyntaxMode::JEX2, "/fx/effect.jex", CompilerWisdom::JexText},
        {ESyntaxMode::JEX2, "/fx/a.jex.vert.jex", CompilerWisdom::JexText},
        // Shader files: every suffix the table gives a stage, in any case, after any dots.
        {ESyntaxMode::GLSL, "/s/shader.vert", CompilerWisdom::Vertex},
        {ESyntaxMode::GLSL, "/s/shader.vsh", CompilerWisdom::Vertex},
        {ESyntaxMode::GLSL, "/s/shader.vs", CompilerWisdom::Vertex},
        {ESyntaxMode::GLSL, "/s/Shader.VERT", CompilerWisdom::Vertex},
        {ESyntaxMode::GLSL, "/s/shader.frag", CompilerWisdom::Fragment},
        {ESyntaxMode::GLSL, "/s/shader.fsh", CompilerWisdom::Fragment},
        {ESyntaxMode::GLSL, "/s/shader.fs", CompilerWisdom::Fragment},
        {ESyntaxMode::GLSL, "/s/blur.pass2.frag", CompilerWisdom::Fragment},
        {ESyntaxMode::GLSL, "/s/shader.csh", CompilerWisdom::Compute},
        {ESyntaxMode::GLSL, "/s/shader.tcsh", CompilerWisdom::TessControl},
        // A capital .JEX keeps the GLSL mode, but the file is still an effect.
        {ESyntaxMode::GLSL, "/fx/Effect.JEX", CompilerWisdom::JexText},
        // No stage named: nothing to compile.
        {ESyntaxMode::GLSL, "/s/shader.glsl", CompilerWisdom::PlainText},
        {ESyntaxMode::GLSL, "/s/notes.txt", CompilerWisdom::PlainText},
        {ESyntaxMode::GLSL, "/s/shader.vert.bak", CompilerWisdom::PlainText},
        {ESyntaxMode::GLSL, "/s/vert", CompilerWisdom::PlainText},
        {ESyntaxMode::GLSL, "/s.frag/shader", CompilerWisdom::PlainText},
        {ESyntaxMode::GLSL, "", CompilerWisdom::PlainText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorCompileKind(c.mode, QString::fromLatin1(c.file)), c.kind) << c.mode << " " << c.file;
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
} // namespace
