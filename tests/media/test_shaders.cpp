// The shaders of the built-in effects and of the effect library compile without
// error through each offered compiler configuration and its stand-in offline
// compiler, the way the editor's compile pipeline compiles an effect file.

#include "support/MediaTestSupport.h"

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The effect texts as the program compiles them: the no-effect-file source with a
// texture put in, everything else as registered.
std::vector<std::pair<std::string, std::string>> EffectTexts()
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 0; i < CMOXTMemoryFileSystem::GetNumFiles(); ++i)
    {
        const std::string name = CMOXTMemoryFileSystem::GetFilename(i);
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jex") != 0)
            continue;
        std::string text = mediatest::RegisteredBytes(name.c_str());
        if (name == "OGLNoEffectFileShader.jex")
        {
            text.replace(text.find("TEXTUREA"), 8, "FILE texture mytexture LINEAR-LINEAR-NONE");
            text.replace(text.find("TEXTUREB"), 8, "TEXTURE 0 texture");
        }
        texts.emplace_back(name, text);
    }
    return texts;
}

bool CompilersPresent()
{
    for (const ICompilerConfiguration* c : CompilerWisdom::availableCompilers())
    {
        // The path comes quoted, ready for a command line.
        QString path = getPathToExecutable(c->getExecutable());
        path.remove(QLatin1Char('"'));
        if (!QFileInfo(path).isExecutable())
            return false;
    }
    return !CompilerWisdom::availableCompilers().isEmpty();
}

} // namespace

TEST(MediaShaders, EveryEffectCompilesWithEveryOfferedCompiler)
{
    if (!CompilersPresent())
        GTEST_SKIP() << "the stand-in offline compilers are not built";

    const auto texts = EffectTexts();
    ASSERT_EQ(texts.size(), 16u);
    CCompiler compiler;
    QList<CompileOutput> results;
    QObject::connect(&compiler, &CCompiler::sig_compileFinished,
                     [&results](const CompileOutput& output) { results.append(output); });

    for (const ICompilerConfiguration* configuration : CompilerWisdom::availableCompilers())
    {
        for (const auto& text : texts)
        {
            SCOPED_TRACE(configuration->getName().toStdString() + ": " + text.first);
            results.clear();
            CompileInputData input;
            input.id = 1;
            input.kind = CompilerWisdom::JexText;
            input.source = QString::fromStdString(text.second);
            // As the editor asks: the older compilers' results are successes
            // only with the profile they write for a shader they took.
            input.options.insert(QStringLiteral("profile"), true);
            compiler.runCompile(configuration->getInstance(), input);
            // One vertex and one fragment shader in every effect.
            ASSERT_EQ(results.size(), 2);
            for (const CompileOutput& r : results)
            {
                SCOPED_TRACE(r.shaderName.toStdString());
                EXPECT_TRUE(r.success) << r.log.toStdString();
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.processResult, 0);
                for (unsigned int mark : r.markedLines)
                    EXPECT_EQ(mark & CompileOutput::c_errorFlag, 0u) << r.log.toStdString();
                EXPECT_FALSE(r.log.contains(QStringLiteral("ERROR"))) << r.log.toStdString();
            }
        }
    }
}
