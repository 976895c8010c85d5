#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

#include <QHash>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPlainTextEdit;

/**
 * The layout of an editor document in which a line longer than c_longLine characters is never
 * laid out as a whole: the text layout of a line of a megabyte costs seconds to build and to
 * draw, and a layout is built again after every letter typed in the line. Such a line keeps an
 * empty text layout; it is one line high and as wide as its columns (a tab reaching its tab
 * stop), every character one column of the width of a blank in the document's font. The panel
 * draws the part of it in view, places the caret, a click and the keys that move by character
 * or word in it by column (CShaderEditPanel); the highlighter leaves it uncoloured. Every
 * other line is laid out as QPlainTextDocumentLayout does.
 *
 * A long line's bounding rectangle has no width, so that the text view leaves keeping its caret
 * in view to the panel instead of asking the line's text layout for it.
 */
class CLongLineLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    /** Lines of more characters than this are long. */
    static constexpr int c_longLine = 2000;

    explicit CLongLineLayout(QTextDocument* document);

    /** Whether the block's text is longer than c_longLine characters. */
    static bool IsLong(const QTextBlock& block) { return block.isValid() && block.length() - 1 > c_longLine; }
    /** The document's layout as a long-line layout, or null when it is another. */
    static CLongLineLayout* Of(const QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;

    /** The height of one line of text in the document's font. */
    qreal LineHeight() const;
    /** The width of one column (a blank in the document's font). */
    qreal ColumnWidth() const;
    /** The x of the start of a line's text in its block (the document margin). */
    qreal TextLeft() const;
    /** The columns a tab reaches to, from the document's tab stop distance. */
    int TabColumns() const;

    /** The column a position of the text shows at (tabs reach their stop; the second half of
     *  a surrogate pair takes none). */
    int ColumnOf(const QString& text, int position) const;
    /** The position of the text nearest x (from the start of the text): the character whose
     *  column's middle is past x. */
    int PositionAtX(const QString& text, qreal x) const;

    /** A long line's text with the columns of every c_mark-th position, kept until the line
     *  changes: the columns of a line of megabytes are found without walking it all. */
    struct SLongText
    {
        static constexpr int c_mark = 1024;
        QString text;
        /** marks[k]: the column of position k * c_mark. */
        std::vector<int> marks;
        int columns = 0;
    };
    /** The text and column marks of a block (of any length; kept only for long lines). */
    std::shared_ptr<const SLongText> LongText(const QTextBlock& block) const;
    /** ColumnOf and PositionAtX for a block, through its marks. */
    int ColumnAt(const QTextBlock& block, int position) const;
    int PositionAtColumnX(const QTextBlock& block, qreal x) const;

    /** How many long lines the document has, the longest's block number and length (-1, 0
     *  when none). Counted again after each edit, at the first question. */
    struct SLongLines
    {
        int count = 0;
        int longestBlock = -1;
        int longestLength = 0;
    };
    SLongLines LongLines() const;

    /** The positions of a block an editor on this layout shows, from the character at the
     *  left edge of its view to the one at its right edge: of a long line the part in view, of
     *  any other block the whole block. */
    static std::pair<int, int> ShownPositions(const QPlainTextEdit& editor, const QTextBlock& block);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void Measure() const;
    void Recount() const;

    mutable bool m_measured = false;
    mutable QFont m_measuredFont;
    mutable qreal m_lineHeight = 0;
    mutable qreal m_columnWidth = 0;
    mutable bool m_counted = false;
    mutable SLongLines m_longLines;
    mutable qreal m_longWidth = 0;
    mutable QHash<int, std::shared_ptr<const SLongText>> m_texts;
    mutable int m_textsTab = 0;
    /** The columns of text from position from (at column fromColumn) to position. */
    int ColumnFrom(const QString& text, int from, int fromColumn, int position) const;
    /** PositionAtX walked on from position from, which shows at column fromColumn. */
    int PositionFrom(const QString& text, int from, int fromColumn, qreal x) const;
    // The number of blocks the plain layout last saw (it starts from one).
    int m_blockCount = 1;
    // A new width of the long lines is to be told once the edit that made it is whole.
    bool m_sizePending = false;
};
