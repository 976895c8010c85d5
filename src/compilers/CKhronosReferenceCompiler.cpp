/*
 * Offers the six stages from vertex to tessellation control and passes compiling and output
 * reading on to the shared khronosReference functions. What the class itself adds is the stage
 * list and the two switches. Control runs from executeCompile to processOutput, joined by the
 * intermediates record.
 */
#include "compilers/CKhronosReferenceCompiler.h"

#include "compilers/KhronosReference.h"

CKhronosReferenceCompiler::CKhronosReferenceCompiler(const QString& name, const QString& executable)
    : ICompilerConfiguration(name, executable)
{
    m_stages = {CompilerWisdom::Vertex,   CompilerWisdom::Fragment,       CompilerWisdom::Compute,
                CompilerWisdom::Geometry, CompilerWisdom::TessEvaluation, CompilerWisdom::TessControl};
    // The third string of an entry is the key its value is stored under, so changing one breaks
    // requests that carry the old key.
    m_options = {
        {CCompilerOption::Switch,
         QStringLiteral("Output human-readable SPIR-V"),
         QStringLiteral("asSpirv"),
         {}},
        {CCompilerOption::Switch, QStringLiteral("Source is GLSL"), QStringLiteral("asGlsl"), {}},
    };
}

ICompilerConfiguration* CKhronosReferenceCompiler::getInstance() const
{
    // The copy belongs to the caller; no pointer to it is kept here.
    return new CKhronosReferenceCompiler(*this);
}

QString CKhronosReferenceCompiler::getVersionStr(bool) const
{
    return QString();
}

bool CKhronosReferenceCompiler::executeCompile(const CompileInputData& input,
                                               CompileIntermediates* intermediates)
{
    return khronosReferenceExecuteCompile(input, intermediates);
}

bool CKhronosReferenceCompiler::processOutput(const CompileIntermediates& intermediates,
                                              CompileOutput* output)
{
    khronosReferenceProcessOutput(m_optionValues, intermediates, output);
    return khronosReferenceSucceeded(intermediates);
}
