// Files of the editor whose size is not what they hold, and files too large for it: kernel files
// that count 0 bytes or a page open and reload with what they hold; a file past what the editor
// holds is refused at once, and the message gives its size and says it is too large.
#include "TabbedEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include "../support/OddSizedFiles.h"

#include <QFile>
#include <QSignalSpy>

#include <climits>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_file_sizes"));

using ShaderEditorFileSizes = TabbedEditorFixture<>;

QString Text(const std::string& path)
{
    return QFile::decodeName(path.c_str());
}

std::vector<moxtest::KernelFile> KernelFiles()
{
    std::vector<moxtest::KernelFile> files;
    for (const moxtest::KernelFile& file :
         {moxtest::KernelFileCountingNothing(), moxtest::KernelFileCountingMore()})
        if (file.Found())
            files.push_back(file);
    return files;
}

TEST_F(ShaderEditorFileSizes, KernelFilesOpenAndReloadWithWhatTheyHold)
{
    const std::vector<moxtest::KernelFile> files = KernelFiles();
    if (files.empty())
        GTEST_SKIP() << "neither /proc nor /sys has a file that counts other than it holds";
    for (const moxtest::KernelFile& file : files)
    {
        SCOPED_TRACE(file.path + " counting " + std::to_string(file.counted));
        const QString text = QString::fromUtf8(file.bytes.data(), static_cast<int>(file.bytes.size()));
        ASSERT_TRUE(m_editor->OnOpenFile(Text(file.path)));
        EXPECT_TRUE(m_delegate.ioErrors.isEmpty());
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->toPlainText(), text);
        EXPECT_EQ(panel->FileOnDisk(), CShaderEditPanel::FileAsRead);

        // The reload finds the same text, and calls no failure of the disk.
        panel->ReplaceContent("edited");
        QSignalSpy failed(panel, &CShaderEditPanel::ReloadFailed);
        EXPECT_TRUE(panel->ReloadContents());
        EXPECT_TRUE(failed.isEmpty()) << failed[0][1].toString().toStdString();
        EXPECT_EQ(panel->toPlainText(), text);
        EXPECT_FALSE(panel->HasChanges());
        ASSERT_TRUE(m_editor->OnCloseAllTabs(false));
    }
}

// A sparse file takes no room on the disk: 2 GiB, one past what an int counts, and one past 32 bits.
const struct
{
    uint64_t size;
    const char* reason;
} c_tooLarge[] = {
    {uint64_t(INT_MAX) + 1, "Too large to open: the file is 2.00 GiB (2147483648 bytes)"},
    {(uint64_t(1) << 32) + 1, "Too large to open: the file is 4.00 GiB (4294967297 bytes)"},
};

TEST_F(ShaderEditorFileSizes, AFileTooLargeIsRefusedAtOnceWithItsSize)
{
    const std::string path = QFile::encodeName(m_dir.filePath(QStringLiteral("capture.fsh"))).toStdString();
    for (const auto& c : c_tooLarge)
    {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(moxtest::MakeSparseFile(path, c.size));
        m_delegate.ioErrors.clear();
        const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
        EXPECT_FALSE(m_editor->OnOpenFile(Text(path)));
        const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
        ASSERT_EQ(m_delegate.ioErrors.size(), 1);
        EXPECT_EQ(m_delegate.ioErrors[0].first, Text(path));
        EXPECT_EQ(m_delegate.ioErrors[0].second.toStdString(), c.reason);
        EXPECT_EQ(m_editor->TabCount(), 0);
        EXPECT_LT(after.peakKiB - before.peakKiB, 256u * 1024) << "the file was held";
    }
}

TEST_F(ShaderEditorFileSizes, AReloadOrARestoreOfAFileGrownTooLargeKeepsTheText)
{
    for (const auto& c : c_tooLarge)
    {
        SCOPED_TRACE(c.size);
        const QString path = Write(QStringLiteral("shader.fsh"), "kept text\n");
        ASSERT_TRUE(m_editor->OnOpenFile(path));
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        // Another program makes the tab's file a large one behind the editor's back.
        ASSERT_TRUE(moxtest::MakeSparseFile(QFile::encodeName(path).toStdString(), c.size));

        QSignalSpy failed(panel, &CShaderEditPanel::ReloadFailed);
        EXPECT_FALSE(panel->ReloadContents());
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), path);
        EXPECT_EQ(failed[0][1].toString().toStdString(), c.reason);
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("kept text\n"));
        ASSERT_TRUE(m_editor->OnCloseAllTabs(false));

        // A tab of the last session over the file keeps the text it had.
        m_editor->hotExitOpenDoc(QStringLiteral("restored text\n"), path, QStringLiteral("restored"), true);
        panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("restored text\n"));
        EXPECT_TRUE(panel->HasChanges());
        ASSERT_TRUE(m_editor->OnCloseAllTabs(false));
        ASSERT_TRUE(QFile::remove(path));
    }
}

} // namespace
