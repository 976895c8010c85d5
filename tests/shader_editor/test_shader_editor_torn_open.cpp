// A shader file left torn by a save in place that was killed midway (the new bytes followed by
// the old file's tail, the old bytes whole only in the save's kept copy): every road by which the
// editor reads the file finds it put back whole first, says so once, and leaves nothing beside it;
// a file that the save's temporary file proves whole keeps its new bytes.
#include "../support/SaveLeftovers.h"
#include "TabbedEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "support/writer_process.h"
#include "toolkit/MOXTSaveTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_torn_open"));

using ShaderEditorTornOpen = TabbedEditorFixture<>;

// Lines of a shader, count of them, each naming its number and what made it.
QByteArray ShaderLines(const char* what, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "    float " + QByteArray(what) + QByteArray::number(i) + " = 0.5; // line\n";
    return text;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

std::string Local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

enum ERoad
{
    eFileOpen,  // File > Open's read
    eReload,    // a tab reading its file again
    eRestored,  // a tab of the last session restored at start
};

TEST_F(ShaderEditorTornOpen, EveryReadPutsATornFileBackWholeOnce)
{
    const QByteArray oldBytes = ShaderLines("before", 2000);
    const QByteArray newBytes = ShaderLines("after", 700);
    ASSERT_GT(oldBytes.size(), newBytes.size());
    const QByteArray torn = newBytes + oldBytes.mid(newBytes.size());

    const struct
    {
        const char* what;
        ERoad road;
        bool wholeNew; // the file holds the new bytes whole, as the save's temporary file does
    } cases[] = {
        {"File > Open of a torn file", eFileOpen, false},
        {"a reload of a torn file", eReload, false},
        {"a restored tab of a torn file", eRestored, false},
        {"File > Open of a file saved whole", eFileOpen, true},
        {"a reload of a file saved whole", eReload, true},
        {"a restored tab of a file saved whole", eRestored, true},
    };
    // The kernel's own name of the folder: the note names the file as the open resolved it.
    const QString folder = QDir(m_dir.path()).canonicalPath();
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("water%1.fsh").arg(++round);
        const QString path = folder + QLatin1Char('/') + name;
        const std::string target = Local(path);
        const std::string prefix = Local(folder + QStringLiteral("/.") + name + QLatin1Char('.'));

        CShaderEditPanel* panel = nullptr;
        if (c.road == eReload)
        {
            Write(name, oldBytes);
            ASSERT_TRUE(m_editor->LoadShaderFromFile(path));
            panel = m_editor->CurrentEditPanel();
            ASSERT_NE(panel, nullptr);
        }

        // A save in place killed after writing its new bytes over the file: its temporary file
        // holds the new bytes, its kept copy the old ones, and its writer is gone.
        moxtest::CWriterProcess writer(prefix, moxtest::CWriterProcess::eKilled);
        ASSERT_FALSE(writer.path().empty());
        const std::string tail = writer.path().substr(MOXTSaveTemp::FitPrefix(prefix).size());
        const std::string kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(target)) + tail;
        Write(QFile::decodeName(kept.c_str()).mid(folder.size() + 1), oldBytes);
        Write(QFile::decodeName(writer.path().c_str()).mid(folder.size() + 1), newBytes);
        const QByteArray before = c.wholeNew ? newBytes : torn;
        Write(name, before);
        moxtest::MarkCutShort(target, kept, writer.path());
        MOXTSaveTemp::TakeNotes();

        switch (c.road)
        {
        case eFileOpen:
            ASSERT_TRUE(m_editor->LoadShaderFromFile(path));
            panel = m_editor->CurrentEditPanel();
            break;
        case eReload:
            ASSERT_TRUE(panel->ReloadContents());
            break;
        case eRestored:
            // The last session kept the text the file held whole when it ended.
            m_editor->hotExitOpenDoc(QString::fromUtf8(c.wholeNew ? newBytes : oldBytes), path, name, false);
            panel = m_editor->CurrentEditPanel();
            break;
        }
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->GetFileName(), path);

        const QByteArray whole = c.wholeNew ? newBytes : oldBytes;
        EXPECT_TRUE(Read(path) == whole) << "the file holds one save's bytes whole";
        EXPECT_TRUE(panel->toPlainText().toUtf8() == whole) << "the tab shows them";
        EXPECT_EQ(panel->FileOnDisk(), CShaderEditPanel::FileAsRead) << "and takes them as its file's";
        EXPECT_NE(access(kept.c_str(), F_OK), 0) << "the kept copy is gone once the file is whole";
        EXPECT_NE(access(writer.path().c_str(), F_OK), 0) << "so is the temporary file";

        const std::vector<std::string> notes = MOXTSaveTemp::TakeNotes();
        if (c.wholeNew)
        {
            EXPECT_TRUE(notes.empty()) << "nothing was put back: " << (notes.empty() ? "" : notes[0]);
        }
        else
        {
            EXPECT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes.empty() ? std::string() : notes[0],
                      "A save of " + target + " was cut short: the file was put back as it was before that save.");
        }

        // A second open finds nothing to put right and says nothing.
        ASSERT_TRUE(m_editor->LoadShaderFromFile(path));
        EXPECT_TRUE(m_editor->CurrentEditPanel()->toPlainText().toUtf8() == whole);
        EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
        m_editor->OnCloseAllTabs(false);
    }
}
} // namespace
