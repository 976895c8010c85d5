/*
 * Ties the shared HUL compile and output steps to the ESSLCompiler_Mk1b executable, adding only a
 * name and a description of its own.
 */
#include "compilers/Mk1bCompiler.h"

Mk1bCompiler::Mk1bCompiler()
    : HulCompiler(QStringLiteral("Talvora Mk1b"), QStringLiteral("ESSLCompiler_Mk1b"))
{
    m_description =
        QStringLiteral("Talvora Mk1b, HUL architecture compiler.\nCapable of compiling OpenGL ES2 shaders.");
}

ICompilerConfiguration* Mk1bCompiler::getInstance() const
{
    // Nothing here keeps the copy, so whoever asked for it must delete it.
    return new Mk1bCompiler(*this);
}

bool Mk1bCompiler::executeCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    return doHulCompile(input, intermediates);
}

bool Mk1bCompiler::processOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    return doHulProcessOutput(intermediates, output);
}
