// Undo and Redo after keys that once parted the editor from a plain text view: the same keys by
// the user's roads, sent to the panel and to a QPlainTextEdit, leave the same text after every
// key, every Undo and every Redo. Where the panel does on purpose what the text view leaves to
// the user (a line broken by Return starts with the blanks the broken line starts with), the text
// view is given the keys that type it.
#include "LongLinePanelSupport.h"
#include "WidgetEnvironment.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_undo_walk_finds"));

using FKeys = std::function<void(QWidget*)>;

FKeys Type(const QString& text)
{
    return [text](QWidget* to) { QTest::keyClicks(to, text); };
}

FKeys Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [key, modifiers](QWidget* to) { QTest::keyClick(to, key, modifiers); };
}

const FKeys c_undo = Key(Qt::Key_Z, Qt::ControlModifier);
const FKeys c_redo = Key(Qt::Key_Y, Qt::ControlModifier);

struct SCase
{
    const char* name;
    QString text;
    int caret;
    // The keys the panel is given, and those that type the same text in the text view.
    std::vector<FKeys> panelKeys;
    std::vector<FKeys> viewKeys;
};

// The text after the keys, then after each Undo until there is none, then after each Redo until
// there is none.
std::vector<QString> TextsAfterEachStep(QPlainTextEdit& editor, int caret, const std::vector<FKeys>& keys)
{
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(caret);
    editor.setTextCursor(cursor);
    std::vector<QString> texts;
    for (const FKeys& key : keys)
        key(&editor);
    texts.push_back(editor.toPlainText());
    for (const bool undo : {true, false})
    {
        const FKeys& take = undo ? c_undo : c_redo;
        int left = 20;
        while ((undo ? editor.document()->isUndoAvailable() : editor.document()->isRedoAvailable()) && left-- > 0)
        {
            take(&editor);
            texts.push_back(QStringLiteral("%1: ").arg(undo ? "undo" : "redo") + editor.toPlainText());
        }
    }
    return texts;
}

// Each case's keys to the panel and to a plain text view of the same text: the texts after every
// step, Undo and Redo agree.
void ExpectTheViewsTexts(const std::vector<SCase>& cases)
{
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto panel = ShownLongLinePanel(c.text, nullptr, QSize(600, 300), true);
        const std::vector<QString> inPanel = TextsAfterEachStep(*panel, c.caret, c.panelKeys);
        QPlainTextEdit view;
        view.setPlainText(c.text);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        EXPECT_EQ(inPanel, TextsAfterEachStep(view, c.caret, c.viewKeys));
    }
}

// Letters typed right after the blanks a broken line is given join them, as letters typed after
// any text put in do: one Undo takes the blanks with them, the next the break.
TEST(ShaderEditorUndoWalkFinds, LettersAfterTheBreaksBlanksAreOneStepWithThem)
{
    const std::vector<SCase> cases = {
        {"a tab's lead, at the line's end", QStringLiteral("\tab\nxy"), 3, {Key(Qt::Key_Return), Type("qr")},
         {Key(Qt::Key_Return), Key(Qt::Key_Tab), Type("qr")}},
        {"blanks and a tab, inside the line", QStringLiteral("  \tab cd\nxy"), 6, {Key(Qt::Key_Return), Type("q")},
         {Key(Qt::Key_Return), Type("  "), Key(Qt::Key_Tab), Type("q")}},
        {"two breaks in a row", QStringLiteral(" ab"), 3, {Key(Qt::Key_Return), Key(Qt::Key_Return), Type("q r")},
         {Key(Qt::Key_Return), Type(" "), Key(Qt::Key_Return), Type(" q r")}},
        {"a word typed over a selection, then the break", QStringLiteral(" ab cd\nxy"), 4,
         {Key(Qt::Key_End, Qt::ShiftModifier), Type("Z"), Key(Qt::Key_Return), Type("qr")},
         {Key(Qt::Key_End, Qt::ShiftModifier), Type("Z"), Key(Qt::Key_Return), Type(" qr")}},
        // The line after the break is long: its letters go in edit blocks of their own.
        {"a long line broken, its rest still long", QStringLiteral("\tab ") + QString(2100, QLatin1Char('x')), 4,
         {Key(Qt::Key_Return), Type("qr")}, {Key(Qt::Key_Return), Key(Qt::Key_Tab), Type("qr")}},
    };
    ExpectTheViewsTexts(cases);
}
// Letters typed over a selection of a long line that make it short, then long again, are one
// step: one Undo gives the selection back, as in a text view that lays every line out alike.
TEST(ShaderEditorUndoWalkFinds, LettersThatTakeALineAcrossTheLongMarkAndBackAreOneStep)
{
    const FKeys selectWord = [](QWidget* to)
    {
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(to, Qt::Key_Right, Qt::ShiftModifier);
    };
    // 2,003 characters: the word's four taken away and one typed make 2,000, the next 2,001.
    const QString longLine = QString(1996, QLatin1Char('x')) + QStringLiteral(" word z");
    const std::vector<SCase> cases = {
        {"typed", longLine + QStringLiteral("\nxy"), 1997, {selectWord, Type("123")}, {selectWord, Type("123")}},
        {"pasted, then typed", longLine, 1997,
         {selectWord, Key(Qt::Key_V, Qt::ControlModifier), Type("45")},
         {selectWord, Key(Qt::Key_V, Qt::ControlModifier), Type("45")}},
    };
    QApplication::clipboard()->setText(QStringLiteral("1"));
    ExpectTheViewsTexts(cases);
}
} // namespace
