/*
 * Puts shaders to a validation compiler and remembers the answers under a key made of compiler,
 * file and text. A load starts with Begin or BeginReload; Choose then turns a stored index into a
 * compiler, and ProgramIdentity supplies the program part of the key. Compile neither looks up nor
 * stores kept answers, so its caller pairs it with Find and Keep. The silent compilers and program
 * identities last for one load, while the answers survive a reload and can be shared with another
 * object.
 */
#include "engine/CShaderValidationLoad.h"

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"
#include "engine/COGLShaderEffect.h"

#include <QCryptographicHash>

namespace
{

// Each part is preceded by its length, so that moving a boundary changes the hash: "ab", "c" is
// fed as 2:ab1:c, but "a", "bc" as 1:a2:bc.
QByteArray Hash(std::initializer_list<QByteArray> parts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& part : parts)
    {
        hash.addData(QByteArray::number(part.size()));
        hash.addData(":", 1);
        hash.addData(part);
    }
    return hash.result();
}

} // namespace

CShaderAnswers::SKey CShaderAnswers::Key(const QString& compiler, const QByteArray& program,
                                         const CompileInputData& request, const QByteArray& path, uint64_t stamp)
{
    SKey key;
    // Stamp and program stay outside the hash so that a changed file or program finds its old
    // entry, which Keep can then replace.
    key.file = Hash({compiler.toUtf8(), path});
    key.stamp = stamp;
    key.program = program;
    key.shader = Hash({QByteArray::number(static_cast<int>(request.kind)), request.source.toUtf8()});
    return key;
}

// The pointer leads into the stored hash, so it must not be held across a later Keep or Clear.
const CShaderAnswers::SAnswer* CShaderAnswers::Find(const SKey& key) const
{
    const auto file = m_files.constFind(key.file);
    if (file == m_files.constEnd() || file->stamp != key.stamp || file->program != key.program)
        return nullptr;
    const auto answer = file->shaders.constFind(key.shader);
    return answer == file->shaders.constEnd() ? nullptr : &*answer;
}

void CShaderAnswers::Keep(const SKey& key, const SAnswer& answer)
{
    SFile& file = m_files[key.file];
    // One entry holds one state of a file: with three answers kept at stamp 10, keeping one at
    // stamp 11 drops all three first.
    if (file.stamp != key.stamp || file.program != key.program)
    {
        file.shaders.clear();
        file.stamp = key.stamp;
        file.program = key.program;
    }
    file.shaders.insert(key.shader, answer);
}

int CShaderAnswers::Count() const
{
    int count = 0;
    for (const SFile& file : m_files)
        count += file.shaders.size();
    return count;
}

QString CShaderValidationLoad::SChosen::Name() const
{
    if (customPath.isEmpty())
        return compiler ? compiler->getName() : QString();
    // What runs: a quoted path without its quotes.
    const QStringList command = compilerCommandLine(customPath);
    return command.size() == 1 ? command.first() : customPath;
}

QString CShaderValidationLoad::SChosen::Program() const
{
    // The empty request carries just the custom path, if there is one; value(0) turns an empty
    // list into an empty string.
    return compiler ? compiler->executableFor(Request({})).value(0) : QString();
}

QString CShaderValidationLoad::SChosen::Identity() const
{
    // The NUL separator keeps name and path apart, so "a" with "bc" differs from "ab" with "c".
    return (compiler ? compiler->getName() : QString()) + QChar(0) + customPath;
}

CompileInputData CShaderValidationLoad::SChosen::Request(const CompileInputData& request) const
{
    CompileInputData asked = request;
    if (!customPath.isEmpty())
        asked.options.insert(QStringLiteral("customPath"), customPath);
    return asked;
}

CShaderValidationLoad::CShaderValidationLoad() : CShaderValidationLoad(CompilerWisdom::availableCompilers())
{
}

CShaderValidationLoad::CShaderValidationLoad(const CCompilerList& compilers) : m_compilers(compilers) {}

void CShaderValidationLoad::Begin()
{
    m_notAnswered.clear();
    m_programs.clear();
    // This empties the shared object itself, so everyone holding the pointer from Answers() loses
    // the kept answers too.
    m_answers->Clear();
    m_checks = true;
}

void CShaderValidationLoad::BeginReload()
{
    // A compiler that was silent in the last load gets another chance, and program files are
    // identified afresh.
    m_notAnswered.clear();
    m_programs.clear();
    m_checks = false;
}

CShaderValidationLoad::SChosen CShaderValidationLoad::Choose(int storedIndex, const QString& customPath) const
{
    // A stored index outside the list (an old or edited preference) must not pick an entry
    // that does not exist; it takes the same fallback as the editor's compiles.
    SChosen chosen;
    // With 3 compilers, index 3 runs the fallback entry with the custom path, while index 7 runs
    // that entry without it.
    const int count = m_compilers.size();
    const int position = ValidationCompilerPosition(storedIndex, count);
    if (position < 0)
        return chosen;
    chosen.compiler = m_compilers.at(position);
    // The index just past the list is the preferences' "Custom Compiler", which runs the
    // fallback entry with its path, as the editor's compiles do.
    if (storedIndex == count)
        chosen.customPath = customPath;
    return chosen;
}

QByteArray CShaderValidationLoad::ProgramIdentity(const SChosen& compiler)
{
    const QString identity = compiler.Identity();
    // The first result stands for the whole load, an empty one included, so all its keys agree on
    // the program.
    const auto known = m_programs.constFind(identity);
    if (known != m_programs.constEnd())
        return *known;
    const QString file = compiler.Program();
    const QByteArray program = file.isEmpty() ? QByteArray() : programFileIdentity(file);
    m_programs.insert(identity, program);
    return program;
}

bool CShaderValidationLoad::HasNotAnswered(const SChosen& compiler) const
{
    return m_notAnswered.contains(compiler.Identity());
}

// The chosen compiler must not be null, which Choose returns when there is nothing to pick. A
// missing answer is only recorded here; callers ask HasNotAnswered beforehand to skip a silent
// compiler.
CompileOutput CShaderValidationLoad::Compile(const SChosen& compiler, const CompileInputData& request)
{
    CCompiler pipeline;
    const CompileOutput output = pipeline.runCompile(compiler.compiler->getInstance(), compiler.Request(request));
    if (output.noAnswer() != CompileOutput::ENoAnswer::None)
        m_notAnswered.insert(compiler.Identity());
    return output;
}

void CShaderValidationLoad::KeepAnswers(std::shared_ptr<CShaderAnswers> answers)
{
    // Null is ignored, so m_answers always points to an object, as Begin relies on.
    if (answers)
        m_answers = std::move(answers);
}
