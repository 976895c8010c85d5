#include "engine/CShaderValidationLoad.h"

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

#include <QCryptographicHash>

QByteArray CUncheckedShaders::Key(const ICompilerConfiguration& compiler, const CompileInputData& request,
                                  const QByteArray& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray kind = QByteArray::number(static_cast<int>(request.kind));
    for (const QByteArray& part : {compiler.getName().toUtf8(), kind, file, request.source.toUtf8()})
    {
        hash.addData(QByteArray::number(part.size()));
        hash.addData(":", 1);
        hash.addData(part);
    }
    return hash.result();
}

CShaderValidationLoad::CShaderValidationLoad() : CShaderValidationLoad(CompilerWisdom::availableCompilers())
{
}

CShaderValidationLoad::CShaderValidationLoad(const CCompilerList& compilers) : m_compilers(compilers) {}

void CShaderValidationLoad::Begin()
{
    m_notAnswered.clear();
    m_unchecked->Clear();
    m_checks = true;
}

void CShaderValidationLoad::BeginReload()
{
    m_notAnswered.clear();
    m_checks = false;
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

void CShaderValidationLoad::KeepUnchecked(std::shared_ptr<CUncheckedShaders> unchecked)
{
    if (unchecked)
        m_unchecked = std::move(unchecked);
}
