#pragma once

#include "compilers/CompileInputData.h"
#include "compilers/CompileOutput.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>

class ICompilerConfiguration;

/**
 * What compilers answered about the scene's shaders since the user last asked for a check (the
 * scene opened, Reload KIV, Apply Shaders), the shaders they gave no answer for among them. A
 * shader is known by its compiler (with the custom path it ran) and the program file that
 * answered as it stands, its kind, its text and the file its text came from as that file
 * stands (its modification time), so that every material and every later load gets the answer
 * its shader would get if it were compiled again, and the same shader of a file saved since,
 * or put to a program replaced since, is a new one. Only answers about a file as it stands now,
 * from the program as it stands now, are kept: a new answer drops those about the state before.
 * It outlives the effect manager when the renderer is made anew, so that a new renderer asks
 * nothing either.
 */
class CShaderAnswers
{
public:
    /** One compiler's answer, or that it gave none. */
    struct SAnswer
    {
        bool answered = false;
        int exitCode = 0;
        /** The compiler's log, as the task list is given it when exitCode is not 0. */
        QString log;
    };
    /** A shader put to a compiler: the compiler and file it came from, the file's stamp, the
     *  program file that answered, and the kind and text. */
    struct SKey
    {
        QByteArray file;
        uint64_t stamp = 0;
        QByteArray program;
        QByteArray shader;
    };

    /** compiler names the compiler as it runs (CShaderValidationLoad::SChosen::Identity) and
     *  program is its program file as it stands (CShaderValidationLoad::ProgramIdentity); path
     *  and stamp are those of the file the request's text came from. */
    static SKey Key(const QString& compiler, const QByteArray& program, const CompileInputData& request,
                    const QByteArray& path, uint64_t stamp);
    /** The kept answer about the shader; null when there is none. */
    const SAnswer* Find(const SKey& key) const;
    void Keep(const SKey& key, const SAnswer& answer);
    /** The user asked for a check: every shader is put to its compiler again. */
    void Clear() { m_files.clear(); }
    /** The number of answers kept. */
    int Count() const;

private:
    struct SFile
    {
        uint64_t stamp = 0;
        QByteArray program;
        QHash<QByteArray, SAnswer> shaders;
    };
    QHash<QByteArray, SFile> m_files;
};

/**
 * The validation compiles of one load of the scene's effects (opening the scene, a reload, a
 * new renderer). Each compile runs synchronously with its time limit. A shader is put to the
 * compiler once until the next check: every other material and load that validates it gets
 * the kept answer (CShaderAnswers). A compiler that gives no answer (times out, crashes or
 * cannot be started) is not asked again until the next load, so a hanging compiler holds a
 * load up once rather than once per shader.
 */
class CShaderValidationLoad
{
public:
    using CCompilerList = QList<const ICompilerConfiguration*>;

    /** The compiler a validation runs: an entry of the list, or for the entry after the last
     *  ("Custom Compiler") the fallback entry run with the custom path. */
    struct SChosen
    {
        const ICompilerConfiguration* compiler = nullptr;
        /** Empty when the entry's own executable runs. */
        QString customPath;
        /** What the task list calls it: the entry's name, or the custom path. */
        QString Name() const;
        /** The program that runs: the custom path's, or the entry's own executable. */
        QString Program() const;
        /** The name and path together, which tell two compilers apart. */
        QString Identity() const;
        /** The request as this compiler is given it: with the custom path when there is one. */
        CompileInputData Request(const CompileInputData& request) const;
    };

    /** Validates with the program's compilers. */
    CShaderValidationLoad();
    /** Validates with the given compilers, which must outlive this object. */
    explicit CShaderValidationLoad(const CCompilerList& compilers);

    /** A load that checks (the scene opened, Reload KIV, Apply Shaders, an effect loaded on
     *  its own): the kept answers are dropped, and every shader is put to the compiler again. */
    void Begin();
    /** A reload for any other change of the scene: the kept answers stand, and the compiler is
     *  asked only about shaders it was not given before. */
    void BeginReload();
    /** Whether this load is a check, which loads every effect again. */
    bool ChecksAgain() const { return m_checks; }
    const CCompilerList& Compilers() const { return m_compilers; }
    /** The compiler the stored index chooses (null with no compilers at all); customPath is
     *  what the custom entry runs. */
    SChosen Choose(int storedIndex, const QString& customPath) const;
    /** The program file the compiler runs, as it stands when this load first asks about it
     *  (programFileIdentity); taken once a load, so a program replaced between two loads is
     *  asked again. */
    QByteArray ProgramIdentity(const SChosen& compiler);
    /** Whether the compiler has given no answer in this load. */
    bool HasNotAnswered(const SChosen& compiler) const;
    /** Compiles one shader with a copy of the compiler and waits for it; the output's
     *  noAnswer() says whether it answered. */
    CompileOutput Compile(const SChosen& compiler, const CompileInputData& request);

    /** The answers kept since the last check, shared with whoever keeps them for a later load. */
    std::shared_ptr<CShaderAnswers> Answers() const { return m_answers; }
    /** Takes over the answers a load before this one kept (of a renderer made anew). */
    void KeepAnswers(std::shared_ptr<CShaderAnswers> answers);

private:
    CCompilerList m_compilers;
    QSet<QString> m_notAnswered;
    /** ProgramIdentity by SChosen::Identity, for this load. */
    QHash<QString, QByteArray> m_programs;
    std::shared_ptr<CShaderAnswers> m_answers = std::make_shared<CShaderAnswers>();
    bool m_checks = true;
};
