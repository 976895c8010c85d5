#include "app/EditorCompileRequest.h"

#include <QVariant>

CompileInputData MakeEditorCompileRequest(qint64 id, const QString& source, const QString& folder,
                                          const QString& compilerPath)
{
    CompileInputData request;
    request.options.insert(QStringLiteral("profile"), true);
    request.options.insert(QStringLiteral("customPath"),
                           compilerPath.isEmpty() ? QVariant() : QVariant(compilerPath));
    request.id = id;
    request.source = source;
    request.kind = CompilerWisdom::JexText;
    request.directory = folder;
    return request;
}

qint64 NextEditorCompileRequestId(qint64 now, qint64 latest)
{
    return now > latest ? now : latest + 1;
}
