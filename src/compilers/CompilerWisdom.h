#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace CompilerWisdom
{

/// Kind of a text handed to the compiler layer. Values 1 to 9 are stages a
/// configuration may compile; 10 and 11 are whole effect files that the
/// pipeline splits into vertex and fragment shaders first.
enum ShaderStage : int
{
    PlainText = 0,
    Vertex = 1,
    Fragment = 2,
    Compute = 3,
    Geometry = 4,
    TessEvaluation = 5,
    TessControl = 6,
    Ray = 7,
    Frame = 8,
    OpenCLKernel = 9,
    JexText = 10,
    JexXml = 11
};

/// One row of the known-extension table.
struct CKnownExtInfo
{
    QStringList extensions; ///< lower case, without the dot
    QString description;    ///< display text for file-dialog filters
    ShaderStage stage = PlainText;
};

/// The known file kinds, in the order file dialogs list them. Built during
/// static initialisation and never changed afterwards.
extern const QVector<CKnownExtInfo> sk_fileExtensionList;

} // namespace CompilerWisdom
