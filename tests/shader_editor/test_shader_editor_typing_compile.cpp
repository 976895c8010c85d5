// The typing timer compiles the tabs typed in, whichever tab is current when
// it fires, and nothing for a tab closed before it fires.
#include "FakeEditorDelegate.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <memory>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_typing_compile"));

// Upper limit for one wait, in milliseconds. QSignalSpy::wait returns as soon as a request
// arrives, so only a failing run lasts this long.
constexpr int c_waitMs = 10000;

class ShaderEditorTypingCompile : public testing::Test
{
protected:
    // Opens c last, which leaves its tab current when each test starts, and drains the requests
    // that loading caused, so that a test counts only those its own typing brings.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_editor = std::make_unique<CShaderEditor>(CShaderEditor::Tabbed, &m_delegate);
        m_editor->show();
        // As the main window does: a panel opened from a file asks for compiles.
        QObject::connect(m_editor.get(), &CShaderEditor::FileOpened,
                         [this](const QString&) { m_editor->CurrentEditPanel()->m_bCompileEnabled = true; });
        m_a = Open("a.fsh", "void main() { a; }\n");
        m_b = Open("b.fsh", "void main() { b; }\n");
        m_c = Open("c.fsh", "void main() { c; }\n");
        // The spy records only what is emitted after it is made. The loop below therefore relies
        // on c's request coming later, from the event loop, and not during Open.
        m_requests =
            std::make_unique<QSignalSpy>(m_editor.get(), &CShaderEditor::sig_panelRequestCompileContents);
        // Loading asks for compiles too; the last file's comes last.
        while (!Asked().contains(Id(m_c)))
            ASSERT_TRUE(m_requests->wait(c_waitMs));
        m_requests->clear();
    }

    // The file is closed before the editor opens it, so that the bytes are flushed to disk. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    CShaderEditPanel* Open(const char* name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(m_editor->OnOpenFile(path));
        return m_editor->CurrentEditPanel();
    }
    static uint Id(const CShaderEditPanel* panel) { return panel->GetIdentifier().GetHash(); }
    // Edits the document through a cursor of its own, so the panel need not be the current tab or
    // have focus.
    static void Type(CShaderEditPanel* panel, const QString& text)
    {
        QTextCursor cursor(panel->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    int TabOf(const CShaderEditPanel* panel) const
    {
        for (int i = 0; i < m_editor->TabCount(); ++i)
            if (m_editor->GetEditPanelAtIndex(i) == panel)
                return i;
        return -1;
    }
    // Ids in the order the requests were emitted, repeats included, so comparing the whole list
    // also catches an extra request.
    QList<uint> Asked() const
    {
        QList<uint> ids;
        for (const QList<QVariant>& request : *m_requests)
            ids.append(request[0].toUInt());
        return ids;
    }

    // Members are destroyed in reverse order: the spy goes before the editor, and the editor
    // before the delegate it was given a pointer to.
    QTemporaryDir m_dir;
    CFakeEditorDelegate m_delegate;
    std::unique_ptr<CShaderEditor> m_editor;
    std::unique_ptr<QSignalSpy> m_requests;
    CShaderEditPanel* m_a = nullptr;
    CShaderEditPanel* m_b = nullptr;
    CShaderEditPanel* m_c = nullptr;
};

TEST_F(ShaderEditorTypingCompile, TheTabTypedInIsCompiledAfterASwitch)
{
    m_editor->ChangePanel(TabOf(m_a));
    Type(m_a, QStringLiteral("error here"));
    m_editor->ChangePanel(TabOf(m_b));
    ASSERT_TRUE(m_requests->wait(c_waitMs));
    // The exact list also shows that b, current when the timer fires, was not asked for.
    ASSERT_EQ(Asked(), QList<uint>{Id(m_a)});
    EXPECT_EQ((*m_requests)[0][1].toString(), QStringLiteral("void main() { a; }\nerror here"));
    EXPECT_EQ((*m_requests)[0][2].toString(), m_dir.path() + QLatin1Char('/'));
    EXPECT_EQ(m_editor->CurrentEditPanel(), m_b);
}

TEST_F(ShaderEditorTypingCompile, EveryTabTypedInIsCompiledTheLatestLast)
{
    Type(m_b, QStringLiteral("1"));
    Type(m_a, QStringLiteral("2"));
    Type(m_b, QStringLiteral("3"));
    m_editor->ChangePanel(TabOf(m_c));
    // One wait is enough only because both requests come from the same timer firing: wait returns
    // after the first signal's handler has finished.
    ASSERT_TRUE(m_requests->wait(c_waitMs));
    // Typing went b, a, b. The second edit moves b behind a, and b is asked for once, with both
    // edits in its text: "1" then "3" gives "13".
    ASSERT_EQ(Asked(), (QList<uint>{Id(m_a), Id(m_b)}));
    EXPECT_EQ((*m_requests)[0][1].toString(), QStringLiteral("void main() { a; }\n2"));
    EXPECT_EQ((*m_requests)[1][1].toString(), QStringLiteral("void main() { b; }\n13"));
}

TEST_F(ShaderEditorTypingCompile, ATabClosedBeforeTheTimerFiresGetsNothing)
{
    // Taken before the close, since the panel may not be used after it.
    const uint closedId = Id(m_a);
    Type(m_a, QStringLiteral("x"));
    ASSERT_TRUE(m_editor->OnCloseTabRequest(TabOf(m_a), true));
    // The same timer then fires for the tab still open.
    Type(m_c, QStringLiteral("y"));
    // A request that never comes can't be waited for, so c's request marks the moment when a's
    // would have shown up too.
    ASSERT_TRUE(m_requests->wait(c_waitMs));
    EXPECT_EQ(Asked(), QList<uint>{Id(m_c)});
    EXPECT_FALSE(Asked().contains(closedId));
}
} // namespace
