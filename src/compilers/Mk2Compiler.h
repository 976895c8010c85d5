/*
 * Declares the concrete Tarsk configuration, whose overrides give the base class's tarskCompile
 * and tarskProcessOutput their place behind the common compiler interface.
 */
#pragma once

#include "compilers/TarskCompiler.h"

/// "Talvora Tarsk": the newer-architecture compiler beside the program.
class Mk2Compiler : public TarskCompiler
{
public:
    Mk2Compiler();

    ICompilerConfiguration* getInstance() const override;
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override;
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override;
};
