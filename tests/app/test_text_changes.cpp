// The count of a document's changes of characters: every edit of the characters moves it, one
// of the same length too (a letter typed over another, undone, redone), and a text set whole;
// a colouring, a format given to a range, a new font and a zoom move the document's revision
// but not the count.
#include "GuiFixture.h"

#include "app/TextChanges.h"

#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

#include <functional>

namespace
{
// Colours every 'a', as the editor's highlighter colours its words.
class LetterColours : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    QColor colour = Qt::red;

protected:
    void highlightBlock(const QString& text) override
    {
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == QLatin1Char('a'))
                setFormat(i, 1, colour);
    }
};

const char c_text[] = "attribute vec4 a;\nvoid main()\n{\n    gl_Position = a;\n}\n";

QTextCursor Selecting(QTextDocument& document, int from, int to)
{
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}
} // namespace

class TextChanges : public GuiFixture
{
};

TEST_F(TextChanges, OnlyAChangeOfTheCharactersCounts)
{
    const struct
    {
        const char* what;
        std::function<void(QPlainTextEdit&, LetterColours&)> act;
        bool counts;
    } cases[] = {
        {"a letter typed", [](QPlainTextEdit& e, LetterColours&) { QTest::keyClick(&e, Qt::Key_X); }, true},
        {"a letter typed over another (as many removed as added)",
         [](QPlainTextEdit& e, LetterColours&) { Selecting(*e.document(), 1, 2).insertText("q"); }, true},
        {"a word replaced by one of its length at the end",
         [](QPlainTextEdit& e, LetterColours&)
         { Selecting(*e.document(), e.document()->characterCount() - 3, e.document()->characterCount() - 1).insertText("}}"); },
         true},
        {"the same letter typed over itself",
         [](QPlainTextEdit& e, LetterColours&) { Selecting(*e.document(), 0, 1).insertText("a"); }, true},
        {"a letter removed", [](QPlainTextEdit& e, LetterColours&) { Selecting(*e.document(), 3, 4).removeSelectedText(); },
         true},
        {"a text of the same length set whole",
         [](QPlainTextEdit& e, LetterColours&) { e.setPlainText(QString(c_text).replace('a', 'b')); }, true},
        {"undo of a replacement of the same length",
         [](QPlainTextEdit& e, LetterColours&) { e.document()->undo(); }, true},
        {"the text coloured anew",
         [](QPlainTextEdit&, LetterColours& colours)
         {
             colours.colour = Qt::blue;
             colours.rehighlight();
         },
         false},
        {"a format given to a range",
         [](QPlainTextEdit& e, LetterColours&)
         {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             Selecting(*e.document(), 0, 9).mergeCharFormat(bold);
         },
         false},
        {"a new font", [](QPlainTextEdit& e, LetterColours&) { e.setFont(QFont("Monospace", 17)); }, false},
        {"zoomed in", [](QPlainTextEdit& e, LetterColours&) { e.zoomIn(3); }, false},
        {"the caret moved and a selection made",
         [](QPlainTextEdit& e, LetterColours&) { e.setTextCursor(Selecting(*e.document(), 2, 7)); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QPlainTextEdit editor;
        editor.setPlainText(QString::fromLatin1(c_text));
        LetterColours colours(editor.document());
        editor.show();
        editor.setFocus();
        // Undo has a replacement of the same length to undo.
        Selecting(*editor.document(), 1, 2).insertText("z");
        CTextChanges& changes = CTextChanges::Of(*editor.document());
        EXPECT_EQ(&CTextChanges::Of(*editor.document()), &changes) << "one counter per document";
        const quint64 before = changes.Count();
        const QString text = editor.toPlainText();
        c.act(editor, colours);
        EXPECT_EQ(changes.Count() != before, c.counts) << "the text went from\n"
                                                       << text.toStdString() << "\nto\n"
                                                       << editor.toPlainText().toStdString();
    }
}

// A colouring moves the revision, which is why the revision tells nothing of the characters.
TEST_F(TextChanges, AColouringMovesTheRevisionAndNotTheCount)
{
    QPlainTextEdit editor;
    editor.setPlainText(QString::fromLatin1(c_text));
    LetterColours colours(editor.document());
    CTextChanges& changes = CTextChanges::Of(*editor.document());
    const int revision = editor.document()->revision();
    const quint64 count = changes.Count();
    for (int i = 0; i < 3; ++i)
        colours.rehighlight();
    EXPECT_NE(editor.document()->revision(), revision);
    EXPECT_EQ(changes.Count(), count);
}

// Undo puts text back the way it was removed: a selection made from the end backwards, deleted
// and undone, comes back without moving a cursor that stood where it is put back. The count
// must still see every later change of characters, one of the same length too (a letter typed
// over another, and that undone and redone with the caret before it), wherever it is.
TEST_F(TextChanges, AChangeOfTheSameLengthCountsAfterAnUndoOfABackwardSelectionRemoved)
{
    const struct
    {
        const char* what;
        std::function<void(QPlainTextEdit&)> select;
    } selections[] = {
        {"all, from the end backwards", [](QPlainTextEdit& e)
         {
             QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(&e, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"the last line, from the end backwards", [](QPlainTextEdit& e)
         {
             QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(&e, Qt::Key_Up, Qt::ShiftModifier);
             QTest::keyClick(&e, Qt::Key_Home, Qt::ShiftModifier);
         }},
    };
    for (const auto& s : selections)
    {
        SCOPED_TRACE(s.what);
        QPlainTextEdit editor;
        editor.setPlainText(QString::fromLatin1(c_text));
        editor.show();
        editor.setFocus();
        CTextChanges& changes = CTextChanges::Of(*editor.document());
        s.select(editor);
        ASSERT_TRUE(editor.textCursor().hasSelection());
        QTest::keyClick(&editor, Qt::Key_Delete);
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(editor.toPlainText(), QString::fromLatin1(c_text));

        // The third line's brace replaced by a letter, as Replace does, with a cursor of its own;
        // the caret then put at the start, before it, and the letter undone and redone by the
        // keys.
        const struct
        {
            const char* what;
            std::function<void()> act;
        } steps[] = {
            {"the brace replaced by a letter", [&editor]
             {
                 QTextCursor brace(editor.document()->findBlockByNumber(2));
                 brace.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                 brace.insertText(QStringLiteral("q"));
             }},
            {"undone with the caret before it", [&editor]
             {
                 QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
                 QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
             }},
            {"redone with the caret before it", [&editor]
             {
                 QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
                 QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             }},
        };
        for (const auto& step : steps)
        {
            const quint64 before = changes.Count();
            const QString text = editor.toPlainText();
            step.act();
            ASSERT_NE(editor.toPlainText(), text) << step.what;
            EXPECT_NE(changes.Count(), before) << step.what << ": the text went from\n"
                                               << text.toStdString() << "\nto\n"
                                               << editor.toPlainText().toStdString();
        }
    }
}
