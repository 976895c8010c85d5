// The compile pipeline driven through an in-process recording configuration:
// splitting, ordering, results, and what is removed afterwards.

#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"
#include "support/EffectText.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{

// Holds what the fixture and the recording configuration exchange. Some fields are written by the
// configuration during a run and read by the test, others are set by the test beforehand to choose
// how the steps turn out. It lives in the fixture because runCompile deletes the configuration,
// and the record has to survive that.
struct SShared
{
    QList<int> kinds;
    QStringList sources;
    QStringList folders; // current directory during each compile step
    // Constructions minus destructions of the recording configuration. Anything but 0 at the end
    // of a test means an object leaked or was deleted twice.
    int alive = 0;
    bool executeResult = true;
    int processResult = 0;
    QString executeLog;
    bool processReturn = true;
    QString scratch;
    // Counts on through a test without being reset, so several compile steps write to different
    // files and a file left by one is not hidden by the next.
    int fileCounter = 0;
};

// Takes the place of a real compiler without starting a process. Its two steps record what they
// were given and return what SShared tells them to, so a test can produce a crash or a failed step
// on demand.
class CRecordingConfiguration : public ICompilerConfiguration
{
public:
    explicit CRecordingConfiguration(SShared* shared)
        : ICompilerConfiguration(QStringLiteral("Recording"), QStringLiteral("none")), m_shared(shared)
    {
        ++m_shared->alive;
    }
    // Written out because the destructor counts down for copies too. With the implicit copy
    // constructor, each copy would be subtracted without having been added.
    CRecordingConfiguration(const CRecordingConfiguration& other)
        : ICompilerConfiguration(other), m_shared(other.m_shared)
    {
        ++m_shared->alive;
    }
    ~CRecordingConfiguration() override { --m_shared->alive; }

    ICompilerConfiguration* getInstance() const override { return new CRecordingConfiguration(*this); }
    QString getVersionStr(bool) const override { return QStringLiteral("v"); }

    // Records the request first and lists a file in every outcome, including a step told to fail.
    // TearDown can thus check that files are removed after failures as well.
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override
    {
        m_shared->kinds.append(input.kind);
        m_shared->sources.append(input.source);
        m_shared->folders.append(QDir::currentPath());
        const QString path = m_shared->scratch + QStringLiteral("/listed%1").arg(m_shared->fileCounter++);
        moxtest::writeFile(path, "x");
        m_tempFiles.append(path);
        intermediates->log = m_shared->executeLog;
        intermediates->processResult = m_shared->processResult;
        // Keeps the first ten characters of the source, so "void main() {}" gives "compiled void
        // main(". That is enough to tell from a log which source it came from.
        intermediates->compilerOutput = QStringLiteral("compiled ") + input.source.left(10);
        return m_shared->executeResult;
    }
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override
    {
        output->log = intermediates.compilerOutput;
        // A fixed value unlike the default 0, by which a test can tell that a result went through
        // this step.
        output->exitCode = 3;
        return m_shared->processReturn;
    }
    // Lets a test add to the protected list from outside, both before a run and while one is in
    // progress.
    void list(const QString& path) { m_tempFiles.append(path); }

private:
    SShared* m_shared;
};

class PipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        m_shared.scratch = m_scratch.tempDir();
        // The lambda is called directly while the signal is emitted, so m_results is complete once
        // runCompile returns and no event loop is needed.
        QObject::connect(&m_compiler, &CCompiler::sig_compileFinished,
                         [this](const CompileOutput& output) { m_results.append(output); });
        m_folderBefore = QDir::currentPath();
    }
    // Checks after every test of the fixture that the configuration was deleted, that no temporary
    // file remains, and that the current directory was the same during each compile step and
    // afterwards. A test that changes the directory on purpose has to clear m_shared.folders.
    void TearDown() override
    {
        EXPECT_EQ(m_shared.alive, 0) << "the configuration copy was not deleted";
        EXPECT_TRUE(m_scratch.leftovers().isEmpty()) << m_scratch.leftovers().join(' ').toStdString();
        EXPECT_EQ(QDir::currentPath(), m_folderBefore);
        for (const QString& folder : m_shared.folders)
            EXPECT_EQ(folder, m_folderBefore);
    }

    CompileOutput run(const CompileInputData& input)
    {
        // The new object is not deleted here, as runCompile takes it over. The count in TearDown
        // would show it if that failed to happen.
        return m_compiler.runCompile(new CRecordingConfiguration(&m_shared), input);
    }
    static CompileInputData request(int kind, const QString& source, const QString& directory = QString())
    {
        CompileInputData input;
        // A nonzero id, so that a result carrying the request's id can be told from a default one,
        // whose id is 0.
        input.id = 1234567;
        input.kind = static_cast<CompilerWisdom::ShaderStage>(kind);
        input.source = source;
        input.directory = directory;
        input.options.insert(QStringLiteral("profile"), true);
        return input;
    }

    moxtest::ScratchArea m_scratch;
    SShared m_shared;
    CCompiler m_compiler;
    QList<CompileOutput> m_results;
    QString m_folderBefore;
};

} // namespace

TEST_F(PipelineTest, EffectGivesOneResultPerShaderInOrder)
{
    const CompileInputData input = request(10, moxtest::effectText());
    const CompileOutput returned = run(input);

    // An effect has several results, so they are delivered through the signal alone. What is
    // returned is an untouched default: id 0 and no success, even though all three shaders
    // compiled.
    EXPECT_EQ(returned.id, 0);
    EXPECT_FALSE(returned.success);
    ASSERT_EQ(m_results.size(), 3);
    const char* names[] = {"VertA", "VertB", "Frag"};
    // Offsets of each shader's code within the effect's text, which let a line of the shader be
    // mapped back to a line of the effect.
    const int firstLines[] = {8, 22, 35};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(m_results[i].id, 1234567);
        EXPECT_EQ(m_results[i].shaderName, QString::fromLatin1(names[i]));
        EXPECT_EQ(m_results[i].firstLine, firstLines[i]);
        EXPECT_TRUE(m_results[i].success);
        EXPECT_EQ(m_results[i].exitCode, 3);
    }
    // The effect itself has kind 10, but the configuration sees the kind of each shader: two
    // vertex shaders, then the fragment shader.
    EXPECT_EQ(m_shared.kinds, (QList<int>{1, 1, 2}));
    // The parser's form of the code: trimmed lines, comments cut.
    EXPECT_TRUE(m_shared.sources[0].startsWith("attribute vec4 inVertex;\nuniform mat4 mvp;\n"));
    EXPECT_TRUE(m_shared.sources[1].contains("void main()\n{\nuv = inVertex.zw;\n"));
    // The caller's request is left as it was.
    EXPECT_EQ(input.kind, CompilerWisdom::JexText);
    EXPECT_EQ(input.source, moxtest::effectText());
}

TEST_F(PipelineTest, SingleShaderResultIsReturnedAndEmitted)
{
    // A single shader takes the other path: the result is both emitted and returned, with the
    // request's id, no name and offset 0, and the source reaches the configuration unparsed.
    const CompileOutput returned = run(request(2, QStringLiteral("void main() {}\n")));
    ASSERT_EQ(m_results.size(), 1);
    EXPECT_EQ(returned.id, 1234567);
    EXPECT_EQ(returned.firstLine, 0);
    EXPECT_TRUE(returned.shaderName.isEmpty());
    EXPECT_TRUE(returned.success);
    EXPECT_EQ(returned.log, m_results[0].log);
    EXPECT_EQ(m_shared.kinds, QList<int>{2});
    EXPECT_EQ(m_shared.sources, QStringList{QStringLiteral("void main() {}\n")});
}

TEST_F(PipelineTest, NullConfigurationDoesNothing)
{
    // Without a configuration nothing is emitted either, so a caller waiting for the signal gets
    // no answer to such a request.
    const CompileOutput returned = m_compiler.runCompile(nullptr, request(2, QStringLiteral("x")));
    EXPECT_EQ(returned.id, 0);
    EXPECT_TRUE(m_results.isEmpty());
}

TEST_F(PipelineTest, StepOutcomes)
{
    // The last three cases set processReturn to true and still expect failure. Their log is the
    // one from the compile step, not "compiled void main(", so the processing step's result does
    // not count once compiling went wrong. The process result is passed on: 1 for a crash or
    // timeout, 0 where the step itself failed.
    struct Case
    {
        const char* name;
        bool executeResult;
        int processResult;
        const char* executeLog;
        bool processReturn;
        bool success;
        int resultProcess;
        const char* log;
    } cases[] = {
        {"processed", true, 0, "", true, true, 0, "compiled void main("},
        {"processing_failed", true, 0, "", false, false, 0, "compiled void main("},
        {"compile_step_failed", false, 0, "Failed to create temporary file for compile", true, false, 0,
         "Failed to create temporary file for compile"},
        {"compiler_crashed", true, 1, "Compiler process crashed with unknown error\n", true, false, 1,
         "Compiler process crashed with unknown error\n"},
        {"compiler_timed_out", true, 1, "Process timed out\n", true, false, 1, "Process timed out\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All four settings are assigned for each case, because m_shared lasts for the whole test
        // and a value left out would carry over.
        m_shared.executeResult = c.executeResult;
        m_shared.processResult = c.processResult;
        m_shared.executeLog = QString::fromLatin1(c.executeLog);
        m_shared.processReturn = c.processReturn;
        const CompileOutput returned = run(request(1, QStringLiteral("void main() {}")));
        EXPECT_EQ(returned.success, c.success);
        EXPECT_EQ(returned.processResult, c.resultProcess);
        EXPECT_EQ(returned.log, QString::fromLatin1(c.log));
    }
}

TEST_F(PipelineTest, UnparsableEffectGivesOneFailedResult)
{
    // Three ways to fail: no text at all, an effect block without shaders, and words outside a
    // block. Each must give one emitted result that bears the request's id and an explanation, so
    // the failure is not silent.
    const QString texts[] = {QString(), QStringLiteral("[EFFECT]\nNAME x\n"),
                             QStringLiteral("stray words\n")};
    for (const QString& text : texts)
    {
        SCOPED_TRACE(text.toStdString());
        m_results.clear();
        const CompileOutput returned = run(request(10, text));
        EXPECT_EQ(returned.id, 0);
        ASSERT_EQ(m_results.size(), 1);
        EXPECT_EQ(m_results[0].id, 1234567);
        EXPECT_FALSE(m_results[0].success);
        EXPECT_FALSE(m_results[0].log.isEmpty());
    }
    // m_results was cleared at the start of each round, so this looks at the last text, "stray
    // words". Lines in the message are counted from 1.
    EXPECT_EQ(m_results[0].log, QStringLiteral("'stray words' unexpected on line 1\n"));
    EXPECT_TRUE(m_shared.kinds.isEmpty());
}

// Versions "", es2 and es3 (es3 sorts first by hash): the vertex shader with an
// es3 piece is listed once per version it has code for, every vertex shader
// before the first fragment shader.
const char* const c_xmlEffect = R"(<jex>
  <shader name="Frag" type="fragment"><code>frag text</code></shader>
  <shader name="Vert" type="vertex"><code>shared;</code><code apiVersion="es3">es3 only;</code></shader>
  <shader name="Geom" type="geometry"><code>geometry</code></shader>
  <shader name="Empty" type="vertex"><code apiVersion="es2"/></shader>
  <texture name="t" apiVersion="es2"/>
</jex>)";

TEST_F(PipelineTest, XmlEffectCompilesEveryVersionVerticesFirst)
{
    const CompileInputData input = request(11, QString::fromLatin1(c_xmlEffect));
    const CompileOutput returned = run(input);

    EXPECT_EQ(returned.id, 0);
    // "Vert" comes first with both pieces joined, then "Empty", then "Vert" with the shared piece
    // alone. "Geom" is missing because geometry shaders are not compiled from an XML effect, and
    // "Frag" appears once, after the vertex shaders.
    const QStringList names = {"Vert", "Empty", "Vert", "Frag"};
    ASSERT_EQ(m_results.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_results[i].shaderName, names[i]);
        // Shaders from XML have no offset into the effect's text, in contrast to those of the text
        // form.
        EXPECT_EQ(m_results[i].firstLine, 0);
        EXPECT_EQ(m_results[i].id, 1234567);
    }
    EXPECT_EQ(m_shared.kinds, (QList<int>{1, 1, 1, 2}));
    // An empty shader is compiled all the same.
    EXPECT_EQ(m_shared.sources, (QStringList{"shared;es3 only;", "", "shared;", "frag text"}));
    EXPECT_EQ(input.kind, CompilerWisdom::JexXml);
}

TEST_F(PipelineTest, RefusedXmlEffectGivesOneFailedResult)
{
    // A null log means that the wording is left open and the message just has to be non-empty. The
    // exact text is pinned for the two cases that have one here.
    const struct
    {
        const char* text;
        const char* log;
    } cases[] = {
        {"not xml at all",
         "[Invalid data provided]: [JexParser::readAsset_]: Failed to parse JEX file - not valid XML\n"},
        {"", nullptr},
        {"<effect/>",
         "[Invalid data provided]: [JexParser::readAsset_]: Failed to parse JEX file - root <jex> element "
         "not found\n"},
        {R"(<jex><shader name="v" type="vertex"><file path="absent.vsh"/></shader></jex>)", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        m_results.clear();
        // The effect's folder is passed with a closing slash, and the missing file in the last
        // case is looked for there.
        run(request(11, QString::fromUtf8(c.text), m_scratch.path() + "/"));
        ASSERT_EQ(m_results.size(), 1);
        EXPECT_EQ(m_results[0].id, 1234567);
        EXPECT_FALSE(m_results[0].success);
        if (c.log)
            EXPECT_EQ(m_results[0].log, QString::fromLatin1(c.log));
        else
            EXPECT_FALSE(m_results[0].log.isEmpty());
    }
    // Refers to the last case of the loop: the message names the missing file by its path within
    // the effect's folder, not by the bare "absent.vsh" in the XML.
    EXPECT_TRUE(m_results[0].log.contains(m_scratch.path("absent.vsh"))) << m_results[0].log.toStdString();
    EXPECT_TRUE(m_shared.kinds.isEmpty());

    // A well-formed effect without shaders is no failure: nothing to compile.
    m_results.clear();
    // Nothing is emitted for an effect without shaders, so the number of results can be 0 as well
    // as 1 or more.
    run(request(11, QStringLiteral("<jex></jex>")));
    EXPECT_TRUE(m_results.isEmpty());
}

TEST_F(PipelineTest, ShadersWithoutCodeAreSkipped)
{
    // Indexes into the list count from 0. The loop removes 28 down to 22, from the end backwards,
    // because removing an entry shifts those after it. Index 22 is also the offset expected for
    // VertB's code in the first test.
    QStringList lines = moxtest::effectLines();
    // VertB's block becomes empty.
    for (int i = 28; i >= 22; --i)
        lines.removeAt(i);
    run(request(10, moxtest::effectText(lines)));
    ASSERT_EQ(m_results.size(), 2);
    EXPECT_EQ(m_results[0].shaderName, QStringLiteral("VertA"));
    EXPECT_EQ(m_results[1].shaderName, QStringLiteral("Frag"));
}

TEST_F(PipelineTest, ListResetAtStartAndListedFilesRemoved)
{
    // Listed before runCompile starts, so it stands for a leftover of an earlier request. The list
    // is emptied at the start of a run, and the file must therefore survive.
    const QString keep = m_scratch.path(QStringLiteral("keep"));
    ASSERT_TRUE(moxtest::writeFile(keep, "listed by an earlier request"));
    // The folder holds a file one level down that is not listed itself, so removing it takes a
    // recursive delete.
    const QString folder = m_scratch.tempDir() + "/private";
    QDir().mkpath(folder + "/deep");
    moxtest::writeFile(folder + "/deep/unlisted", "left by a killed compiler");

    // The raw pointer is kept so that the signal handler can list the folder during the run. It is
    // valid there because the configuration is deleted after the signal, and it must not be used
    // once runCompile has returned.
    auto* configuration = new CRecordingConfiguration(&m_shared);
    configuration->list(keep);
    CompilerWisdom::ShaderStage kind = CompilerWisdom::Vertex;
    CompileInputData input = request(kind, QStringLiteral("void main() {}"));
    // A folder listed during the request goes with everything in it.
    QObject::connect(&m_compiler, &CCompiler::sig_compileFinished,
                     [configuration, folder](const CompileOutput&) { configuration->list(folder); });
    m_compiler.runCompile(configuration, input);
    EXPECT_TRUE(QFileInfo::exists(keep));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PipelineTest, FileEntriesResolvedAgainstTheEffectFolder)
{
    // Lies apart from the current directory, so the relative name in the effect can be found only
    // through the folder given in the request.
    const QString effectFolder = m_scratch.path(QStringLiteral("effects"));
    QDir().mkpath(effectFolder + "/sub");
    ASSERT_TRUE(
        moxtest::writeFile(effectFolder + "/sub/shader.vsh", "void main() { gl_Position = vec4(0.0); }\n"));
    QStringList lines = moxtest::effectLines();
    // VertB reads its code from a file next to the effect.
    for (int i = 29; i >= 21; --i)
        lines.removeAt(i);
    // The tab, the run of blanks, the trailing comment and the carriage return must all be dropped
    // when the name is read, leaving "sub/shader.vsh".
    lines.insert(21, QStringLiteral("\tFILE   sub/shader.vsh  // beside the effect\r"));

    run(request(10, moxtest::effectText(lines), effectFolder + "/"));
    ASSERT_EQ(m_results.size(), 3);
    EXPECT_EQ(m_results[1].shaderName, QStringLiteral("VertB"));
    // Its lines are the file's, and the result names the file and the effect's line naming it;
    // the shaders written in the effect keep their offsets into it.
    EXPECT_EQ(m_results[1].firstLine, 0);
    EXPECT_EQ(m_results[1].sourceLine, 22);
    EXPECT_TRUE(QFileInfo(m_results[1].sourceFile) == QFileInfo(effectFolder + "/sub/shader.vsh"))
        << m_results[1].sourceFile.toStdString();
    EXPECT_TRUE(m_results[0].sourceFile.isEmpty());
    EXPECT_GT(m_results[0].firstLine, 0);
    EXPECT_EQ(m_results[0].sourceLine, 0);
    // The code from a file is passed on as it stands, with its closing line feed.
    EXPECT_EQ(m_shared.sources[1], QStringLiteral("void main() { gl_Position = vec4(0.0); }\n"));

    // The same effect without its folder does not find the file.
    m_results.clear();
    // One failed result replaces all three, so a file that cannot be read stops the shaders before
    // it from being compiled too.
    run(request(10, moxtest::effectText(lines)));
    ASSERT_EQ(m_results.size(), 1);
    EXPECT_TRUE(m_results[0].log.startsWith("Error loading file 'sub/shader.vsh'"))
        << m_results[0].log.toStdString();
}

// An effect of no file (an untitled tab) reads its FILE names from the folder current at its
// compile: the result names the file read by its whole path, which still leads to it once
// another folder is current (opening another scene), as the tab of the file is found by.
TEST_F(PipelineTest, FileEntriesOfAnEffectWithoutFolderNamedByTheFileRead)
{
    const QString current = m_scratch.path(QStringLiteral("current"));
    ASSERT_TRUE(QDir().mkpath(current + "/sub"));
    ASSERT_TRUE(moxtest::writeFile(current + "/sub/shader.vsh", "void main() { gl_Position = vec4(0.5); }\n"));
    QStringList lines = moxtest::effectLines();
    for (int i = 29; i >= 21; --i)
        lines.removeAt(i);
    lines.insert(21, QStringLiteral("FILE sub/shader.vsh"));

    // Remembered so that the old folder can be restored right after the run, ahead of the
    // assertions on the results. One that fails leaves the test at once, and TearDown compares the
    // current directory.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current));
    run(request(10, moxtest::effectText(lines)));
    ASSERT_TRUE(QDir::setCurrent(before));
    // The compiler ran in the folder this test made current, not one the compile chose.
    m_shared.folders.clear();
    ASSERT_EQ(m_results.size(), 3) << m_results.value(0).log.toStdString();
    // The text with 0.5 shows that the file came from the folder that was current during the
    // compile.
    EXPECT_EQ(m_shared.sources[1], QStringLiteral("void main() { gl_Position = vec4(0.5); }\n"));
    const QFileInfo named(m_results[1].sourceFile);
    // A relative name would have stopped leading to the file when the directory was changed back
    // above.
    EXPECT_TRUE(named.isAbsolute()) << m_results[1].sourceFile.toStdString();
    // Both sides are made canonical, so a symbolic link in the scratch path does not make equal
    // files look different.
    EXPECT_EQ(named.canonicalFilePath().toStdString(),
              QFileInfo(current + "/sub/shader.vsh").canonicalFilePath().toStdString());
}

TEST_F(PipelineTest, FileEntriesFoundWhateverTheEffectFolderHolds)
{
    // A line feed would cut a rewritten FILE line in two; runs of blanks and
    // "//" would be read back differently; a deep folder makes the line long.
    const QString deep = QString(QStringLiteral("d")).repeated(200) + "/" +
                         QString(QStringLiteral("e")).repeated(200) + "/" +
                         QString(QStringLiteral("f")).repeated(200);
    // The third name is three folders of 200 characters, 602 with the slashes. The parts are kept
    // short enough for the usual limit of 255 per file name while the path as a whole grows long.
    for (const QString& name : {QStringLiteral("ef\nfect"), QStringLiteral("two  blanks"), deep})
    {
        SCOPED_TRACE(name.toStdString());
        const QString effectFolder = m_scratch.path(name);
        ASSERT_TRUE(QDir().mkpath(effectFolder + "/sub"));
        ASSERT_TRUE(moxtest::writeFile(effectFolder + "/sub/shader.vsh",
                                       "void main() { gl_Position = vec4(1.0); }\n"));
        QStringList lines = moxtest::effectLines();
        for (int i = 29; i >= 21; --i)
            lines.removeAt(i);
        lines.insert(21, QStringLiteral("FILE sub/shader.vsh"));

        // Both lists are cleared in each round, since index 1 below has to mean VertB of this
        // folder and not of the one before.
        m_results.clear();
        m_shared.sources.clear();
        run(request(10, moxtest::effectText(lines), effectFolder + "/"));
        ASSERT_EQ(m_results.size(), 3) << m_results.value(0).log.toStdString();
        EXPECT_EQ(m_results[1].shaderName, QStringLiteral("VertB"));
        EXPECT_EQ(m_results[1].firstLine, 0);
        // The line is still 22 for a folder name containing a line feed, so the name has not
        // shifted the lines of the effect.
        EXPECT_EQ(m_results[1].sourceLine, 22);
        // Named as a path that still leads to the file, also where the compile reached the
        // folder through an open handle.
        EXPECT_TRUE(QFileInfo(m_results[1].sourceFile).exists()) << m_results[1].sourceFile.toStdString();
        EXPECT_TRUE(QFileInfo(m_results[1].sourceFile).canonicalFilePath() ==
                    QFileInfo(effectFolder + "/sub/shader.vsh").canonicalFilePath())
            << m_results[1].sourceFile.toStdString();
        // Asserted before the access below, because reading index 1 of a shorter list would end
        // the whole test program.
        ASSERT_GE(m_shared.sources.size(), 2);
        EXPECT_EQ(m_shared.sources[1], QStringLiteral("void main() { gl_Position = vec4(1.0); }\n"));
    }
}
