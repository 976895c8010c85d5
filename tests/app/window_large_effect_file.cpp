// An effect file as large as a scene's load reads, in long lines, with an inline shader that the
// compiler beside the program refuses on a line near the file's end, in the real main window:
// the scene opens and draws, and its task-list row names the effect file and that line. The file
// then opens whole in an editor tab through the KIV explorer's effect row (a double-click) and
// through File > Open Shader... (its file dialog answered), with no box, and the tab goes to the
// row's line. One byte more is refused by the scene's load and by the editor's roads alike, with
// the same words for the file's size. The folder's name holds "line 3", which a row of a
// message that names no line of its own must not take.

#include "CompileWatch.h"
#include "ViewPixels.h"
#include "WindowTestSupport.h"
#include "WindowWorkEnd.h"

#include "support/JexPieces.h"

#include "app/MainWindowForm.h"
#include "engine/TreeItemKinds.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CTaskList.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The name the refused shader uses without declaring it.
const char c_undeclared[] = "undeclaredShade";

/// An effect file of exactly `size` bytes and the line of its refused shader's error.
struct SLargeEffect
{
    QByteArray bytes;
    int errorLine = 0;
};

// A vertex shader that places the object, its code padded with comment lines of some 20,000
// characters, then a fragment shader that uses a name it never declares, and the effect of the
// two: the error's line is the seventh from the end.
SLargeEffect LargeEffect(uint64_t size)
{
    using namespace jexpieces;
    const QByteArray head = QByteArray(c_header) +
                            "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n"
                            "\t\tattribute highp vec3 inVertex;\n\t\tuniform highp mat4 WVP;\n";
    const QByteArray beforeError =
        "\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
        "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
        "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n";
    const QByteArray error =
        "\t\tvoid main() { gl_FragColor = vec4(1.0, 0.5, 0.25, 1.0) * " + QByteArray(c_undeclared) + "; }\n";
    const QByteArray tail =
        "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
        "[EFFECT]\n\tNAME Long\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
        "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    const uint64_t fixed =
        static_cast<uint64_t>(head.size() + beforeError.size() + error.size() + tail.size());
    QByteArray filler;
    filler.reserve(static_cast<int>(size - fixed));
    for (uint64_t left = size - fixed; left > 0;)
    {
        const uint64_t line = std::min<uint64_t>(left, 20000);
        filler += line > 5 ? "\t\t//" + QByteArray(static_cast<int>(line - 5), 'x') + "\n"
                           : QByteArray(static_cast<int>(line), '\n');
        left -= line;
    }
    SLargeEffect effect;
    effect.bytes = head + filler + beforeError;
    effect.errorLine = effect.bytes.count('\n') + 1;
    effect.bytes += error + tail;
    return effect;
}

// Whatever modal widget shows while it lives: a file dialog is answered with the path given (or
// rejected without one), a message box's text and informative text are kept and it is closed
// with OK. Polled, so that any number of them, or none, may show.
class CModalAnswers
{
public:
    explicit CModalAnswers(QString choose = QString()) : m_choose(std::move(choose))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Answer(); });
        m_poll.start(10);
    }
    /// The boxes shown so far, each as its text, a line feed and its informative text.
    const QStringList& Boxes() const { return m_boxes; }
    /// Whether a file dialog was answered.
    bool Chose() const { return m_chose; }

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
        {
            // Taken before it is used: one path answers one dialog.
            const QString path = std::exchange(m_choose, QString());
            m_chose = m_chose || !path.isEmpty();
            if (!path.isEmpty())
                GuiFixtureAccess::Choose(dialog, path);
            else
                dialog->reject();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal))
        {
            m_boxes << box->text() + QLatin1Char('\n') + box->informativeText();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
            return;
        }
        if (auto* other = qobject_cast<QDialog*>(modal))
        {
            m_boxes << QStringLiteral("a dialog: ") + other->windowTitle();
            other->reject();
        }
    }

    // Reaches the fixture's own way of choosing a file in Qt's dialog.
    struct GuiFixtureAccess : GuiFixture
    {
        static void Choose(QFileDialog* dialog, const QString& path) { chooseFile(dialog, path); }
    };

    QString m_choose;
    QStringList m_boxes;
    bool m_chose = false;
    QTimer m_poll;
};

class WindowLargeEffectFileTest : public MainWindowFixture
{
protected:
    WindowLargeEffectFileTest() : MainWindowFixture(QSize(1100, 800)) {}

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        m_tasks = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
        ASSERT_NE(m_kiv, nullptr);
        ASSERT_NE(m_tasks, nullptr);
        m_folder = home() + QStringLiteral("/scan line 3");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_effect = m_folder + QStringLiteral("/long.jex");
        m_scene = m_folder + QStringLiteral("/long.kiv");
    }
    void TearDown() override
    {
        moxtest::EndWindowWork(m_window.get());
        MainWindowFixture::TearDown();
    }

    CShaderEditor* Editor() const { return m_window->ShaderEditor(); }

    // Writes the effect file and the teapot whose one material uses its effect.
    void WriteScene(const QByteArray& effect)
    {
        QFile file(m_effect);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(effect), effect.size());
        file.close();
        if (!QFile::exists(m_scene))
            SaveTeapotWithEffect(m_scene, "Long", m_effect, "Long");
        ASSERT_TRUE(QFile::exists(m_scene));
    }

    // Opens the scene with no box shown and waits until its view has drawn.
    void OpenScene()
    {
        CModalAnswers answers;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_scene, m_view));
        EXPECT_TRUE(answers.Boxes().isEmpty()) << answers.Boxes().join('\n').toStdString();
        m_kiv->OnUpdate(TreePanel::eMaterial);
    }

    // The task list's rows that name the effect file.
    QVector<TaskListItem> EffectRows() const
    {
        QVector<TaskListItem> rows;
        for (const TaskListItem& item : m_tasks->Items())
            if (item.filePath == QDir::toNativeSeparators(m_effect))
                rows << item;
        return rows;
    }

    // Double-clicks the KIV explorer's row of the material's effect file, as the user does.
    void DoubleClickEffectRow()
    {
        QTreeWidgetItem* row = nullptr;
        for (QTreeWidgetItemIterator it(m_kiv); *it && !row; ++it)
            if ((*it)->type() == TreePanel::eJexFile)
                row = *it;
        ASSERT_NE(row, nullptr) << "no effect-file row";
        DoubleClickRow(m_kiv, row);
    }

    // File > Open Shader... with the effect file chosen in its dialog.
    void OpenThroughTheMenu(CModalAnswers& answers)
    {
        m_window->Form().actionOpen_Shader->trigger();
        EXPECT_TRUE(answers.Chose()) << "no file dialog";
    }

    // A road by which the user opens the effect file in the editor, by its name.
    using SRoad = std::pair<const char*, std::function<void(CModalAnswers&)>>;
    // Both roads, in order: the KIV explorer's effect row, then the File menu's Open Shader.
    std::vector<SRoad> Roads()
    {
        return {
            {"the KIV explorer's effect row", [this](CModalAnswers&) { DoubleClickEffectRow(); }},
            {"File > Open Shader...", [this](CModalAnswers& answers) { OpenThroughTheMenu(answers); }},
        };
    }

    // Runs open, one road of the editor's, with the boxes it shows answered, and waits for the
    // end of the compile an opening asks for; the boxes shown.
    QStringList OpenByRoad(const std::function<void(CModalAnswers&)>& open)
    {
        CModalAnswers answers(m_effect);
        CCompileWatch watch;
        const qint64 before = m_window->LatestCompileRequest();
        const int tabs = Editor()->TabCount();
        open(answers);
        if (Editor()->TabCount() > tabs)
        {
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, 120000))
                << "the opening asked for no compile";
            EXPECT_TRUE(watch.WaitForEnd(m_window->LatestCompileRequest()));
        }
        return answers.Boxes();
    }

    // The one tab holds the whole effect file, as read; the tab goes to the line given.
    void ExpectWholeFileAt(const QByteArray& bytes, int line)
    {
        ASSERT_EQ(Editor()->TabCount(), 1);
        CShaderEditPanel* panel = Editor()->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetFileName(), m_effect);
        EXPECT_EQ(panel->FileOnDisk(), CShaderEditPanel::FileAsRead);
        EXPECT_FALSE(panel->HasChanges());
        const QString text = panel->toPlainText();
        EXPECT_EQ(text.size(), bytes.size());
        EXPECT_TRUE(text == QString::fromLatin1(bytes)) << "the tab's text is not the file's";
        EXPECT_EQ(m_window->Tabs()->currentWidget()->objectName(), QStringLiteral("EditorPage"));

        Editor()->OnJumpToLine(line, 0);
        EXPECT_EQ(panel->textCursor().blockNumber() + 1, line);
        EXPECT_TRUE(panel->textCursor().block().text().contains(QLatin1String(c_undeclared)))
            << panel->textCursor().block().text().left(200).toStdString();
    }

    // With MOX_KEEP_GRAB_DIR set, keeps the window as the X server shows it under that name there.
    void KeepGrab(const QString& name)
    {
        if (const char* dir = std::getenv("MOX_KEEP_GRAB_DIR"))
        {
            QTest::qWait(300);
            m_window->screen()
                ->grabWindow(m_window->winId())
                .save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
        }
    }

    CContainerTreePanel* m_kiv = nullptr;
    CTaskList* m_tasks = nullptr;
    CScenePanel* m_view = nullptr;
    QString m_folder;
    QString m_effect;
    QString m_scene;
};

TEST_F(WindowLargeEffectFileTest, AnEffectFileTheSceneLoadsOpensInTheEditorAtItsTaskListLine)
{
    // The limit the manual gives for the editor's tab and the scene's effect files alike.
    ASSERT_EQ(CMOXTJEXParser::EffectFileSizeLimit(), uint64_t(4) << 20);
    EXPECT_EQ(CShaderEditPanel::FileSizeLimit(), CMOXTJEXParser::EffectFileSizeLimit());

    const struct
    {
        const char* what;
        uint64_t size;
    } cases[] = {
        {"3 MiB", uint64_t(3) << 20},
        {"the limit", CMOXTJEXParser::EffectFileSizeLimit()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SLargeEffect effect = LargeEffect(c.size);
        ASSERT_EQ(static_cast<uint64_t>(effect.bytes.size()), c.size);
        ASSERT_NO_FATAL_FAILURE(WriteScene(effect.bytes));
        ASSERT_NO_FATAL_FAILURE(OpenScene());

        // The scene is drawn (its material with the default shading, its shader refused), and
        // the refusal's row points into the effect file at the line of the undeclared name.
        EXPECT_GT(NonBackgroundPixels(m_view, home() + QStringLiteral("/frame.png")), 0);
        ASSERT_TRUE(QFile::remove(home() + QStringLiteral("/frame.png")));
        const QVector<TaskListItem> rows = EffectRows();
        const auto error = std::find_if(rows.begin(), rows.end(),
                                        [](const TaskListItem& row)
                                        { return row.description.contains(QLatin1String(c_undeclared)); });
        ASSERT_NE(error, rows.end()) << "no row of the refused shader";
        EXPECT_EQ(error->lineNumber, effect.errorLine) << error->description.toStdString();
        EXPECT_EQ(error->kind, TaskListType::eError);
        for (const TaskListItem& row : m_tasks->Items())
            EXPECT_FALSE(row.description.contains(QLatin1String("too large"), Qt::CaseInsensitive))
                << row.description.toStdString();

        // The KIV explorer's effect row, then File > Open Shader...: each opens the whole file
        // in a tab, with no box, and the tab goes to the row's line.
        const std::vector<SRoad> roads = Roads();
        for (const auto& [road, open] : roads)
        {
            SCOPED_TRACE(road);
            const QStringList boxes = OpenByRoad(open);
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            EXPECT_NO_FATAL_FAILURE(ExpectWholeFileAt(effect.bytes, error->lineNumber));
            if (c.size == CMOXTJEXParser::EffectFileSizeLimit() && road == roads[0].first)
                KeepGrab(QStringLiteral("large-effect-at-its-line.png"));
            ASSERT_TRUE(Editor()->OnCloseAllTabs(false));
        }
        // Back to the scene, as the user goes to its tab, for the next file.
        KalmirController::GetController()->CloseCurrentKiv();
        m_window->Tabs()->setCurrentWidget(m_window->findChild<QWidget*>(QStringLiteral("ScenePage")));
    }
}

TEST_F(WindowLargeEffectFileTest, OneByteOverTheLimitIsRefusedByTheSceneAndTheEditorInTheSameWords)
{
    const uint64_t size = CMOXTJEXParser::EffectFileSizeLimit() + 1;
    ASSERT_EQ(size, 4194305u);
    const QString sizeWords = QStringLiteral("the file is 4.00 MiB (4194305 bytes)");
    ASSERT_NO_FATAL_FAILURE(WriteScene(LargeEffect(size).bytes));
    ASSERT_NO_FATAL_FAILURE(OpenScene());

    // The scene opens without the effect; its one row of the file names it and its size, and
    // takes no line from the folder's name.
    QVector<TaskListItem> rows;
    for (const TaskListItem& row : EffectRows())
        if (row.kind == TaskListType::eError)
            rows << row;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].description, QStringLiteral("Unable to open file ") + m_effect +
                                       QStringLiteral(": too large to open: ") + sizeWords);
    EXPECT_EQ(rows[0].lineNumber, -1);
    EXPECT_GT(NonBackgroundPixels(m_view, home() + QStringLiteral("/frame.png")), 0);
    ASSERT_TRUE(QFile::remove(home() + QStringLiteral("/frame.png")));

    const std::vector<SRoad> roads = Roads();
    for (const auto& [road, open] : roads)
    {
        SCOPED_TRACE(road);
        const QStringList boxes = OpenByRoad(open);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Error opening file: ") + m_effect +
                                     QStringLiteral("\nToo large to open: ") + sizeWords});
        EXPECT_EQ(Editor()->TabCount(), 0);
        // The window stays on the scene, which nothing opened in the editor covers.
        EXPECT_EQ(m_window->Tabs()->currentWidget()->objectName(), QStringLiteral("ScenePage"));
    }
}

} // namespace
