/*
 * Offers the ray and frame stages and leaves both the run and the reading of its output to the
 * shared khronosReference functions. executeCompile fills the intermediates that processOutput
 * later reads, so the two must be called in that order with the same record.
 */
#include "compilers/CKhronosRayCompiler.h"

#include "compilers/KhronosReference.h"

CKhronosRayCompiler::CKhronosRayCompiler(const QString& name, const QString& executable)
    : ICompilerConfiguration(name, executable)
{
    m_stages = {CompilerWisdom::Ray, CompilerWisdom::Frame};
    m_options = {
        {CCompilerOption::Switch,
         QStringLiteral("Output human-readable SPIR-V"),
         QStringLiteral("asSpirv"),
         {}},
        {CCompilerOption::Switch, QStringLiteral("Source is GLSL"), QStringLiteral("asGlsl"), {}},
    };
}

ICompilerConfiguration* CKhronosRayCompiler::getInstance() const
{
    return new CKhronosRayCompiler(*this);
}

QString CKhronosRayCompiler::getVersionStr(bool) const
{
    return QString();
}

bool CKhronosRayCompiler::executeCompile(const CompileInputData& input, CompileIntermediates* intermediates)
{
    return khronosReferenceExecuteCompile(input, intermediates);
}

bool CKhronosRayCompiler::processOutput(const CompileIntermediates& intermediates, CompileOutput* output)
{
    // The output is filled before success is judged, so a failed run goes through the same
    // reading.
    khronosReferenceProcessOutput(m_optionValues, intermediates, output);
    return khronosReferenceSucceeded(intermediates);
}
