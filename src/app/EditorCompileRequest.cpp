#include "app/EditorCompileRequest.h"

#include <QFileInfo>
#include <QVariant>

CompilerWisdom::ShaderStage EditorCompileKind(ESyntaxMode::Type mode, const QString& fileName)
{
    if (mode != ESyntaxMode::GLSL)
        return CompilerWisdom::JexText;
    // A shader file holds one shader; sent as an effect it would only ever
    // fail to parse.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const CompilerWisdom::CKnownExtInfo& row : CompilerWisdom::sk_fileExtensionList)
        if (row.extensions.contains(suffix))
            return row.stage;
    return CompilerWisdom::PlainText;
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
    return now > latest ? now : latest + 1;
}
