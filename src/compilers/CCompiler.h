#pragma once

#include "compilers/CompileInputData.h"
#include "compilers/CompileOutput.h"

#include <QList>
#include <QObject>
#include <QString>

class ICompilerConfiguration;

/// Carries out compile requests: splits an effect into its shaders, compiles
/// each through a configuration copy and emits one result per shader. Holds no
/// state, so requests may run through one object on several threads at once.
class CCompiler : public QObject
{
    Q_OBJECT

public:
    /// The shaders of one effect, in the order the split found them.
    struct CJexSplitData
    {
        struct CJexShaderInfo
        {
            qint32 firstLine = 0; ///< added to a shader line to give the line of the file it is in
            QString name;
            QString code;
            /// The file a FILE entry read the code from (whose lines the shader's are, firstLine
            /// 0); empty for code written in the effect.
            QString sourceFile;
            qint32 sourceLine = 0; ///< the effect's line naming sourceFile
        };
        QList<CJexShaderInfo> vertexShaders;
        QList<CJexShaderInfo> fragmentShaders;
    };

    explicit CCompiler(QObject* parent = nullptr);

    /// Runs one request with `configuration`, which the call takes over and
    /// deletes before it returns, together with every file it listed. Returns
    /// the result of a single-shader request, or a default result for an
    /// effect file (whose results arrive through sig_compileFinished only).
    CompileOutput runCompile(ICompilerConfiguration* configuration, const CompileInputData& input);

    /// Splits a text effect into its vertex and fragment shaders. FILE entries
    /// are resolved against `directory`; a shader read through one names the
    /// file it was read from and the line of its entry. Returns false when the text does not
    /// parse, with the parser's message in `error` when given.
    bool splitJEX2(const QString& text, const QString& directory, CJexSplitData* split,
                   QString* error = nullptr);

    /// Splits an XML effect into the vertex and fragment shaders of every API
    /// version it holds, versions and shaders in the reader's map order; a
    /// shader stored under several versions is listed once per version. Files
    /// that "file" elements name are looked up in `directory`. Returns false
    /// when the reader refuses the document, with its message in `error` when
    /// given.
    bool splitJEX3(const QString& text, const QString& directory, CJexSplitData* split,
                   QString* error = nullptr);

    /// Compiles one shader of `request`, emits its result and returns it.
    CompileOutput runCompileHelper(ICompilerConfiguration* configuration, CompileInputData& request,
                                   const CJexSplitData::CJexShaderInfo& shader);

signals:
    void sig_compileFinished(CompileOutput output);

private:
    /// Emits the single failed result of an effect that yields no shaders.
    void emitSplitFailure(const CompileInputData& input, const QString& message);
    static void removeListedFiles(const ICompilerConfiguration& configuration);
};
