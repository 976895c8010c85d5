// XML effects compiled end to end through the newer-architecture stand-in
// compiler: which shaders of which API versions are compiled, in what order,
// where "file" elements are looked up, and what a refused document gives.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

const unsigned int E = CompileOutput::c_errorFlag;

class XmlSplitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        m_folderBefore = QDir::currentPath();
        // Direct, so the current directory is also read as each result is emitted.
        QObject::connect(
            &m_compiler, &CCompiler::sig_compileFinished, &m_compiler,
            [this](const CompileOutput& output)
            {
                m_results.append(output);
                m_foldersDuringCompile.append(QDir::currentPath());
            },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_scratch.leftovers().isEmpty()) << m_scratch.leftovers().join(' ').toStdString();
        EXPECT_EQ(QDir::currentPath(), m_folderBefore);
        ASSERT_FALSE(m_foldersDuringCompile.isEmpty());
        for (const QString& folder : m_foldersDuringCompile)
            EXPECT_EQ(folder, m_folderBefore);
        QDir::setCurrent(m_folderBefore);
    }

    void compile(const QString& text, const QString& directory = QString())
    {
        CompileInputData input;
        input.id = 11;
        input.kind = CompilerWisdom::JexXml;
        input.source = text;
        input.directory = directory;
        input.options.insert(QStringLiteral("profile"), true);
        // Another thread watches the current directory for the whole request,
        // the document's reading included.
        std::atomic<bool> done{false};
        std::set<std::string> seen;
        std::thread watcher(
            [&done, &seen]
            {
                char buffer[4096];
                do
                {
                    if (::getcwd(buffer, sizeof(buffer)))
                        seen.insert(buffer);
                } while (!done.load());
            });
        m_compiler.runCompile(CompilerWisdom::availableCompilers().at(2)->getInstance(), input);
        done = true;
        watcher.join();
        for (const std::string& folder : seen)
            m_foldersDuringCompile.append(QString::fromStdString(folder));
    }
    QStringList names() const
    {
        QStringList list;
        for (const CompileOutput& r : m_results)
            list.append(r.shaderName);
        return list;
    }

    moxtest::ScratchArea m_scratch;
    CCompiler m_compiler;
    QList<CompileOutput> m_results;
    QStringList m_foldersDuringCompile;
    QString m_folderBefore;
};

// Versions es2, es3 and the empty one. "Shade" has unversioned code and an es3
// piece that does not compile (its line 6, after the five shared lines); the
// fragment shader carries non-ASCII text in a comment before its last lines.
const char* const c_versionedEffect = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<jex>
  <shader name="Shade" type="vertex"><code>attribute vec4 inVertex;
void main()
{
    gl_Position = inVertex;
}
</code><code apiVersion="es3">void broken() { undeclaredThing = 1.0; }
</code></shader>
  <shader name="Paint" type="fragment"><code>precision mediump float;
// Farbe für grün – ✓ 色
uniform vec4 colour;
void main()
{
    gl_FragColor = colour * 0.5;
}
</code></shader>
  <shader name="Lines" type="geometry"><code>#version 320 es
void main() {}
</code></shader>
  <texture name="shadow" apiVersion="es2"/>
</jex>
)";

} // namespace

TEST_F(XmlSplitTest, ShaderCompiledOncePerVersionItHasCode)
{
    compile(QString::fromUtf8(c_versionedEffect));

    // es3 sorts before the empty version; the geometry shader gives nothing.
    ASSERT_EQ(names(), (QStringList{"Shade", "Shade", "Paint"}));
    for (const CompileOutput& r : m_results)
    {
        EXPECT_EQ(r.id, 11);
        EXPECT_EQ(r.firstLine, 0);
    }
    const CompileOutput& es3 = m_results[0];
    EXPECT_NE(es3.exitCode, 0);
    EXPECT_EQ(es3.markedLines, (QSet<unsigned int>{6 | E})) << es3.log.toStdString();
    const CompileOutput& unversioned = m_results[1];
    EXPECT_TRUE(unversioned.success) << unversioned.log.toStdString();
    EXPECT_TRUE(unversioned.markedLines.isEmpty());

    // Read in full past the non-ASCII comment: the lines after it are counted.
    const CompileOutput& paint = m_results[2];
    EXPECT_TRUE(paint.success) << paint.log.toStdString();
    ASSERT_FALSE(paint.lineCycles.isEmpty());
    EXPECT_EQ(paint.lineCycles.lastKey(), 6);
}

TEST_F(XmlSplitTest, FileElementFoundBesideTheEffectNotInTheCurrentFolder)
{
    const QString effectFolder = m_scratch.path(QStringLiteral("effect folder"));
    const QString decoyFolder = m_scratch.path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(effectFolder + "/sub"));
    ASSERT_TRUE(QDir().mkpath(decoyFolder + "/sub"));
    ASSERT_TRUE(moxtest::writeFile(effectFolder + "/sub/paint.fsh",
                                   "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
    ASSERT_TRUE(moxtest::writeFile(decoyFolder + "/sub/paint.fsh", "not a shader\n"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(effectFolder + "/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QDir::setCurrent(decoyFolder));
    m_folderBefore = QDir::currentPath();

    compile(QStringLiteral(
                R"(<jex><shader name="Paint" type="fragment"><file path="sub/paint.fsh"/></shader></jex>)"),
            effectFolder + "/");
    ASSERT_EQ(m_results.size(), 1);
    EXPECT_TRUE(m_results[0].success) << m_results[0].log.toStdString();

    // A missing file, or one that is no regular file, ends the effect with
    // one failed result and nothing compiled; a FIFO is never opened.
    for (const char* path : {"sub/absent.fsh", "pipe", "sub"})
    {
        SCOPED_TRACE(path);
        m_results.clear();
        compile(
            QStringLiteral(R"(<jex><shader name="Paint" type="fragment"><file path="%1"/></shader>)"
                           R"(<shader name="Shade" type="vertex"><code>void main() {}</code></shader></jex>)")
                .arg(QString::fromLatin1(path)),
            effectFolder + "/");
        ASSERT_EQ(m_results.size(), 1);
        EXPECT_FALSE(m_results[0].success);
        EXPECT_TRUE(m_results[0].shaderName.isEmpty());
        EXPECT_TRUE(m_results[0].log.contains(QString::fromLatin1(path))) << m_results[0].log.toStdString();
    }
}

TEST_F(XmlSplitTest, RefusedDocumentGivesOneFailedResult)
{
    for (const char* text : {"[HEADER]\nVERSION 01.00.00.00\n[/HEADER]\n", "<jex><shader>", "<notjex/>", ""})
    {
        SCOPED_TRACE(text);
        m_results.clear();
        compile(QString::fromLatin1(text), m_scratch.path() + "/");
        ASSERT_EQ(m_results.size(), 1);
        EXPECT_EQ(m_results[0].id, 11);
        EXPECT_FALSE(m_results[0].success);
        EXPECT_FALSE(m_results[0].log.isEmpty());
    }
}
