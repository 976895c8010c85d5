/*
 * Turns an editor panel's text into a compile request and reshapes the result for the tabs that
 * show it. The functions keep no state, so the caller carries the latest id and the chosen kind
 * from one call to the next.
 */
#include "app/EditorCompileRequest.h"

#include <QFileInfo>
#include <QVariant>

CompilerWisdom::ShaderStage EditorCompileKind(ESyntaxMode::Type mode, const QString& fileName)
{
    // The file says what it holds; the mode only says how it is coloured, and a
    // tab keeps its mode when saved under another name.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The first matching row wins; PlainText rows are skipped, leaving their suffixes to the mode.
    for (const CompilerWisdom::CKnownExtInfo& row : CompilerWisdom::sk_fileExtensionList)
        if (row.stage != CompilerWisdom::PlainText && row.extensions.contains(suffix))
            return row.stage;
    switch (mode)
    {
    case ESyntaxMode::GLSL:
        return CompilerWisdom::PlainText;
    case ESyntaxMode::OpenCL:
        return CompilerWisdom::OpenCLKernel;
    default:
        return CompilerWisdom::JexText;
    }
}

CompileInputData MakeEditorCompileRequest(qint64 id, const QString& source, const QString& folder,
                                          const QString& compilerPath, CompilerWisdom::ShaderStage kind)
{
    CompileInputData request;
    request.options.insert(QStringLiteral("profile"), true);
    request.options.insert(QStringLiteral("customPath"),
                           compilerPath.isEmpty() ? QVariant() : QVariant(compilerPath));
    request.id = id;
    request.source = source;
    request.kind = kind;
    request.directory = folder;
    return request;
}

qint64 NextEditorCompileRequestId(qint64 now, qint64 latest)
{
    // With latest 500, a now of 500 or 499 gives 501, so ids rise even when the clock steps back.
    return now > latest ? now : latest + 1;
}

CompileOutput EntryLineMarks(const CompileOutput& output)
{
    CompileOutput marks;
    marks.id = output.id;
    unsigned int flag = 0;
    for (const unsigned int marked : output.markedLines)
    {
        // An error replaces an earlier mark and no later one displaces it, so the order of the
        // lines does not matter.
        if (CompileOutput::markFlag(marked) == CompileOutput::c_errorFlag)
            flag = CompileOutput::c_errorFlag;
        else if (flag == 0)
            flag = CompileOutput::markFlag(marked);
    }
    // Line and flag share one number; a negative line would set flag bits through the cast.
    if (flag != 0 && output.sourceLine > 0)
        marks.markedLines.insert(static_cast<unsigned int>(output.sourceLine) | flag);
    return marks;
}

CompileOutput SourceFileLines(const CompileOutput& output, int shift)
{
    CompileOutput lines = output;
    // Only the offset changes; the marked lines keep the file's own numbers.
    lines.firstLine = shift;
    return lines;
}
