// Find All with "In selection" over every tab, and a tab opened while it is shown: the tabs
// searched already keep the selections they were searched in, whatever their carets do since
// (a click elsewhere, Next selecting a match), so the count and the highlights stay; the new tab
// is searched in the selection it has (none, on opening).
#include "FakeEditorDelegate.h"
#include "LongTextSupport.h"
#include "WidgetEnvironment.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace
{
const bool c_environment =
    (testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_find_all_tab_opened")), true);

void Select(CShaderEditPanel* panel, int anchor, int position)
{
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    panel->setTextCursor(cursor);
}

QList<QPair<int, int>> ShownIn(CShaderEditPanel* panel)
{
    QList<QPair<int, int>> ranges;
    for (const QTextEdit::ExtraSelection& s : panel->extraSelections())
        ranges.append({s.cursor.selectionStart(), s.cursor.selectionEnd()});
    return ranges;
}
} // namespace

TEST(FindAllInSelection, ATabOpenedLeavesTheOtherTabsSearchedWhereTheyWere)
{
    ASSERT_TRUE(c_environment);
    SetFlags(true, true);
    using Ranges = QList<QPair<int, int>>;
    const struct
    {
        const char* what;
        std::function<void(CShaderEditPanel* first, QWidget* dialog)> meanwhile;
    } cases[] = {
        {"nothing else", [](CShaderEditPanel*, QWidget*) {}},
        {"the first tab's caret moved", [](CShaderEditPanel* first, QWidget*) { Select(first, 2, 2); }},
        {"Next selected a match in the first tab",
         [](CShaderEditPanel*, QWidget* dialog)
         { dialog->findChild<QAbstractButton*>(QStringLiteral("findNext"))->click(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFakeEditorDelegate delegate;
        CShaderEditor editor(CShaderEditor::Tabbed, &delegate);
        CShaderEditPanel* first = editor.AddTab(QStringLiteral("first.fsh"), "one two one\none", QString());
        CShaderEditPanel* second = editor.AddTab(QStringLiteral("second.fsh"), "one one", QString());
        Select(second, 0, 7);
        editor.ChangePanel(0);
        Select(first, 0, 11);
        CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindTextual));
        editor.ServeFindDialog(dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QAbstractButton*>(QStringLiteral("optInSelection"))->click();
        dialog.findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->setText(QStringLiteral("one"));
        dialog.findChild<QAbstractButton*>(QStringLiteral("findAll"))->click();
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("NumMatchesLabel"));
        ASSERT_EQ(label->text(), QStringLiteral("Matches: 4"));
        ASSERT_EQ(ShownIn(first), (Ranges{{0, 3}, {8, 11}}));
        ASSERT_EQ(ShownIn(second), (Ranges{{0, 3}, {4, 7}}));

        c.meanwhile(first, &dialog);
        CShaderEditPanel* third = editor.AddTab(QStringLiteral("third.fsh"), "one", QString());
        ASSERT_NE(third, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !label->text().endsWith(QChar(0x2026)); }));
        EXPECT_EQ(label->text(), QStringLiteral("Matches: 4"));
        EXPECT_EQ(ShownIn(first), (Ranges{{0, 3}, {8, 11}}));
        EXPECT_EQ(ShownIn(second), (Ranges{{0, 3}, {4, 7}}));
        EXPECT_EQ(ShownIn(third), Ranges());
        dialog.close();
    }
}
