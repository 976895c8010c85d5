#pragma once

#include "shader_editor/ShaderHighlightEngine.h"
#include "shader_editor/SyntaxMode.h"

#include <QSyntaxHighlighter>

class QTextDocument;

/**
 * Colours one editor document by its language mode with the highlight
 * controller's rules and formats; the colouring itself is done by
 * CShaderHighlightEngine, block by block.
 */
class CShaderHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    /** The state word kept per block (see CShaderHighlightEngine). */
    using BlockState = CShaderHighlightEngine::BlockState;
    static constexpr BlockState Normal = CShaderHighlightEngine::Normal;
    static constexpr BlockState InComment = CShaderHighlightEngine::InComment;
    static constexpr BlockState InCodeSection = CShaderHighlightEngine::InCodeSection;

    /** The document becomes the highlighter's parent. */
    CShaderHighlighter(QTextDocument* document, const ESyntaxMode::Type& mode);

    /** The language mode; its owner may replace it and then call rehighlight(). */
    ESyntaxMode::Type m_mode;

protected:
    void highlightBlock(const QString& text) override;

private:
    CShaderHighlightEngine m_engine;
};
