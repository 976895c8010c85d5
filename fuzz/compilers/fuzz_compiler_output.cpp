// The offline compilers are outside programs: whatever they print, and
// whatever they leave in their profile and disassembly files, must parse
// without a fault. The input is split at the first NUL byte into the text the
// compiler printed and the content of its output files.
#include "compilers/AvailableCompilers.h"
#include "compilers/CDdkCompilerFrontend.h"
#include "compilers/CKhronosReferenceCompiler.h"
#include "compilers/CTarskOclCompiler.h"
#include "compilers/CompileIntermediates.h"
#include "compilers/CompileOutput.h"
#include "compilers/ICompilerConfiguration.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

// The OpenCL configuration reads its files only for the options of the run.
class FuzzOcl : public CTarskOclCompiler
{
public:
    FuzzOcl() : CTarskOclCompiler(QStringLiteral("ocl"), QStringLiteral("none")) {}
    void ask(const char* option) { m_optionValues = {{QString::fromLatin1(option), true}}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = memchr(bytes, 0, size);
    const size_t printedSize = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
    const QByteArray printed(bytes, static_cast<int>(printedSize));
    const QByteArray fileContent =
        nul ? QByteArray(bytes + printedSize + 1, static_cast<int>(size - printedSize - 1)) : QByteArray();

    const QString base = QStringLiteral("fuzz");
    for (const char* suffix : {".prof", ".disasm", ".tmp.prof", ".tmp.disasm"})
    {
        QFile file(folder.path() + "/" + base + suffix);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(fileContent);
    }

    CompileIntermediates intermediates;
    intermediates.tempBaseName = base;
    intermediates.tempDirectory = folder.path() + "/";
    intermediates.compilerOutput = QString::fromUtf8(printed);
    intermediates.exitCode = printed.size() % 2;

    QString architecture, version;
    for (const ICompilerConfiguration* entry : CompilerWisdom::availableCompilers())
    {
        std::unique_ptr<ICompilerConfiguration> config(entry->getInstance());
        CompileOutput output;
        config->processOutput(intermediates, &output);
        config->parseCompilerInfo(intermediates.compilerOutput, architecture, version);
    }

    // The configurations the program offers nobody read the same outputs.
    for (const char* option : {"profile", "disasm"})
    {
        FuzzOcl ocl;
        ocl.ask(option);
        CompileOutput output;
        ocl.processOutput(intermediates, &output);
    }
    CDdkCompilerFrontend ddk(QStringLiteral("ddk"), QStringLiteral("none"));
    CompileOutput ddkOutput;
    ddk.processOutput(intermediates, &ddkOutput);
    for (int exitCode : {0, 1, 2})
    {
        intermediates.exitCode = exitCode;
        CKhronosReferenceCompiler validator(QStringLiteral("ref"), QStringLiteral("none"));
        CompileOutput output;
        validator.processOutput(intermediates, &output);
    }
    return 0;
}
