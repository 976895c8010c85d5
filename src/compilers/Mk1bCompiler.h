#pragma once

#include "compilers/HulCompiler.h"

/// "Talvora Mk1b": an older-architecture compiler beside the program.
class Mk1bCompiler : public HulCompiler
{
public:
    Mk1bCompiler();

    ICompilerConfiguration* getInstance() const override;
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override;
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override;
};
