#include "shader_editor/ShaderHighlighter.h"

#include "shader_editor/ShaderHighlightController.h"

#include <QTextDocument>

CShaderHighlighter::CShaderHighlighter(QTextDocument* document, const ESyntaxMode::Type& mode)
    : QSyntaxHighlighter(document), m_mode(mode), m_engine(*CShaderHighlightController::GetController())
{
}

void CShaderHighlighter::highlightBlock(const QString& text)
{
    const CShaderHighlightEngine::SBlockResult result =
        m_engine.highlightBlock(text, previousBlockState(), m_mode);
    for (const CShaderHighlightEngine::SFormatRange& range : result.ranges)
        setFormat(range.start, range.length, range.format);
    if (result.stateSet)
        setCurrentBlockState(result.state);
}
