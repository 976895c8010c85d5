#pragma once

#include "compilers/HulCompiler.h"

/// "Talvora Mk1": an older-architecture compiler beside the program.
class Mk1Compiler : public HulCompiler
{
public:
    Mk1Compiler();

    ICompilerConfiguration* getInstance() const override;
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override;
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override;
};
