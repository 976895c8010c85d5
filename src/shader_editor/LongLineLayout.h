#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QRawFont>
#include <QTextLayout>

#include <QHash>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QTimer;
class QPlainTextEdit;

/**
 * The layout of an editor document in which a line longer than c_longLine characters is never
 * laid out as a whole: the text layout of a line of a megabyte costs seconds to build and to
 * draw, and a layout is built again after every letter typed in the line. Such a line keeps an
 * empty text layout; it is one line high and as wide as its text. Its text is cut into pieces
 * of a few hundred characters, each starting where a character (a letter with its accents, a
 * pair of UTF-16 units) starts and ending after a tab when it holds one; the width of each
 * piece comes from the font's own shaping of it, as the text layout shapes a short line, and is
 * kept until the piece changes, so the place of any position is found from the widths and the
 * pieces in view are laid out alone (a tab reaching its stop from where its piece stands). The
 * panel draws those pieces, places the caret, a click and the keys in the line from them
 * (CShaderEditPanel); the highlighter leaves the line uncoloured. Every other line is laid out
 * as QPlainTextDocumentLayout does.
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
    ~CLongLineLayout() override;

    /** Whether the block's text is longer than c_longLine characters. */
    static bool IsLong(const QTextBlock& block) { return block.isValid() && block.length() - 1 > c_longLine; }
    /** The document's layout as a long-line layout, or null when it is another. */
    static CLongLineLayout* Of(const QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;

    /** The height of one line of text in the document's font. */
    qreal LineHeight() const;
    /** The height of a line: of a long one as its characters make it (a character of another
     *  font may take more), of any other as the font's line. */
    qreal LineHeight(const QTextBlock& block) const;
    /** The x of the start of a line's text in its block (the document margin). */
    qreal TextLeft() const;
    /** The distance between tab stops as the text layout takes it. */
    qreal TabDistance() const;

    /** A long line's text cut into pieces with their widths, kept until the line changes. */
    struct SLongText
    {
        /** About the characters of a piece (more to reach a character's start or a blank). */
        static constexpr int c_piece = 256;
        struct SPiece
        {
            int start = 0;
            /** The width of the piece's text up to a tab that ends it (a tab's width is where it
             *  stands: left). */
            qreal width = 0;
            /** Its baseline and height: more than the font's where a character comes from
             *  another font. */
            qreal ascent = 0;
            qreal height = 0;
            /** Measured from the font's shaping; until then its width is the sum of its
             *  characters' advances, its height the font's. */
            bool measured = false;
            /** Of a piece ending in a tab: where the text layout takes its tab, from the piece's
             *  start, when the piece stands at a tab stop (the text layout sends a tab on to the
             *  next stop from a little short of one); below nought until measured. */
            qreal tabEnd = -1;
            /** Holds a tab before its last character: the piece could not end there without
             *  shaping or ordering the text after it otherwise than the whole line. Its tabs
             *  reach the line's stops from where it stands, and its width (with its last tab)
             *  is measured there. */
            bool innerTabs = false;
            /** Of a piece with inner tabs: where it stood between two tab stops when measured,
             *  in 64ths of a pixel past the stop before it. */
            qint64 phase = -1;
        };
        QString text;
        std::vector<SPiece> pieces;
        /** left[i]: the x of piece i from the start of the line's text; left[size] the width. */
        std::vector<qreal> left;
        /** The line's baseline from its top and its height, as a short line of its characters
         *  takes them. */
        qreal ascent = 0;
        qreal height = 0;
        /** Told apart from any other text kept, also one at the same address later, and from
         *  itself before its pieces were measured further. */
        quint64 generation = 0;
        /** The pieces before this one are measured. */
        size_t measuredUpTo = 0;
        /** The line's own direction, as a whole line of the text takes it: every piece is laid
         *  out in it, and in a line written right to left the first piece stands at the right. */
        bool rightToLeft = false;

        int PieceEnd(size_t piece) const
        {
            return piece + 1 < pieces.size() ? pieces[piece + 1].start : text.size();
        }
        /** The piece holding position (the last for the text's end). */
        size_t PieceAt(int position) const;
        /** The piece at x (the first or the last beyond the line's ends). */
        size_t PieceAtX(qreal x) const;
        qreal Width() const { return left.empty() ? 0 : left.back(); }
        /** The x of the left edge of piece i as it is drawn, from the start of the line's text. */
        qreal PieceX(size_t piece) const { return rightToLeft ? Width() - left[piece + 1] : left[piece]; }
        /** The piece drawn at x (the first or the last beyond the line's ends). */
        size_t PieceDrawnAt(qreal x) const { return PieceAtX(rightToLeft ? Width() - x : x); }
    };
    /** The text and pieces of a block (of any length; kept only for long lines). */
    std::shared_ptr<const SLongText> LongText(const QTextBlock& block) const;
    /** The text and pieces this layout keeps of a long line, without making them: null when it
     *  keeps none or may not have heard of an edit of the document yet. Reading a line of
     *  megabytes from the document copies it whole. */
    std::shared_ptr<const SLongText> KeptText(const QTextBlock& block) const;
    /** Whether pieces of long lines wait to be measured: they are measured between events, a
     *  few milliseconds at a time, and at once where the line is shown, clicked or edited. */
    bool Measuring() const;
    /** The x of a position of a long line from the start of its text, as a short line of the
     *  same text places it. */
    qreal XAt(const QTextBlock& block, int position) const;
    /** The position of a long line nearest x (from the start of its text), between characters
     *  as a click on a short line finds it. */
    int PositionAtX(const QTextBlock& block, qreal x) const;
    /** The positions where the next and the previous character of text (a letter with its
     *  accents, a pair of UTF-16 units) start, as a short line's caret steps. */
    static int NextCharacter(const QString& text, int position);
    static int PreviousCharacter(const QString& text, int position);

    /** Draws the part of a long line between the line's x from and to, its text's start at
     *  origin (the line's top), with the selections (positions of the block) over it, as the
     *  text layout draws a short line; an input method's text being composed in the line is
     *  drawn at its place (preedit: its position in the block, its text and formats). */
    struct SPreedit
    {
        int position = -1;
        QString text;
        QVector<QTextLayout::FormatRange> formats; // over the block's text with the preedit in it
    };
    void DrawLine(QPainter& painter, const QTextBlock& block, const QPointF& origin, qreal from, qreal to,
                  const QVector<QTextLayout::FormatRange>& selections, const SPreedit& preedit) const;
    /** The width an input method's text being composed adds before x of position preedit.position
     *  + cursor into it (cursor: a place in the preedit text). */
    qreal PreeditWidth(const QTextBlock& block, const SPreedit& preedit, int cursor) const;

    /** How many long lines the document has, the longest's block number and length (-1, 0
     *  when none). Counted again after an edit that made, touched or moved a long line, at the
     *  first question. */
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
    /** The text option a piece is laid out with: the document's, not wrapped, a tab that ends
     *  the piece reaching the stop after x left of the piece's start, tabs inside it the line's
     *  stops (room: the width of text added to the piece, an input method's). */
    QTextOption PieceOption(const SLongText& line, size_t piece, qreal room = 0) const;
    /** The tab stops in 64ths of a pixel as the text layout takes them. */
    qint64 TabDistance64() const;
    /** The piece of text from..to (no tab in it but at its end) measured as the font shapes
     *  it. */
    SLongText::SPiece Shaped(const QString& text, int from, int to, bool rightToLeft) const;
    /** The advance of text[from, to), which ends in a tab, laid out alone left to right as a
     *  short line is from a tab stop: its tab reaching the stop the text layout sends it to. */
    qreal TabbedAdvance(const QString& text, int from, int to) const;
    /** Lays layout out as one line with the document's options in the direction given, as a
     *  short line of its text; its line. */
    QTextLine LaidAlone(QTextLayout& layout, bool rightToLeft) const;
    /** Whether the font shapes the two letters around p as it shapes each alone (no ligature,
     *  no kerning joins them): a cut between them changes nothing. */
    bool ShapedApart(const QString& text, int p) const;
    /** The sum of the advances of the characters from..to, each alone. */
    qreal Estimated(const QString& text, int from, int to) const;
    /** Measures the pieces first..last of line that are not yet, and places them (unless
     *  place is false: the caller does); true when any was measured. */
    bool MeasurePieces(SLongText& line, size_t first, size_t last, bool place = true) const;
    /** The kept text of a long block, made when missing. */
    std::shared_ptr<SLongText> Text(const QTextBlock& block) const;
    /** Measures pieces waiting to be for a few milliseconds and asks for more time while any
     *  wait. */
    void MeasureMore();
    /** Cuts text[from, to) into pieces and measures them, appended to pieces; no cut falls
     *  inside a run written against the line's direction (rightToLeft) where one can be
     *  avoided, so that each piece orders its text as the whole line does. */
    void Cut(const QString& text, int from, int to, bool rightToLeft, std::vector<SLongText::SPiece>& pieces) const;
    /** Whether a text of the document's options is a line written right to left. */
    bool RightToLeft(const QString& text) const;
    /** The xs of the pieces from piece from on (those before kept), tabs reaching their
     *  stops, and the line's baseline and height. */
    void Place(SLongText& line, size_t from = 0) const;
    /** The pieces and widths of a line, those of what an edit did not touch taken over from
     *  the line before it (kept: the text before; the edit at from, removed characters
     *  replaced by added). */
    std::shared_ptr<SLongText> Made(const QString& text, const SLongText* kept, int from, int removed,
                                    int added) const;
    /** The text of a long line after an edit inside it (at: its place in the line; removed
     *  characters replaced by added), made from kept, the line's text before it, with the added
     *  characters read from the document: in place when sole (no one else holds kept), after
     *  which kept holds only its length. A copy of the whole line from the document after every
     *  letter typed in a line of megabytes costs more than the rest of the letter's way to the
     *  screen. Sets unchanged when the edit left the characters as they were (formats only). */
    QString EditedText(const QTextBlock& block, SLongText& kept, bool sole, int at, int removed, int added,
                       bool& unchanged) const;
    /** Takes an edit inside one long line into the text kept of it (drops what it keeps of the
     *  line when it keeps nothing to make the new text from); before: the text kept before the
     *  edit, already dropped. */
    void TakeLineEdit(const QTextBlock& changed, int at, int removed, int added, std::shared_ptr<SLongText> before);
    /** Hears of an edit as soon as the document tells it (before those who colour the text, who
     *  then read the line's text from here), rather than after them, as documentChanged does. */
    void TakeEditEarly(int from, int removed, int added);
    /** The document's revision when the kept texts last took every edit; -1 when not known. */
    int m_heardRevision = -1;
    /** The edit TakeEditEarly took (at the document's revision), which documentChanged then
     *  finds taken. */
    struct STakenEdit
    {
        int revision = -1;
        int from = 0;
        int removed = 0;
        int added = 0;
    };
    STakenEdit m_taken;
    bool m_followsContents = false;
    /** The layout of one piece, kept for the pieces in view. */
    const QTextLayout& PieceLayout(const SLongText& line, size_t piece) const;
    std::unique_ptr<QTextLayout> NewPieceLayout(const SLongText& line, size_t piece, const SPreedit* preedit) const;

    mutable bool m_measured = false;
    mutable QFont m_measuredFont;
    /** The font itself, without the fonts that stand in for characters it lacks. */
    mutable QRawFont m_rawFont;
    mutable qreal m_lineHeight = 0;
    mutable qreal m_ascent = 0;
    mutable qreal m_tabDistance = 0;
    mutable bool m_measuredSpaces = false;
    mutable bool m_counted = false;
    mutable SLongLines m_longLines;
    /** The numbers of the long lines when they were last counted, in order. */
    mutable std::vector<int> m_longBlockNumbers;
    /** Whether first..last hold a long line, or did when the long lines were counted. */
    bool TouchesLongLines(const QTextBlock& first, const QTextBlock& last) const;
    mutable qreal m_longWidth = 0;
    /** The width a short line's block takes as laid out now (its widest line of text and the
     *  margins on both sides); 0 for a line without a layout. */
    qreal ShortLineWidth(const QTextBlock& block) const;
    /** Takes the width of a short line just laid out into the widest known. */
    void TakeShortLineWidth(const QTextBlock& block) const;
    /** The widest short line among those laid out, found again when it may have shrunk or gone:
     *  the plain layout keeps the width of its widest line after the line shrank within a larger
     *  edit or was deleted. */
    qreal ShortLinesWidth() const;
    mutable qreal m_shortWidth = 0;
    mutable int m_shortWidestBlock = -1;
    mutable bool m_shortWidthStale = true;
    /** Tells the view the document's width, once the edit that changed it is whole. */
    void TellWidth() const;
    mutable QHash<int, std::shared_ptr<SLongText>> m_texts;
    /** The advance of each character met so far, alone. */
    mutable QHash<uint, qreal> m_advances;
    /** Whether each pair of letters met at a cut (the first's UTF-16 unit above the second's) is
     *  shaped apart. */
    mutable QHash<uint, bool> m_shapedApart;
    mutable qreal m_asciiAdvances[128] = {};
    QTimer* m_measureMore = nullptr;
    mutable quint64 m_generation = 0;
    struct SLaidPiece
    {
        quint64 generation = 0;
        size_t piece = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    mutable std::vector<SLaidPiece> m_laid;
    // The number of blocks the plain layout last saw (it starts from one).
    int m_blockCount = 1;
    // A new width of the long lines is to be told once the edit that made it is whole.
    bool m_sizePending = false;
};
