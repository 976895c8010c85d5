#include "engine/CShaderValidationLoad.h"

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

CShaderValidationLoad::CShaderValidationLoad() : CShaderValidationLoad(CompilerWisdom::availableCompilers())
{
}

CShaderValidationLoad::CShaderValidationLoad(const CCompilerList& compilers) : m_compilers(compilers) {}

void CShaderValidationLoad::Begin()
{
    m_notAnswered.clear();
}

bool CShaderValidationLoad::HasNotAnswered(const ICompilerConfiguration& compiler) const
{
    return m_notAnswered.contains(&compiler);
}

CompileOutput CShaderValidationLoad::Compile(const ICompilerConfiguration& compiler,
                                             const CompileInputData& request)
{
    CCompiler pipeline;
    const CompileOutput output = pipeline.runCompile(compiler.getInstance(), request);
    if (output.noAnswer() != CompileOutput::ENoAnswer::None)
        m_notAnswered.insert(&compiler);
    return output;
}
