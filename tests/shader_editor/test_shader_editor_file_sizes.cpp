// Files of the editor whose size is not what they hold, and files too large for it: kernel files
// that count 0 bytes or a page open and reload with what they hold; a file past what the editor
// holds is refused at once, and the message gives its size and says it is too large.
#include "TabbedEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTRegularFile.h"

#include "../support/AddressSpaceLimit.h"
#include "../support/OddSizedFiles.h"

#include <QFile>
#include <QSignalSpy>

#include <algorithm>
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

// A sparse file takes no room on the disk: one byte past what a tab opens; 1 GiB, which a
// QByteArray holds but whose text a QString does not; 2 GiB, one past what an int counts; and one
// past 32 bits.
const struct
{
    uint64_t size;
    const char* reason;
} c_tooLarge[] = {
    {CShaderEditPanel::FileSizeLimit() + 1, "Too large to open: the file is 4.00 MiB (4194305 bytes)"},
    {uint64_t(1) << 30, "Too large to open: the file is 1.00 GiB (1073741824 bytes)"},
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
        // A save asks before it writes over the file, which is plainly not what the tab read.
        EXPECT_EQ(panel->FileOnDisk(), CShaderEditPanel::FileModified);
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

TEST_F(ShaderEditorFileSizes, ATabReadsAFileOfTheLimitAndNotAByteMore)
{
    const QString path = m_dir.filePath(QStringLiteral("edge.fsh"));
    const uint64_t limit = CShaderEditPanel::FileSizeLimit();
    ASSERT_TRUE(moxtest::MakeSparseFile(QFile::encodeName(path).toStdString(), limit));
    QByteArray bytes;
    QString reason;
    int error = -7;
    EXPECT_TRUE(CShaderEditPanel::ReadFile(path, &bytes, &reason, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(static_cast<uint64_t>(bytes.size()), limit);

    ASSERT_TRUE(moxtest::MakeSparseFile(QFile::encodeName(path).toStdString(), limit + 1));
    EXPECT_FALSE(CShaderEditPanel::ReadFile(path, &bytes, &reason, &error));
    EXPECT_EQ(error, c_iMOXTFileTooLarge);
    EXPECT_EQ(reason.toStdString(), "Too large to open: the file is 4.00 MiB (4194305 bytes)");
    EXPECT_TRUE(bytes.isEmpty());
}

// An effect file of inline shaders in long lines, size bytes in all, that a scene's load parses.
QByteArray EffectOfSize(uint64_t size)
{
    QByteArray text = "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\tvoid main(){}\n\t[/GLSL_CODE]\n"
                      "[/VERTEXSHADER]\n[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\tvoid main(){}\n";
    const QByteArray tail = "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                            "[EFFECT]\n\tNAME Long\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    const uint64_t body = size - static_cast<uint64_t>(text.size() + tail.size());
    for (uint64_t left = body; left > 0;)
    {
        // Lines of some 20,000 characters: a comment in the shader's code.
        const uint64_t line = std::min<uint64_t>(left, 20000);
        text += line > 3 ? "//" + QByteArray(static_cast<int>(line - 3), 'x') + "\n"
                         : QByteArray(static_cast<int>(line), '\n');
        left -= line;
    }
    return text + tail;
}

// Every effect file a scene's load accepts opens in a tab: the one a task-list row or Edit Shader
// sends the user to is then always one that can be mended.
TEST_F(ShaderEditorFileSizes, EveryEffectFileTheSceneLoadsOpensInATab)
{
    for (const uint64_t size : {uint64_t(3) << 20, CMOXTJEXParser::EffectFileSizeLimit()})
    {
        SCOPED_TRACE(size);
        const QByteArray bytes = EffectOfSize(size);
        ASSERT_EQ(static_cast<uint64_t>(bytes.size()), size);
        const QString path = Write(QStringLiteral("long.jex"), bytes);

        CMOXTJEXParser parser;
        CMOXTString message;
        ASSERT_EQ(parser.ParseFromFile(QFile::encodeName(path).constData(), &message), 0u) << message.c_str();
        ASSERT_EQ(parser.GetNumberFragmentShaders(), 1u);

        m_delegate.ioErrors.clear();
        ASSERT_TRUE(m_editor->OnOpenFile(path));
        EXPECT_TRUE(m_delegate.ioErrors.isEmpty());
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->toPlainText().size(), bytes.size());
        EXPECT_EQ(panel->FileOnDisk(), CShaderEditPanel::FileAsRead);
        QSignalSpy failed(panel, &CShaderEditPanel::ReloadFailed);
        EXPECT_TRUE(panel->ReloadContents());
        EXPECT_TRUE(failed.isEmpty());
        ASSERT_TRUE(m_editor->OnCloseAllTabs(false));
    }
    // Whatever the scene refuses as too large is refused by the tab as well, in the same words.
    EXPECT_EQ(CShaderEditPanel::FileSizeLimit(), CMOXTJEXParser::EffectFileSizeLimit());
    EXPECT_GE(CShaderEditPanel::FileSizeLimit(), CMOXTJEXParser::ShaderFileSizeLimit());
}

// Bytes of a file under the limit that the memory there is cannot hold, or whose text it cannot:
// every road into a tab ends in the message or the tab, with no exception and nothing lost.
TEST_F(ShaderEditorFileSizes, AFileTheMemoryCannotHoldEndsInAMessageAndLosesNothing)
{
    if (!moxtest::c_addressSpaceLimitUsable)
        GTEST_SKIP() << "a sanitizer's build cannot be held to a limit of its memory";
    // Shader lines as large as a tab opens: their text takes twice that more.
    const int size = static_cast<int>(CShaderEditPanel::FileSizeLimit());
    QByteArray big;
    while (big.size() < size)
        big += "    gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0);\n";
    big.truncate(size);
    const QString bigPath = Write(QStringLiteral("big.fsh"), big);
    const std::string reason = "Too large to open: the file is 4.00 MiB (4194304 bytes)";

    const struct
    {
        const char* what;
        uint64_t headroom;
    } cases[] = {
        {"the bytes cannot be held", uint64_t(size) * 3 / 4},
        {"their text cannot be had", uint64_t(size) * 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The tab to reload is made, and a tab restored once, before the memory runs short; the
        // first tab is the current one.
        const QString path = Write(QStringLiteral("shader.fsh"), "kept text\n");
        ASSERT_TRUE(m_editor->OnOpenFile(path));
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        const QString other = Write(QStringLiteral("other.fsh"), "other text\n");
        m_editor->hotExitOpenDoc(QStringLiteral("restored text\n"), other, QStringLiteral("restored"), true);
        m_editor->ChangePanel(0);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::copy(bigPath, path));
        m_delegate.ioErrors.clear();
        QSignalSpy failed(panel, &CShaderEditPanel::ReloadFailed);

        bool opened = true;
        bool reloaded = true;
        CShaderEditPanel* current = nullptr;
        CShaderEditPanel* restored = nullptr;
        {
            moxtest::AddressSpaceLimit scarce(c.headroom);
            ASSERT_TRUE(scarce.Held());
            opened = m_editor->OnOpenFile(bigPath);
            current = m_editor->CurrentEditPanel();
            reloaded = panel->ReloadContents();
            m_editor->hotExitOpenDoc(QStringLiteral("restored text\n"), bigPath, QStringLiteral("restored"), true);
            restored = m_editor->CurrentEditPanel();
        }
        // The open's message, then the reload's; the tab that was current still is.
        EXPECT_FALSE(opened);
        EXPECT_EQ(current, panel);
        EXPECT_FALSE(reloaded);
        ASSERT_EQ(m_delegate.ioErrors.size(), 2);
        EXPECT_EQ(m_delegate.ioErrors[0].first, bigPath);
        EXPECT_EQ(m_delegate.ioErrors[0].second.toStdString(), reason);
        EXPECT_EQ(m_delegate.ioErrors[1].first, path);
        EXPECT_EQ(m_delegate.ioErrors[1].second.toStdString(), reason);
        EXPECT_EQ(failed.size(), 1);
        EXPECT_EQ(panel->toPlainText(), QStringLiteral("kept text\n"));
        EXPECT_FALSE(panel->document()->isModified());

        ASSERT_EQ(m_editor->TabCount(), 3);
        ASSERT_EQ(restored, m_editor->GetEditPanelAtIndex(2));
        EXPECT_EQ(restored->toPlainText(), QStringLiteral("restored text\n"));
        EXPECT_TRUE(restored->HasChanges());

        // With memory again, the same file opens.
        ASSERT_TRUE(m_editor->OnCloseTabRequest(2, true));
        EXPECT_TRUE(m_editor->OnOpenFile(bigPath));
        EXPECT_EQ(m_editor->CurrentEditPanel()->document()->characterCount() - 1, big.size());
        ASSERT_TRUE(m_editor->OnCloseAllTabs(false));
    }
}

} // namespace
