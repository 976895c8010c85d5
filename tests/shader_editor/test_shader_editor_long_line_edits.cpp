// The text a long line's layout keeps of the line takes each edit in place rather than reading
// the line again from the document: after every kind of edit it is the line's text, a text held
// by someone while an edit comes stays as it was, and the state of comments the highlighter
// passes on from the line follows each letter typed in it.
#include "LongLinePanelSupport.h"
#include "WidgetEnvironment.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderHighlighter.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_line_edits"));

// A long line of words with accents, a character of two UTF-16 units and a tab in it, then a
// short line.
QString LongLineText()
{
    static const QString unit = QString::fromUtf8(u8"vec3 cafe\u0301 = v; \U0001D400 \tend; ");
    QString line;
    while (line.size() < 3 * CLongLineLayout::c_longLine)
        line += unit;
    return line + QStringLiteral("\nint b; */ float c;");
}

std::unique_ptr<CShaderEditPanel> Shown(const QString& text)
{
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    return ShownLongLinePanel(text, &font, QSize(640, 240), false);
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void Type(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

void Commit(const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
}

void Caret(CShaderEditPanel& panel, int position, int anchor = -1)
{
    QTextCursor cursor = panel.textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    panel.setTextCursor(cursor);
}

// The text the layout keeps of the first line, or a note that it keeps none.
QString Kept(const CShaderEditPanel& panel)
{
    const CLongLineLayout* layout = CLongLineLayout::Of(panel.document());
    const auto kept = layout->KeptText(panel.document()->firstBlock());
    return kept ? kept->text : QStringLiteral("(none kept)");
}

TEST(ShaderEditorLongLineEdits, TheKeptTextIsTheLinesAfterEveryKindOfEdit)
{
    auto panel = Shown(LongLineText());
    QTextDocument& document = *panel->document();
    const int middle = document.firstBlock().length() / 2;
    const int end = document.firstBlock().length() - 1;
    struct SEdit
    {
        const char* name;
        std::function<void()> make;
    };
    const SEdit edits[] = {
        {"a letter in the middle", [&] { Caret(*panel, middle); Type(QStringLiteral("q")); }},
        {"letters joining it", [&] { Type(QStringLiteral("rs")); }},
        {"Backspace", [&] { Press(Qt::Key_Backspace); }},
        {"Delete", [&] { Press(Qt::Key_Delete); }},
        {"a letter at the line's start", [&] { Caret(*panel, 0); Type(QStringLiteral("w")); }},
        {"Delete at the line's start", [&] { Caret(*panel, 0); Press(Qt::Key_Delete); }},
        {"a letter at the line's end", [&] { Caret(*panel, end); Type(QStringLiteral("z")); }},
        {"Backspace at the line's end", [&] { Press(Qt::Key_Backspace); }},
        {"an accent committed after a letter", [&] { Caret(*panel, 9); Commit(QStringLiteral("\u0308")); }},
        {"a pair of UTF-16 units committed", [&] { Caret(*panel, 100); Commit(QString::fromUtf8(u8"\U0001F600")); }},
        {"the pair taken away", [&] { Press(Qt::Key_Backspace); }},
        {"a word taken away", [&] { Caret(*panel, middle); Press(Qt::Key_Delete, Qt::ControlModifier); }},
        {"a letter over a selection", [&] { Caret(*panel, middle + 20, middle + 5); Type(QStringLiteral("k")); }},
        {"a character overwritten (the same length)",
         [&]
         {
             panel->setOverwriteMode(true);
             Caret(*panel, 40);
             Type(QStringLiteral("#"));
             panel->setOverwriteMode(false);
         }},
        {"a paste of many characters",
         [&]
         {
             QApplication::clipboard()->setText(QString(3000, QLatin1Char('p')));
             Caret(*panel, 500);
             Press(Qt::Key_V, Qt::ControlModifier);
         }},
        {"Undo", [&] { Press(Qt::Key_Z, Qt::ControlModifier); }},
        {"Undo again", [&] { Press(Qt::Key_Z, Qt::ControlModifier); }},
        {"Redo", [&] { Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"two places of the line in one edit block",
         [&]
         {
             QTextCursor cursor(&document);
             cursor.beginEditBlock();
             cursor.setPosition(300);
             cursor.insertText(QStringLiteral("AB"));
             cursor.setPosition(700);
             cursor.setPosition(705, QTextCursor::KeepAnchor);
             cursor.insertText(QStringLiteral("C"));
             cursor.endEditBlock();
         }},
        {"a change of formats only",
         [&]
         {
             QTextCursor cursor(&document);
             cursor.setPosition(10);
             cursor.setPosition(20, QTextCursor::KeepAnchor);
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             cursor.mergeCharFormat(bold);
         }},
    };
    for (const SEdit& edit : edits)
    {
        const int revision = document.revision();
        edit.make();
        QApplication::processEvents();
        ASSERT_NE(document.revision(), revision) << edit.name << ": no edit was made";
        const QTextBlock line = document.firstBlock();
        ASSERT_TRUE(CLongLineLayout::IsLong(line)) << edit.name;
        ASSERT_EQ(Kept(*panel), line.text()) << edit.name;
        ASSERT_EQ(CLongLineLayout::Of(&document)->LongText(line)->text, line.text()) << edit.name;
    }
}

// A text someone holds (a word move reading the line, a search) is the line as it was when taken,
// whatever edit comes after; the next edit in place starts from the line's text.
TEST(ShaderEditorLongLineEdits, AKeptTextHeldWhileAnEditComesStaysAsItWas)
{
    auto panel = Shown(LongLineText());
    const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
    Caret(*panel, 1000);
    Type(QStringLiteral("a"));
    const QString before = panel->document()->firstBlock().text();
    const auto held = layout->LongText(panel->document()->firstBlock());
    Type(QStringLiteral("b"));
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    EXPECT_EQ(held->text, before);
    Type(QStringLiteral("c"));
    EXPECT_EQ(Kept(*panel), panel->document()->firstBlock().text());
}

// Inside an edit block the document tells no one of its edits until the block ends: the text
// kept of the line is not given out meanwhile, even where the edit left the line as long as it
// was, and is the line's once the block ends.
TEST(ShaderEditorLongLineEdits, NoKeptTextIsGivenWhileAnEditIsUntold)
{
    auto panel = Shown(LongLineText());
    QTextDocument& document = *panel->document();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(600);
    cursor.setPosition(601, QTextCursor::KeepAnchor);
    cursor.insertText(cursor.selectedText() == QStringLiteral("#") ? QStringLiteral("%") : QStringLiteral("#"));
    EXPECT_EQ(Kept(*panel), QStringLiteral("(none kept)"));
    cursor.endEditBlock();
    EXPECT_EQ(Kept(*panel), document.firstBlock().text());
}

// A letter typed or overwritten in the long line opens or closes a comment for the line after it,
// as soon as the typing's colours are done.
TEST(ShaderEditorLongLineEdits, TheStateALongLineLeavesFollowsEachLetterTyped)
{
    auto panel = Shown(LongLineText());
    const auto* highlighter = panel->document()->findChild<CShaderHighlighter*>();
    ASSERT_TRUE(highlighter);
    const QColor comment(0, 108, 0);
    // Whether "int b;" on the line after the long one is drawn as a comment once the colours are
    // done.
    const auto inComment = [&]
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !highlighter->IsColouringPending(); }, 10000));
        const QTextBlock after = panel->document()->findBlockByNumber(1);
        for (const QTextLayout::FormatRange& range : after.layout()->formats())
            if (range.start == 0)
                return range.format.foreground().color() == comment;
        return false;
    };
    ASSERT_FALSE(inComment());
    const int end = panel->document()->firstBlock().length() - 1;
    Caret(*panel, end);
    Type(QStringLiteral("/*"));
    EXPECT_TRUE(inComment()) << "a comment opened at the line's end";
    Press(Qt::Key_Backspace);
    EXPECT_FALSE(inComment()) << "the comment's star taken away";
    // "/ " made "/*" by overwriting the blank: an edit that leaves the line as long as it was.
    Type(QStringLiteral(" "));
    Caret(*panel, end + 1);
    panel->setOverwriteMode(true);
    Type(QStringLiteral("*"));
    panel->setOverwriteMode(false);
    EXPECT_TRUE(inComment()) << "the blank overwritten with a star";
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(inComment()) << "the star undone";
}
} // namespace
