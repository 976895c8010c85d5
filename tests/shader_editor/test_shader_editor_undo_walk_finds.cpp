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
#include <string>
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

// Typed as a keyboard sends it: a character beyond the basic plane in one key, with its pair of
// UTF-16 units as the key's text.
FKeys TypeCharacters(const QString& text)
{
    return [text](QWidget* to)
    {
        for (int i = 0; i < text.size(); ++i)
        {
            const int units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, text.mid(i, units), Qt::NoModifier);
            i += units - 1;
        }
    };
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

// A text as a failure shows it: runs of the same letter told by their length.
std::string Shown(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size();)
    {
        int run = 1;
        while (i + run < text.size() && text.at(i + run) == text.at(i))
            ++run;
        shown += run < 50 ? text.mid(i, run) : QStringLiteral("<%1 x%2>").arg(text.at(i)).arg(run);
        i += run;
    }
    return shown.toStdString();
}

// The text after the keys, then after each Undo until there is none, then after each Redo until
// there is none; with the caret's place after each where asked.
std::vector<std::string> TextsAfterEachStep(QPlainTextEdit& editor, int caret, const std::vector<FKeys>& keys,
                                            bool withCaret = false)
{
    const auto shown = [&editor, withCaret]
    {
        return Shown(withCaret ? QStringLiteral("%1 @%2").arg(editor.toPlainText()).arg(editor.textCursor().position())
                               : editor.toPlainText());
    };
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(caret);
    editor.setTextCursor(cursor);
    std::vector<std::string> texts;
    for (const FKeys& key : keys)
        key(&editor);
    texts.push_back(shown());
    for (const bool undo : {true, false})
    {
        const FKeys& take = undo ? c_undo : c_redo;
        int left = 20;
        while ((undo ? editor.document()->isUndoAvailable() : editor.document()->isRedoAvailable()) && left-- > 0)
        {
            take(&editor);
            texts.push_back((undo ? "undo: " : "redo: ") + shown());
        }
    }
    return texts;
}

// Each case's keys to the panel and to a plain text view of the same text: the texts after every
// step, Undo and Redo agree.
void ExpectTheViewsTexts(const std::vector<SCase>& cases, bool withCaret = false)
{
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto panel = ShownLongLinePanel(c.text, nullptr, QSize(600, 300), true);
        const std::vector<std::string> inPanel = TextsAfterEachStep(*panel, c.caret, c.panelKeys, withCaret);
        QPlainTextEdit view;
        view.setPlainText(c.text);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        EXPECT_EQ(inPanel, TextsAfterEachStep(view, c.caret, c.viewKeys, withCaret));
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
        // Letters typed on after the line is long again join the same step.
        {"typed on", longLine, 1997, {selectWord, Type("12345")}, {selectWord, Type("12345")}},
        {"flags typed on", longLine, 1997, {selectWord, TypeCharacters(QStringLiteral("1 \U0001F1EF\U0001F1F5\U0001F1EF"))},
         {selectWord, TypeCharacters(QStringLiteral("1 \U0001F1EF\U0001F1F5\U0001F1EF"))}},
        {"pasted, then typed", longLine, 1997,
         {selectWord, Key(Qt::Key_V, Qt::ControlModifier), Type("45")},
         {selectWord, Key(Qt::Key_V, Qt::ControlModifier), Type("45")}},
    };
    QApplication::clipboard()->setText(QStringLiteral("1"));
    ExpectTheViewsTexts(cases);
}


// The keys of a case that are the same for the panel and the text view.
SCase Same(const char* name, const QString& text, int caret, const std::vector<FKeys>& keys)
{
    return {name, text, caret, keys, keys};
}

// Delete and Backspace at one place in a long line are one step where the characters they take
// went into the text one right after the other, and steps apart where they went in apart (text
// pasted or typed there, then the line's own text beside it): as in a short line, Undo gives
// back what each step took and puts the caret after it.
TEST(ShaderEditorUndoWalkFinds, RemovalsJoinWhereTheirCharactersWentInTogether)
{
    const QString line = QStringLiteral("float a = b;") + QString(2100, QLatin1Char('x')) + QStringLiteral(" ab cd");
    const FKeys paste = Key(Qt::Key_V, Qt::ControlModifier);
    const std::vector<SCase> cases = {
        Same("the line's own text, Delete then Backspace", line, 5,
             {Key(Qt::Key_Delete), Key(Qt::Key_Delete), Key(Qt::Key_Backspace)}),
        Same("pasted, then Delete of the line's text, then Backspace of the paste", line, 5,
             {paste, Key(Qt::Key_Delete), Key(Qt::Key_Delete), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace)}),
        Same("typed, then Backspace of a letter, then Delete of the line's text", line, 5,
             {Type("qrs"), Key(Qt::Key_Backspace), Key(Qt::Key_Delete), Key(Qt::Key_Delete)}),
        Same("typed, then Delete and Backspace inside the typed letters", line, 5,
             {Type("qrs"), Key(Qt::Key_Left), Key(Qt::Key_Delete), Key(Qt::Key_Backspace)}),
        Same("a run of Delete over a letter typed into the line", line, 6,
             {Type("q"), Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Delete), Key(Qt::Key_Delete),
              Key(Qt::Key_Delete)}),
        Same("a run of Backspace over a letter typed into the line", line, 6,
             {Type("q"), Key(Qt::Key_Right), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace)}),
        Same("a flag taken by Delete, then Backspace", QStringLiteral("ab\U0001F1EF\U0001F1F5cd") + line, 2,
             {Key(Qt::Key_Delete), Key(Qt::Key_Backspace)}),
    };
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    ExpectTheViewsTexts(cases, true);
}

// Letters typed right after Undo of a removal join the letters typed before it, as the text
// view joins them: the command before the removal is the last again, and it ends where they go.
TEST(ShaderEditorUndoWalkFinds, LettersAfterUndoOfARemovalJoinTheRunBeforeIt)
{
    const QString line = QStringLiteral("float a = b;") + QString(2100, QLatin1Char('x'));
    const FKeys undo = Key(Qt::Key_Z, Qt::ControlModifier);
    const std::vector<SCase> cases = {
        Same("Backspace", line, 5, {Type("abc"), Key(Qt::Key_Backspace), undo, Type("d")}),
        Same("a word taken back", line, 5,
             {Type(" abc"), Key(Qt::Key_Backspace, Qt::ControlModifier), undo, Type("d")}),
        Same("Delete after the letters", line, 5, {Type("abc"), Key(Qt::Key_Delete), undo, Type("d")}),
        // A letter typed elsewhere after the removal, then undone with it: what is typed next goes
        // in after that letter, apart from the run.
        Same("Backspace, then a letter typed elsewhere, both undone", line, 5,
             {Type("abc"), Key(Qt::Key_Backspace), Key(Qt::Key_Home), Type("q"), undo, undo, Type("d")}),
        Same("a letter typed over a selection, the word taken back, a letter typed elsewhere, all undone", line, 5,
             {Key(Qt::Key_Right, Qt::ShiftModifier), Type("abc"), Key(Qt::Key_Backspace, Qt::ControlModifier),
              Key(Qt::Key_Home), Type("q"), undo, undo, Type("d")}),
        // Undo of letters typed elsewhere: what is typed next goes in after them, apart.
        Same("letters typed elsewhere", line, 5,
             {Type("abc"), Key(Qt::Key_Home), Type("q"), undo,
              [](QWidget* to)
              {
                  for (int i = 0; i < 8; ++i)
                      QTest::keyClick(to, Qt::Key_Right);
              },
              Type("d")}),
    };
    ExpectTheViewsTexts(cases, true);
}

// Letters typed right after Redo of letters join them, as in the text view, unless text went in
// after them before they were undone: the view puts what is typed after all text ever put in.
TEST(ShaderEditorUndoWalkFinds, LettersAfterRedoOfLettersJoinThemWhenNothingWentInSince)
{
    const QString line = QStringLiteral("float a = b;") + QString(2100, QLatin1Char('x'));
    const FKeys undo = Key(Qt::Key_Z, Qt::ControlModifier);
    const FKeys redo = Key(Qt::Key_Y, Qt::ControlModifier);
    const std::vector<SCase> cases = {
        Same("letters", line, 5, {Type("abc"), undo, redo, Type("d")}),
        Same("letters after a Delete", line, 5, {Key(Qt::Key_Delete), Type("abc"), undo, undo, redo, redo, Type("d")}),
        Same("letters, then one typed elsewhere and undone", line, 5,
             {Type("abc"), Key(Qt::Key_Home), Type("q"), undo, undo, redo, Type("d")}),
        Same("a run of Delete", line, 5, {Key(Qt::Key_Delete), Key(Qt::Key_Delete), undo, redo, Key(Qt::Key_Delete)}),
    };
    ExpectTheViewsTexts(cases, true);
}

// Letters typed over a line break, the line made long by them, take the break with them: one
// Undo gives it back, and no letter brings another.
TEST(ShaderEditorUndoWalkFinds, LettersTypedOverALineBreakThatMakeTheLineLongAreOneStep)
{
    const QString line = QString(1998, QLatin1Char('x'));
    const std::vector<SCase> cases = {
        Same("the break at the text's end", line + QStringLiteral("\n"), 1999,
             {Key(Qt::Key_Left, Qt::ShiftModifier), Type("abcd")}),
        Same("the break before a short line", line + QStringLiteral("\nyz"), 1999,
             {Key(Qt::Key_Left, Qt::ShiftModifier), Type("abcd")}),
    };
    ExpectTheViewsTexts(cases);
}
} // namespace
