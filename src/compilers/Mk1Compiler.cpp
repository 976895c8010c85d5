/*
 * Ties the shared HUL compile and output steps to the ESSLCompiler_Mk1 executable, adding only a
 * name and a description of its own.
 */
#include "compilers/Mk1Compiler.h"

Mk1Compiler::Mk1Compiler() : HulCompiler(QStringLiteral("Talvora Mk1"), QStringLiteral("ESSLCompiler_Mk1"))
{
    m_description =
        QStringLiteral("Talvora Mk1, HUL architecture compiler.\nCapable of compiling OpenGL ES2 shaders.");
}

ICompilerConfiguration* Mk1Compiler::getInstance() const
{
    // Nothing here keeps the copy, so whoever asked for it must delete it.
    return new Mk1Compiler(*this);
}

bool Mk1Compiler::executeCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    return doHulCompile(input, intermediates);
}

bool Mk1Compiler::processOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    return doHulProcessOutput(intermediates, output);
}
