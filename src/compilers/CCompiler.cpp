#include "compilers/CCompiler.h"

#include "compilers/CJexXmlAssetProvider.h"
#include "compilers/ICompilerConfiguration.h"

#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTKernelPath.h"
#include "toolkit/MOXTString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace
{

const char* const c_msgUnparsedEffect = "The effect text could not be parsed.\n";

CCompiler::CJexSplitData::CJexShaderInfo shaderInfo(const SMOXTJEXParserShader& record)
{
    CCompiler::CJexSplitData::CJexShaderInfo info;
    info.code = record.code ? QString::fromUtf8(record.code) : QString();
    info.name = QString::fromUtf8(record.name.c_str());
    // A FILE's code is the file's own text: its lines are the file's, and the entry's line is
    // where the effect names it, no offset into the file.
    if (record.useFileName && record.fileName && record.fileName[0])
    {
        // An effect of no file read a relative name from the current folder: its whole path
        // still names that file once another folder is current.
        info.sourceFile = QFile::decodeName(MOXTKernelPath(record.filePath).c_str());
        info.sourceLine = static_cast<qint32>(record.firstLineNumber);
        info.firstLine = 0;
    }
    else
    {
        info.firstLine = static_cast<qint32>(record.firstLineNumber);
    }
    return info;
}

} // namespace

CCompiler::CCompiler(QObject* parent) : QObject(parent)
{
    // The program's folder is looked up here, on the thread that builds the
    // pipeline, before any compile thread asks for it.
    executableFilePath(QString());
}

CompileOutput CCompiler::runCompile(ICompilerConfiguration* configuration, const CompileInputData& input)
{
    if (!configuration)
        return CompileOutput();
    configuration->clearTempFiles();
    CompileInputData request = input;
    CompileOutput result;

    if (input.kind == CompilerWisdom::JexText || input.kind == CompilerWisdom::JexXml)
    {
        CJexSplitData split;
        QString error;
        const bool splitDone = input.kind == CompilerWisdom::JexXml
                                   ? splitJEX3(input.source, input.directory, &split, &error)
                                   : splitJEX2(input.source, input.directory, &split, &error);
        if (!splitDone)
            emitSplitFailure(input, error.isEmpty() ? QString::fromLatin1(c_msgUnparsedEffect) : error);

        request.kind = CompilerWisdom::Vertex;
        for (const auto& shader : split.vertexShaders)
            runCompileHelper(configuration, request, shader);
        request.kind = CompilerWisdom::Fragment;
        for (const auto& shader : split.fragmentShaders)
            runCompileHelper(configuration, request, shader);
    }
    else
    {
        CJexSplitData::CJexShaderInfo whole;
        whole.code = input.source;
        result = runCompileHelper(configuration, request, whole);
    }

    removeListedFiles(*configuration);
    delete configuration;
    return result;
}

CompileOutput CCompiler::runCompileHelper(ICompilerConfiguration* configuration, CompileInputData& request,
                                          const CJexSplitData::CJexShaderInfo& shader)
{
    CompileOutput output;
    CompileIntermediates intermediates;
    request.source = shader.code;
    const bool executed = configuration->executeCompile(request, &intermediates);
    if (executed && intermediates.processResult == 0)
    {
        output.success = configuration->processOutput(intermediates, &output);
    }
    else
    {
        // No run, or a compiler that did not start, timed out or crashed:
        // nothing was compiled, whatever the step reported.
        output.log = intermediates.log;
        output.success = false;
        output.processResult = executed ? 1 : 0;
    }
    output.id = request.id;
    output.firstLine = shader.firstLine;
    output.shaderName = shader.name;
    output.sourceFile = shader.sourceFile;
    output.sourceLine = shader.sourceLine;
    emit sig_compileFinished(output);
    return output;
}

bool CCompiler::splitJEX2(const QString& text, const QString& directory, CJexSplitData* split, QString* error)
{
    // Shader files are looked up in the effect's folder, as the effect's load
    // does, never by changing the current directory, which would move every
    // other thread's relative paths as well.
    const QByteArray bytes = text.toUtf8();
    CMOXTJEXParser parser;
    CMOXTString message;
    if (parser.ParseFromMemory(bytes.constData(), &message, CMOXTJEXParser::MAX_LINES,
                               QFile::encodeName(directory).toStdString()) != 0)
    {
        if (error)
            *error = QString::fromUtf8(message.c_str() ? message.c_str() : "");
        return false;
    }
    for (unsigned int i = 0; i < parser.GetNumberVertexShaders(); ++i)
    {
        const CJexSplitData::CJexShaderInfo info = shaderInfo(parser.GetVertexShader(i));
        if (!info.code.isEmpty())
            split->vertexShaders.append(info);
    }
    for (unsigned int i = 0; i < parser.GetNumberFragmentShaders(); ++i)
    {
        const CJexSplitData::CJexShaderInfo info = shaderInfo(parser.GetFragmentShader(i));
        if (!info.code.isEmpty())
            split->fragmentShaders.append(info);
    }
    return true;
}

bool CCompiler::splitJEX3(const QString& text, const QString& directory, CJexSplitData* split, QString* error)
{
    // Files are resolved against the effect's folder by the provider, never by
    // changing the current directory, which would move every other thread's
    // relative paths as well.
    const CJexXmlAssetProvider provider(directory);
    const QByteArray bytes = text.toUtf8();
    const mox::BufferStream stream(std::string(), bytes.constData(), static_cast<size_t>(bytes.size()));
    mox::effect::Effect effect;
    try
    {
        effect = mox::jex::readJEX(stream, &provider);
    }
    catch (const std::exception& e)
    {
        if (error)
            *error = QString::fromUtf8(e.what()) + QLatin1Char('\n');
        return false;
    }
    for (const auto& version : effect.shadersByVersion)
    {
        for (const auto& entry : version.second)
        {
            const mox::effect::Shader& shader = entry.second;
            CJexSplitData::CJexShaderInfo info;
            info.name = QString::fromStdString(shader.name.text);
            info.code = QString::fromStdString(shader.source);
            if (shader.type == mox::ShaderType::Vertex)
                split->vertexShaders.append(info);
            else if (shader.type == mox::ShaderType::Fragment)
                split->fragmentShaders.append(info);
        }
    }
    return true;
}

void CCompiler::emitSplitFailure(const CompileInputData& input, const QString& message)
{
    CompileOutput output;
    output.id = input.id;
    output.success = false;
    output.log = message;
    emit sig_compileFinished(output);
}

void CCompiler::removeListedFiles(const ICompilerConfiguration& configuration)
{
    // Files first, then the private folders they lived in, with anything a
    // compiler left there unasked (a killed compiler may leave partial output).
    QStringList folders;
    for (const QString& path : configuration.tempFiles())
    {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            folders.append(path);
        else
            QFile::remove(path);
    }
    for (const QString& folder : folders)
        QDir(folder).removeRecursively();
}
