// A file of the editor that is a pipe, a folder or a device: the open and the reload refuse it at
// once and say so, and the editor goes on with what it had.
#include "TabbedEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include "../support/PipeWatchdog.h"

#include <QFile>
#include <QSignalSpy>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_pipes"));

using ShaderEditorPipes = TabbedEditorFixture<>;

QString Text(const std::string& path)
{
    return QFile::decodeName(path.c_str());
}

TEST_F(ShaderEditorPipes, OpeningReportsTheFileAndAddsNoTab)
{
    const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
    moxtest::PipeWatchdog pipe(dir + "/pipe.fsh");
    ASSERT_TRUE(pipe.Made());
    const std::vector<moxtest::NotRegularFile> files = moxtest::NotRegularFiles(pipe, dir, ".fsh");
    ASSERT_EQ(files.size(), 4u);
    for (const moxtest::NotRegularFile& file : files)
    {
        SCOPED_TRACE(file.kind);
        m_delegate.ioErrors.clear();
        EXPECT_FALSE(m_editor->OnOpenFile(Text(file.path)));
        ASSERT_EQ(m_delegate.ioErrors.size(), 1);
        EXPECT_EQ(m_delegate.ioErrors[0].first, Text(file.path));
        EXPECT_EQ(m_delegate.ioErrors[0].second, QStringLiteral("Not a regular file"));
        EXPECT_EQ(m_editor->TabCount(), 0);
    }
    EXPECT_FALSE(pipe.Released()) << "the open waited on the pipe";

    // The editor goes on: a regular file opens as before.
    EXPECT_TRUE(m_editor->OnOpenFile(Write(QStringLiteral("ok.fsh"), "void main() {}\n")));
    EXPECT_EQ(m_editor->TabCount(), 1);
}

TEST_F(ShaderEditorPipes, AReloadOverAPipeKeepsTheTextAndSaysWhy)
{
    const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
    moxtest::PipeWatchdog pipe(dir + "/pipe.fsh");
    ASSERT_TRUE(pipe.Made());
    for (const moxtest::NotRegularFile& file : moxtest::NotRegularFiles(pipe, dir, ".fsh"))
    {
        SCOPED_TRACE(file.kind);
        // The tab's file is replaced by the pipe, folder or device behind the editor's back.
        const QString path = Write(QStringLiteral("shader.fsh"), "kept text\n");
        ASSERT_TRUE(m_editor->OnOpenFile(path));
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::symlink(file.path.c_str(), QFile::encodeName(path).constData()), 0);

        QSignalSpy failed(panel, &CShaderEditPanel::ReloadFailed);
        EXPECT_FALSE(panel->ReloadContents());
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), path);
        EXPECT_EQ(failed[0][1].toString(), QStringLiteral("Not a regular file"));
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("kept text\n"));
        EXPECT_EQ(panel->FileOnDisk(), CShaderEditPanel::FileAsRead);

        ASSERT_TRUE(m_editor->OnCloseAllTabs(false));
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_FALSE(pipe.Released()) << "the reload waited on the pipe";
}

TEST_F(ShaderEditorPipes, ARestoredTabOverAPipeKeepsItsTextWithoutWaiting)
{
    const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
    moxtest::PipeWatchdog pipe(dir + "/pipe.fsh");
    ASSERT_TRUE(pipe.Made());
    for (const moxtest::NotRegularFile& file : moxtest::NotRegularFiles(pipe, dir, ".fsh"))
    {
        SCOPED_TRACE(file.kind);
        // A tab of the last session whose file became a pipe, folder or device meanwhile.
        m_editor->hotExitOpenDoc(QStringLiteral("restored text\n"), Text(file.path), QStringLiteral("restored"),
                                 true);
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("restored text\n"));
        EXPECT_TRUE(panel->HasChanges());
        ASSERT_TRUE(m_editor->OnCloseAllTabs(false));
    }
    EXPECT_FALSE(pipe.Released()) << "the restore waited on the pipe";
}

} // namespace
