// The shader files a text effect names, as the compile and the effect's own load read them: the
// same file for the same name, the one the kernel opens from the effect's folder, where a folder
// that is a symbolic link and ".." make that another file than the name tidied as text.

#include "compilers/CCompiler.h"

#include "support/CompilerTestSupport.h"
#include "support/FakeCompilerFixture.h"
#include "support/TestConfiguration.h"

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTString.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{

const char c_effect[] = "[HEADER]\n"
                        "VERSION 01.00.00.00\n"
                        "[/HEADER]\n"
                        "[VERTEXSHADER]\n"
                        "NAME Vert\n"
                        "[GLSL_CODE]\n"
                        "void main() { gl_Position = vec4(0.0); }\n"
                        "[/GLSL_CODE]\n"
                        "[/VERTEXSHADER]\n"
                        "[FRAGMENTSHADER]\n"
                        "NAME Frag\n"
                        "FILE lib/../common/shader.fsh\n"
                        "[/FRAGMENTSHADER]\n"
                        "[EFFECT]\n"
                        "NAME Main\n"
                        "VERTEXSHADER Vert\n"
                        "FRAGMENTSHADER Frag\n"
                        "[/EFFECT]\n";

const QByteArray c_kernels = "void main() { gl_FragColor = vec4(1.0); } // the kernel's file\n";
const QByteArray c_tidied = "void main() { gl_FragColor = vec4(0.0); } // the tidied name's file\n";

// The fragment shader's code as the effect's load reads it: the effect parsed from its file,
// whatever folder is current.
QByteArray LoadedFragment(const QString& effectFolder)
{
    CMOXTJEXParser parser;
    CMOXTString error;
    const uint32_t result =
        parser.ParseFromFile(QFile::encodeName(effectFolder + QStringLiteral("/effect.pfx")).constData(), &error);
    EXPECT_EQ(result, 0u) << (error.c_str() ? error.c_str() : "");
    if (result != 0 || parser.GetNumberFragmentShaders() != 1)
        return QByteArray("<not loaded>");
    const char* code = parser.GetFragmentShader(0).code;
    return code ? QByteArray(code) : QByteArray("<no code>");
}

class EffectFilesTest : public moxtest::FakeCompilerTest
{
};

} // namespace

// "lib" leads to a folder elsewhere: "lib/../common" is "common" beside that folder for the
// kernel, and "common" in the effect's folder for the text tidied. Whether or not the tidied
// name's file exists, the compiler is handed what the load reads.
TEST_F(EffectFilesTest, TheCompileReadsTheFileTheEffectsLoadReads)
{
    const struct
    {
        const char* what;
        bool tidiedFileExists;
    } cases[] = {
        {"both files exist", true},
        {"only the kernel's file exists", false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString root = m_scratch.path(QStringLiteral("layout%1").arg(++n));
        const QString effects = root + QStringLiteral("/effects");
        ASSERT_TRUE(QDir().mkpath(effects));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/elsewhere/lib")));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/elsewhere/common")));
        ASSERT_EQ(
            ::symlink("../elsewhere/lib", QFile::encodeName(effects + QStringLiteral("/lib")).constData()),
            0);
        ASSERT_TRUE(moxtest::writeFile(root + QStringLiteral("/elsewhere/common/shader.fsh"), c_kernels));
        if (c.tidiedFileExists)
        {
            ASSERT_TRUE(QDir().mkpath(effects + QStringLiteral("/common")));
            ASSERT_TRUE(moxtest::writeFile(effects + QStringLiteral("/common/shader.fsh"), c_tidied));
        }
        ASSERT_TRUE(moxtest::writeFile(effects + QStringLiteral("/effect.pfx"), c_effect));

        EXPECT_EQ(LoadedFragment(effects).toStdString(), c_kernels.toStdString()) << "the effect's load";

        QList<CompileOutput> results;
        CCompiler compiler;
        QObject::connect(&compiler, &CCompiler::sig_compileFinished,
                         [&results](const CompileOutput& output) { results.append(output); });
        CompileInputData input = request(CompilerWisdom::JexText);
        input.source = QString::fromUtf8(c_effect);
        input.directory = effects;
        compiler.runCompile(new moxtest::CTestTarsk, input);
        ASSERT_EQ(results.size(), 2) << results.value(0).log.toStdString();
        for (const CompileOutput& result : results)
            EXPECT_FALSE(result.log.contains(QStringLiteral("Error loading file")))
                << result.log.toStdString();
        EXPECT_EQ(results[1].shaderName, QStringLiteral("Frag"));
        // The fake copies each source it compiles; the fragment shader is compiled last.
        EXPECT_EQ(moxtest::readFile(file("source-copy")).toStdString(), c_kernels.toStdString())
            << "the compile";
    }
}

// A shader file the compile cannot read is named as the effect's load names it, by the path it
// was looked for as in the effect's folder, whether it is missing or too large.
TEST_F(EffectFilesTest, TheCompileNamesAnUnreadableShaderFileByThePathLookedFor)
{
    const QString effects = m_scratch.path(QStringLiteral("unreadable/effects"));
    // The effect names it "lib/../common/shader.fsh": "lib" a plain folder here.
    ASSERT_TRUE(QDir().mkpath(effects + QStringLiteral("/common")));
    ASSERT_TRUE(QDir().mkpath(effects + QStringLiteral("/lib")));
    const QString big = effects + QStringLiteral("/common/shader.fsh");
    ASSERT_TRUE(moxtest::writeFile(big, c_kernels));
    const struct
    {
        const char* what;
        qint64 size; ///< < 0: no file
        QString reason;
    } cases[] = {
        {"too large", qint64(CMOXTJEXParser::ShaderFileSizeLimit()) + 1, QStringLiteral("too large to open")},
        {"missing", -1, QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.size < 0)
            ASSERT_TRUE(QFile::remove(big));
        else
            ASSERT_TRUE(QFile::resize(big, c.size));
        QList<CompileOutput> results;
        CCompiler compiler;
        QObject::connect(&compiler, &CCompiler::sig_compileFinished,
                         [&results](const CompileOutput& output) { results.append(output); });
        CompileInputData input = request(CompilerWisdom::JexText);
        input.source = QString::fromUtf8(c_effect);
        input.directory = effects;
        compiler.runCompile(new moxtest::CTestTarsk, input);
        ASSERT_FALSE(results.isEmpty());
        EXPECT_FALSE(results[0].success);
        EXPECT_TRUE(results[0].log.startsWith(QStringLiteral("Error loading file '") + effects +
                                              QStringLiteral("/common/shader.fsh' in [FRAGMENTSHADER] on line 12: ") +
                                              c.reason))
            << results[0].log.toStdString();
    }
}
