#pragma once

#include "compilers/CompileInputData.h"
#include "compilers/CompileOutput.h"

#include <QList>
#include <QSet>

class ICompilerConfiguration;

/**
 * The validation compiles of one load of the scene's effects (opening the scene, a reload, a
 * new renderer). Each compile runs synchronously with its time limit; a compiler that gives no
 * answer (times out, crashes or cannot be started) is not asked again until the next load, so
 * a hanging compiler holds a load up once rather than once per shader.
 */
class CShaderValidationLoad
{
public:
    using CCompilerList = QList<const ICompilerConfiguration*>;

    /** Validates with the program's compilers. */
    CShaderValidationLoad();
    /** Validates with the given compilers, which must outlive this object. */
    explicit CShaderValidationLoad(const CCompilerList& compilers);

    /** A new load: every compiler is asked again. */
    void Begin();
    const CCompilerList& Compilers() const { return m_compilers; }
    /** Whether the compiler has given no answer in this load. */
    bool HasNotAnswered(const ICompilerConfiguration& compiler) const;
    /** Compiles one shader with a copy of the compiler and waits for it; the output's
     *  noAnswer() says whether it answered. */
    CompileOutput Compile(const ICompilerConfiguration& compiler, const CompileInputData& request);

private:
    CCompilerList m_compilers;
    QSet<const ICompilerConfiguration*> m_notAnswered;
};
