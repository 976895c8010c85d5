/*
 * Forwards both steps of a compile to the Tarsk family code, run with the ESSLCompiler_Tarsk
 * executable; description, stages and options come from the base constructor.
 */
#include "compilers/Mk2Compiler.h"

Mk2Compiler::Mk2Compiler()
    : TarskCompiler(QStringLiteral("Talvora Tarsk"), QStringLiteral("ESSLCompiler_Tarsk"))
{
}

ICompilerConfiguration* Mk2Compiler::getInstance() const
{
    return new Mk2Compiler(*this);
}

bool Mk2Compiler::executeCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    return tarskCompile(input, intermediates);
}

bool Mk2Compiler::processOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    return tarskProcessOutput(intermediates, output);
}
