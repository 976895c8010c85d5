// Saves under a shell's file-size limit (`ulimit -f`) in the main window, after the program's own
// start: the signal a write past the limit raises keeps the handling that start gave it, as it
// would in the program a shell started, so a start that leaves it at its default ends this test.
// Save Shader, Save All Shaders and Save KIV each fail with one message per file, naming it; the
// files stay as they were, nothing is left beside them, and the tabs, their edits and the scene's
// change are all still there.

#include "WindowTestSupport.h"
#include "WindowWorkEnd.h"

#include "../support/FileSizeLimit.h"
#include "../support/FolderContents.h"

#include "app/KalmirController.h"
#include "app/KalmirEntry.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
class WindowFileSizeLimitTest : public MainWindowFixture
{
protected:
    // As main() runs it: the program's start before its window.
    void BeforeWindow() override { KalmirPrepareApplication(*qApp); }
    void TearDown() override
    {
        stopModalWatchers();
        moxtest::EndWindowWork(m_window.get());
        MainWindowFixture::TearDown();
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }
    CShaderEditor* Editor() const { return m_window->ShaderEditor(); }
};

// What one save's message box should say.
struct SExpectedBox
{
    QString text;
    std::string informative;
};

TEST_F(WindowFileSizeLimitTest, ASaveTooLargeForTheLimitIsAFailedSaveAndEverythingStaysOpen)
{
    KalmirController* c = Controller();
    const QString folder = home() + QStringLiteral("/project");
    const QString kiv = folder + QStringLiteral("/sphere.kiv");
    ASSERT_TRUE(QDir().mkpath(folder));
    CScene("__sphere.kiv").SaveKiv(kiv.toStdString());
    const QString effect = makeFile(QStringLiteral("project/glaze.jex"), "old effect");
    const QString shader = makeFile(QStringLiteral("project/glaze.frag"), "old shader");
    // The limit lets none of the files through whole.
    const rlim_t limit = 4096;
    ASSERT_GT(Bytes(kiv).size(), int(limit));

    c->OnOpenFile(kiv);
    ASSERT_NE(c->GetScene(), nullptr);
    c->GetScene()->AddMaterial("Edited");
    ASSERT_TRUE(c->GetScene()->GetModified());
    const QString texts[] = {QString(64 * 1024, QLatin1Char('e')), QString(64 * 1024, QLatin1Char('s'))};
    const QString paths[] = {effect, shader};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(c->OpenInEditor(paths[i]));
        ASSERT_NE(Editor()->CurrentEditPanel(), nullptr);
        Editor()->CurrentEditPanel()->ReplaceContent(texts[i].toLatin1().constData());
    }
    ASSERT_EQ(Editor()->TabCount(), 2);
    const int materials = c->GetScene()->NumberOfMaterials();
    const auto before = moxtest::Tree(folder);

    const std::string tooLarge = std::strerror(EFBIG);
    const struct
    {
        const char* name;
        QAction* action;
        std::vector<SExpectedBox> boxes;
    } cases[] = {
        {"Save Shader",
         m_window->Form().actionSave_Shader,
         {{QStringLiteral("Error saving file: ") + shader, tooLarge}}},
        {"Save All Shaders",
         m_window->Form().actionSave_All_Shaders,
         {{QStringLiteral("Error saving file: ") + effect, tooLarge},
          {QStringLiteral("Error saving file: ") + shader, tooLarge}}},
        {"Save KIV", m_window->Form().actionSave_KIV, {{kiv, "Cannot save file. File too large.\n"}}},
    };
    bool grabbed = false;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(k.action->isEnabled());
        std::vector<SBox> seen(k.boxes.size() + 1);
        QImage message;
        std::unique_ptr<moxtest::FileSizeLimit> held;
        std::vector<std::function<void(QWidget*)>> answers;
        for (size_t i = 0; i < seen.size(); ++i)
            answers.push_back(
                [&, i](QWidget* w)
                {
                    // Lifted at the last box a save of this case gives: nothing else is written before.
                    if (i + 1 >= k.boxes.size() && held)
                        held->Lift();
                    if (i == 0)
                        message = w->grab().toImage();
                    Answer(seen[i], QMessageBox::Ok)(w);
                });
        whenModals(answers);
        held = std::make_unique<moxtest::FileSizeLimit>(limit, moxtest::FileSizeLimit::ESignal::AsItIs);
        ASSERT_TRUE(held->Held());
        k.action->trigger();
        held.reset();
        stopModalWatchers();

        for (size_t i = 0; i < k.boxes.size(); ++i)
        {
            ASSERT_TRUE(seen[i].shown) << "box " << i;
            EXPECT_EQ(seen[i].text.toStdString(), k.boxes[i].text.toStdString());
            EXPECT_EQ(seen[i].informative.toStdString(), k.boxes[i].informative);
        }
        EXPECT_FALSE(seen.back().shown) << "one box too many: " << seen.back().text.toStdString();
        if (!grabbed)
            if (const char* dir = std::getenv("MOX_KEEP_GRAB_DIR"))
                grabbed = message.save(QString::fromLocal8Bit(dir) + QStringLiteral("/save-too-large.png"));

        // The program goes on with all it held, and the disk holds what it held.
        EXPECT_TRUE(m_window->isVisible());
        ASSERT_EQ(Editor()->TabCount(), 2);
        for (int i = 0; i < 2; ++i)
        {
            const CShaderEditPanel* panel = Editor()->GetEditPanelAtIndex(i);
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->HasChanges());
            EXPECT_TRUE(panel->toPlainText() == texts[i]) << "tab " << i;
        }
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_TRUE(c->GetScene()->GetModified());
        EXPECT_EQ(c->GetScene()->NumberOfMaterials(), materials);
        // Byte for byte, and nothing beside them.
        EXPECT_EQ(moxtest::Tree(folder), before);
    }
}
} // namespace

// The signal the program catches is its own affair: a program it starts (a compiler, the document
// opener) gets the signal at its default, as from a shell, not ignored, so that one that does not
// check its writes ends at the limit instead of leaving a cut file behind as if whole.
TEST_F(WindowFileSizeLimitTest, AProgramTheWindowStartsGetsTheSignalAtItsDefault)
{
    QProcess child;
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("grep -E '^Sig(Ign|Cgt):' /proc/self/status")});
    ASSERT_TRUE(child.waitForFinished(c_waitBoundMs));
    ASSERT_EQ(child.exitCode(), 0);
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    for (const QByteArray& line : lines)
    {
        bool read = false;
        const qulonglong mask = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(&read, 16);
        ASSERT_TRUE(read) << line.toStdString();
        EXPECT_EQ(mask & (1ull << (SIGXFSZ - 1)), 0u) << line.toStdString();
    }
}
