// The editor's commands by the roads a user takes in a shown window: the key sent to the widget
// with the focus (so the editor's shortcuts resolve as for the user) and the menu action
// triggered, each giving the same text. Undo and Redo after a join and a paste of text that
// begins with a line break give back exactly the text, with no indentation added; Return and
// Enter typed still indent; Ctrl+Tab and Ctrl+Shift+Tab switch tabs with a selection as without
// one; Comment then Uncomment of part of a line, or of lines, gives the text back.
#include "ShownEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeySequence>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
// Texts compared are shown as text, their breaks and tabs escaped.
inline void PrintTo(const QString& text, std::ostream* out)
{
    QString shown = text;
    shown.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QChar(0x2028), QLatin1String("\\u2028"))
        .replace(QChar(0x2029), QLatin1String("\\u2029"));
    *out << '"' << shown.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_key_roads"));

// A key with its modifiers, as the user presses it.
struct SKey
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// The shown editor with the editing commands' actions whose keys the tests press.
class KeyRoads : public ShownEditorFixture
{
public:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShownEditorFixture::SetUp());
        m_undo = Action("Ctrl+Z", &CShaderEditor::OnUndo);
        m_redo = Action("", &CShaderEditor::OnRedo);
        m_paste = Action("Ctrl+V", &CShaderEditor::OnPaste);
        m_comment = Action("Ctrl+K", &CShaderEditor::OnCommentSelection);
        m_uncomment = Action("Ctrl+U", &CShaderEditor::OnUncommentSelection);
        ASSERT_NO_FATAL_FAILURE(Show(640, 400));
    }

    // Opens a file holding text in a new tab, in front, its caret at position and the focus in it.
    CShaderEditPanel* Open(const char* name, const QByteArray& text, int position = 0)
    {
        EXPECT_NO_FATAL_FAILURE(OpenFile(QString::fromLatin1(name), text));
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        Place(position);
        panel->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->hasFocus(); }));
        return panel;
    }

    QTabWidget* Tabs() const { return m_editor->findChild<QTabWidget*>(); }
    QString Text() const { return Panel()->toPlainText(); }
    QString Title() const { return Tabs()->tabText(Tabs()->currentIndex()); }

    void Place(int position)
    {
        QTextCursor cursor = Panel()->textCursor();
        cursor.setPosition(position);
        Panel()->setTextCursor(cursor);
    }

    using ShownEditorFixture::Press;
    void Press(SKey key) { Press(key.key, key.modifiers); }

    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_comment = nullptr;
    QAction* m_uncomment = nullptr;
};

// A road to Undo or Redo: a key, or the menu's action.
struct SRoad
{
    const char* name;
    std::function<void(KeyRoads&)> take;
};

// Backspace at the start of an indented line, or Delete at the end of the line above, joins it to
// the line above; every road of Undo gives back exactly the file's text, tab unmarked, and every
// road of Redo the join again.
TEST_F(KeyRoads, UndoAndRedoOfAJoinGiveBackExactlyTheText)
{
    const QByteArray shader = "\t\t\tgl_Position = p;\n\t\t\tcolour = c;\n";
    // A line too long to be laid out, whose keys the panel handles itself.
    const QByteArray longLine = "\t\tx;\n\t\t" + QByteArray(3000, 'a') + "\n";
    const struct
    {
        const char* name;
        QByteArray file;
        int lineBreak; // the break the key takes away
        int caret;
        Qt::Key key;
    } joins[] = {
        {"Backspace at the start of the indented line", shader, 19, 20, Qt::Key_Backspace},
        {"Delete at the end of the line above", shader, 19, 19, Qt::Key_Delete},
        {"Backspace at the start of a long indented line", longLine, 4, 5, Qt::Key_Backspace},
    };
    const SRoad undos[] = {
        {"Ctrl+Z", [](KeyRoads& t) { t.Press(Qt::Key_Z, Qt::ControlModifier); }},
        {"Edit > Undo", [](KeyRoads& t) { t.m_undo->trigger(); }},
    };
    // Ctrl+Y redoes where the platform's keys make it Redo; elsewhere it is no command and changes
    // nothing.
    const bool ctrlYRedoes =
        QKeySequence::keyBindings(QKeySequence::Redo).contains(QKeySequence(Qt::CTRL | Qt::Key_Y));
    const struct
    {
        const char* name;
        std::function<void(KeyRoads&)> take;
        bool redoes;
    } redos[] = {
        {"Ctrl+Y", [](KeyRoads& t) { t.Press(Qt::Key_Y, Qt::ControlModifier); }, ctrlYRedoes},
        {"Ctrl+Shift+Z", [](KeyRoads& t) { t.Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
         true},
        {"Edit > Redo", [](KeyRoads& t) { t.m_redo->trigger(); }, true},
    };
    int opened = 0;
    for (const auto& join : joins)
    {
        for (const SRoad& undo : undos)
        {
            SCOPED_TRACE(join.name);
            SCOPED_TRACE(undo.name);
            const QString file = QString::fromLatin1(join.file);
            const QString joined = QString(file).remove(join.lineBreak, 1);
            Open(QStringLiteral("join%1.fsh").arg(++opened).toLatin1().constData(), join.file, join.caret);
            Press(join.key);
            ASSERT_EQ(Text(), joined);
            EXPECT_EQ(Title(), QStringLiteral("join%1.fsh *").arg(opened));
            for (const auto& redo : redos)
            {
                SCOPED_TRACE(redo.name);
                if (Text() == joined)
                    undo.take(*this);
                EXPECT_EQ(Text(), file);
                EXPECT_EQ(Title(), QStringLiteral("join%1.fsh").arg(opened)) << "the file's text is unmarked";
                EXPECT_TRUE(Panel()->document()->isRedoAvailable());
                redo.take(*this);
                if (!redo.redoes)
                {
                    EXPECT_EQ(Text(), file);
                    continue;
                }
                EXPECT_EQ(Text(), joined);
                EXPECT_EQ(Title(), QStringLiteral("join%1.fsh *").arg(opened));
            }
        }
    }
}

// Text that begins with a line break, pasted at the end of an indented line or in its middle, goes
// in as it came, by the key and by the menu; Undo takes it back exactly and Redo brings it again.
TEST_F(KeyRoads, PasteOfABreakAddsNoIndentation)
{
    const struct
    {
        const char* name;
        const char* text;
        int caret;
        const char* pasted;
    } places[] = {
        {"at the end of an indented line", "  a\nb\n", 3, "  a\nx\nb\n"},
        {"in the middle of an indented line", "\tab\nc\n", 2, "\ta\nxb\nc\n"},
    };
    const SRoad pastes[] = {
        {"Ctrl+V", [](KeyRoads& t) { t.Press(Qt::Key_V, Qt::ControlModifier); }},
        {"Edit > Paste", [](KeyRoads& t) { t.m_paste->trigger(); }},
    };
    int opened = 0;
    for (const auto& place : places)
    {
        for (const SRoad& paste : pastes)
        {
            SCOPED_TRACE(place.name);
            SCOPED_TRACE(paste.name);
            Open(QStringLiteral("paste%1.fsh").arg(++opened).toLatin1().constData(), place.text, place.caret);
            QApplication::clipboard()->setText(QStringLiteral("\nx"));
            paste.take(*this);
            EXPECT_EQ(Text(), QString::fromLatin1(place.pasted));
            Press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Text(), QString::fromLatin1(place.text));
            EXPECT_FALSE(Title().endsWith(QLatin1String(" *")));
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(Text(), QString::fromLatin1(place.pasted));
        }
    }
}

// Return and Enter typed (the keypad's, and with Shift) break the line and indent the new one as
// the line broken.
TEST_F(KeyRoads, ABreakTypedIsIndented)
{
    const struct
    {
        const char* name;
        SKey key;
    } keys[] = {
        {"Return", {Qt::Key_Return, Qt::NoModifier}},
        {"keypad Enter", {Qt::Key_Enter, Qt::KeypadModifier}},
        {"Shift+Return", {Qt::Key_Return, Qt::ShiftModifier}},
    };
    int opened = 0;
    for (const auto& key : keys)
    {
        SCOPED_TRACE(key.name);
        Open(QStringLiteral("typed%1.fsh").arg(++opened).toLatin1().constData(), "\t a\nb\n", 3);
        Press(key.key);
        EXPECT_EQ(Text(), QStringLiteral("\t a\n\t \nb\n"));
        EXPECT_EQ(Panel()->textCursor().position(), 6) << "the caret after the indentation";
        EXPECT_EQ(Panel()->document()->blockCount(), 4) << "a line of its own";
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab switch to the next and the previous tab whatever is selected: a word
// double-clicked, lines selected, or nothing; the text and its mark stay as they were.
TEST_F(KeyRoads, CtrlTabSwitchesTabsWithASelection)
{
    const QByteArray text = "\tvec4 colour;\n\tfloat depth;\n\tint count;\n";
    const struct
    {
        const char* name;
        std::function<void(KeyRoads&)> select;
        const char* selected;
    } selections[] = {
        {"nothing", [](KeyRoads&) {}, ""},
        {"a word double-clicked",
         [](KeyRoads& t)
         {
             QTextCursor at = t.Panel()->textCursor();
             at.setPosition(8); // inside "colour"
             const QPoint point = t.Panel()->cursorRect(at).center();
             QTest::mouseDClick(t.Panel()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
         },
         "colour"},
        {"lines selected",
         [](KeyRoads& t)
         {
             t.Place(0);
             t.Press(Qt::Key_Down, Qt::ShiftModifier);
             t.Press(Qt::Key_Down, Qt::ShiftModifier);
         },
         "\tvec4 colour;\u2029\tfloat depth;\u2029"},
    };
    const struct
    {
        const char* name;
        SKey key;
        int from;
        int to;
    } switches[] = {
        {"Ctrl+Tab", {Qt::Key_Tab, Qt::ControlModifier}, 0, 1},
        {"Ctrl+Shift+Tab", {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}, 1, 0},
        {"Ctrl+Shift+Tab from the first", {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}, 0, 1},
    };
    Open("first.fsh", text);
    Open("second.fsh", text);
    for (const auto& selection : selections)
    {
        for (const auto& change : switches)
        {
            SCOPED_TRACE(selection.name);
            SCOPED_TRACE(change.name);
            Tabs()->setCurrentIndex(change.from);
            CShaderEditPanel* from = Panel();
            from->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([from] { return from->hasFocus(); }));
            selection.select(*this);
            ASSERT_EQ(from->textCursor().selectedText(), QString::fromUtf8(selection.selected));
            Press(change.key);
            EXPECT_EQ(Tabs()->currentIndex(), change.to);
            EXPECT_TRUE(Tabs()->widget(change.to)->isVisible()) << "the page switched to is shown";
            EXPECT_FALSE(Tabs()->widget(change.from)->isVisible());
            for (int tab = 0; tab < 2; ++tab)
            {
                EXPECT_EQ(m_editor->GetEditPanelAtIndex(tab)->toPlainText(), QString::fromLatin1(text));
                EXPECT_FALSE(Tabs()->tabText(tab).endsWith(QLatin1String(" *")));
            }
        }
    }
}

// Comment of part of a line (selected either way) or of lines, then Uncomment, by the keys and by
// the menu, gives back exactly the text; a second Comment then comments it as the first did.
TEST_F(KeyRoads, UncommentTakesBackAComment)
{
    const struct
    {
        const char* name;
        const char* text;
        int caret;
        std::vector<SKey> select;
        const char* commented;
    } selections[] = {
        {"Shift+End", "x abc\n", 2, {{Qt::Key_End, Qt::ShiftModifier}}, "x /*abc*/\n"},
        {"Shift+Home", "abc y\n", 3, {{Qt::Key_Home, Qt::ShiftModifier}}, "/*abc*/ y\n"},
        {"Shift+Right in the middle",
         "x abc y\n",
         2,
         {{Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier},
          {Qt::Key_Right, Qt::ShiftModifier}},
         "x /*abc*/ y\n"},
        {"several lines",
         "l1\nline2\nline3\nline4\nl5\n",
         5,
         {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}},
         "l1\n//line2\n//line3\n//line4\nl5\n"},
        {"several lines upwards",
         "l1\nline2\nline3\nline4\nl5\n",
         17,
         {{Qt::Key_Up, Qt::ShiftModifier}, {Qt::Key_Up, Qt::ShiftModifier}},
         "l1\n//line2\n//line3\n//line4\nl5\n"},
    };
    const struct
    {
        const char* name;
        std::function<void(KeyRoads&)> comment;
        std::function<void(KeyRoads&)> uncomment;
    } roads[] = {
        {"Ctrl+K, Ctrl+U", [](KeyRoads& t) { t.Press(Qt::Key_K, Qt::ControlModifier); },
         [](KeyRoads& t) { t.Press(Qt::Key_U, Qt::ControlModifier); }},
        {"the menu's Comment and Uncomment", [](KeyRoads& t) { t.m_comment->trigger(); },
         [](KeyRoads& t) { t.m_uncomment->trigger(); }},
    };
    int opened = 0;
    for (const auto& selection : selections)
    {
        for (const auto& road : roads)
        {
            SCOPED_TRACE(selection.name);
            SCOPED_TRACE(road.name);
            Open(QStringLiteral("comment%1.fsh").arg(++opened).toLatin1().constData(), selection.text,
                 selection.caret);
            for (const SKey& key : selection.select)
                Press(key);
            ASSERT_TRUE(Panel()->textCursor().hasSelection());
            road.comment(*this);
            EXPECT_EQ(Text(), QString::fromLatin1(selection.commented));
            road.uncomment(*this);
            EXPECT_EQ(Text(), QString::fromLatin1(selection.text));
            road.comment(*this);
            EXPECT_EQ(Text(), QString::fromLatin1(selection.commented));
        }
    }
}
} // namespace
