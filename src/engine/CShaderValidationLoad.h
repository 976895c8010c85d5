#pragma once

#include "compilers/CompileInputData.h"
#include "compilers/CompileOutput.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <memory>

class ICompilerConfiguration;

/**
 * The shaders compilers left unchecked for want of an answer since the user last asked for a
 * check (the scene opened, Apply Shaders). Each is known by its compiler, its kind, its text
 * and the file it came from as that file stood (its modification time), so the same shader
 * of a file saved since is a new one. It outlives the effect manager when the renderer is made
 * anew, so that a new renderer does not put them to the compiler again either.
 */
class CUncheckedShaders
{
public:
    /** The key of one shader put to a compiler; file is where its text came from. */
    static QByteArray Key(const ICompilerConfiguration& compiler, const CompileInputData& request,
                          const QByteArray& file);
    void Add(const QByteArray& key) { m_keys.insert(key); }
    bool Contains(const QByteArray& key) const { return m_keys.contains(key); }
    /** The user asked for a check: every shader is put to its compiler again. */
    void Clear() { m_keys.clear(); }

private:
    QSet<QByteArray> m_keys;
};

/**
 * The validation compiles of one load of the scene's effects (opening the scene, a reload, a
 * new renderer). Each compile runs synchronously with its time limit; a compiler that gives no
 * answer (times out, crashes or cannot be started) is not asked again until the next load, so
 * a hanging compiler holds a load up once rather than once per shader. Only a load the user
 * asked a check with (Begin) puts shaders left unchecked to the compiler again; any other
 * reload (BeginReload) keeps them unchecked without waiting for it, and asks it only about
 * shaders it was not given before.
 */
class CShaderValidationLoad
{
public:
    using CCompilerList = QList<const ICompilerConfiguration*>;

    /** Validates with the program's compilers. */
    CShaderValidationLoad();
    /** Validates with the given compilers, which must outlive this object. */
    explicit CShaderValidationLoad(const CCompilerList& compilers);

    /** A new load that checks (the scene opened, Apply Shaders, an effect loaded on its own):
     *  every compiler is asked again, about every shader. */
    void Begin();
    /** A reload for any other change of the scene: every compiler is asked again about
     *  shaders it was not given before, none about those it left unchecked. */
    void BeginReload();
    /** Whether this load puts shaders left unchecked to their compiler again. */
    bool ChecksAgain() const { return m_checks; }
    const CCompilerList& Compilers() const { return m_compilers; }
    /** Whether the compiler has given no answer in this load. */
    bool HasNotAnswered(const ICompilerConfiguration& compiler) const;
    /** Whether the shader (CUncheckedShaders::Key) went unchecked and this load does not put
     *  it to the compiler again. */
    bool KeptUnchecked(const QByteArray& key) const { return !m_checks && m_unchecked->Contains(key); }
    /** The shader went unchecked: no reload before the next check asks about it. */
    void NoteUnchecked(const QByteArray& key) { m_unchecked->Add(key); }
    /** Compiles one shader with a copy of the compiler and waits for it; the output's
     *  noAnswer() says whether it answered. */
    CompileOutput Compile(const ICompilerConfiguration& compiler, const CompileInputData& request);

    /** The shaders left unchecked, shared with whoever keeps them for a later load. */
    std::shared_ptr<CUncheckedShaders> Unchecked() const { return m_unchecked; }
    /** Takes over the shaders a load before this one left unchecked (of a renderer made anew). */
    void KeepUnchecked(std::shared_ptr<CUncheckedShaders> unchecked);

private:
    CCompilerList m_compilers;
    QSet<const ICompilerConfiguration*> m_notAnswered;
    std::shared_ptr<CUncheckedShaders> m_unchecked = std::make_shared<CUncheckedShaders>();
    bool m_checks = true;
};
