#pragma once

#include "shader_editor/HighlightingRule.h"
#include "shader_editor/SyntaxMode.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QTextCharFormat>
#include <QVector>

class CShaderHighlightController;

/**
 * The colouring of one block (line) of shader text, without a document or a
 * widget: given the block's text, the state the previous block ended in and
 * the language mode, it lists the formats to apply, in order (a later range
 * wins over an earlier one), and the state the block ends in. Rules and fixed
 * formats are read from the highlight controller at every block; the compiled
 * patterns are kept between blocks and rebuilt when a rule's patterns change.
 */
class CShaderHighlightEngine
{
public:
    /** The state word kept per block: Normal, with the two flags on top. */
    enum BlockState
    {
        Normal = 1,
        InComment = 2,
        InCodeSection = 4
    };

    /** One format application; origin names what it came from ("comment",
     * "number", "preprocessor" or mode name, ':' and rule name). */
    struct SFormatRange
    {
        int start = 0;
        int length = 0;
        QTextCharFormat format;
        QString origin;
    };

    struct SBlockResult
    {
        QVector<SFormatRange> ranges;
        /** False when the block's state is to be left as it was (plain text). */
        bool stateSet = false;
        int state = Normal;
    };

    explicit CShaderHighlightEngine(const CShaderHighlightController& source);

    /** Colours one block; previousState is -1 when the previous block has none. */
    SBlockResult highlightBlock(const QString& text, int previousState, ESyntaxMode::Type mode);

    /** The state a block ends in, as highlightBlock gives it, without colouring it: one walk
     *  over the text, for a line too long to colour. */
    SBlockResult StateOnly(const QString& text, int previousState, ESyntaxMode::Type mode) const;

    /** The steps of highlightBlock; each appends to the block being coloured. */
    void highlightNumbers(const QString& text);
    void highlightPatterns(const QString& text, const ESyntaxMode::Type& mode);
    void highlightPreprocessor(const QString& text);
    void highlightSubstrComment(const QString& text, int position, bool sectionText, int* state);

private:
    // A rule's patterns split into plain whole words, found by a word lookup,
    // and the other patterns, matched as regular expressions. A pattern
    // "\bword\b" of word characters matches exactly the word runs equal to
    // word, so both ways colour the same characters.
    struct SCompiledRule
    {
        QString name;
        QString origin;
        QSet<QString> patterns;
        QSet<QString> words;
        QVector<QRegularExpression> expressions;
    };

    const QVector<SCompiledRule>& CompiledRules(ESyntaxMode::Type mode,
                                                const QMap<QString, HighlightingRule>& rules);
    void SplitWords(const QString& text);
    void Apply(int start, int length, const QTextCharFormat& format, const QString& origin);

    const CShaderHighlightController& m_source;
    QHash<int, QVector<SCompiledRule>> m_compiled;
    QRegularExpression m_number;
    // The block being coloured.
    SBlockResult* m_result = nullptr;
    int m_blockLength = 0;
    QVector<int> m_wordStarts;
    QVector<QString> m_words;
};
