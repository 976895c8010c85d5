// The user manual as the build ships it: F1 in the main window hands it to the desktop's opener
// (a stand-in on PATH that writes down its argument) without asking the user to locate it, the
// copy is the manual of the source tree, and every picture and section it names is there. Its
// statements about what the KIV Explorer shows under a material and about the menu entries
// that do nothing are checked against the program, and sentences it must no longer say are
// looked for.

#include "../support/QtTextPrinting.h"
#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>
#include <memory>

namespace
{
// Where the program finds the manual: the resource folder beside it (the tests sit beside the
// program).
QString ShippedManual()
{
    // Anchored to the program's own folder, not the current directory, so a test that runs in
    // another directory still gets the same path. The path is built whether or not the file is
    // there; callers check that themselves.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Contents/Resources/") + QString::fromLatin1(MANUAL_FILENAME));
}

// An unreadable file and an empty one both come back as an empty array. Two missing files would
// therefore compare equal, so a test that compares two reads first asserts that one of them holds
// something.
QByteArray ReadAll(const QString& path)
{
    // Opened without the text flag, so the bytes come back as stored and comparisons between files
    // are exact.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values of one attribute over the whole text, in order.
QStringList AttributeValues(const QString& html, const QString& attribute)
{
    QStringList values;
    // The name is put into the pattern as it stands, and values count only in double quotes. The
    // word boundary keeps longer words out: for "id", id="keys" gives keys, while grid="x" gives
    // nothing because no word starts at its i.
    const QRegularExpression pattern(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute));
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

// The manual as a reader takes it in: the text without its markup, entities read, each run of
// white space one blank.
QString ReadersText(const QString& html)
{
    QString text = html;
    // Tags go before the entities are read. The other way round, a written-out &lt;name&gt; would
    // turn into a tag and vanish from the text. Nothing is put in a tag's place, so words parted
    // by markup alone run together.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    // Read last, so that &amp;lt; ends as the four characters &lt; that a reader sees. Read first,
    // it would be turned into &lt; and then wrongly into a single <.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Lets a sentence that is wrapped over several lines in the manual match a search text written
    // with single blanks.
    return text.simplified();
}

// The rows under an item: the effect file's row as it reads, the others by their label (the
// text before " = " or ":").
QStringList RowLabels(const QTreeWidgetItem* item)
{
    QStringList labels;
    // A null item gives an empty list. A material that is missing from the tree thus fails the
    // caller's comparison instead of crashing the test.
    for (int i = 0; item && i < item->childCount(); ++i)
    {
        const QString text = item->child(i)->text(0);
        // "lit.jex (DefaultEffect)" ends in a bracket and has no " = ", so it is kept whole. A
        // value row such as "Ambient = (1, 1, 1)" ends in a bracket too, but its " = " sends it to
        // the cut, which leaves "Ambient". A row with neither separator also stays whole.
        labels << (text.endsWith(QLatin1Char(')')) && !text.contains(QLatin1String(" = "))
                       ? text
                       : text.section(QRegularExpression(QStringLiteral(" = |:")), 0, 0));
    }
    return labels;
}

// Tests that work with a scene or a running editor call ShowWindow and let TearDown clear up after
// them. A test that needs no window, or makes its own, leaves m_window null, and TearDown then
// leaves the controller alone.
class WindowManualTest : public GuiFixture
{
protected:
    // A failed assertion here makes GoogleTest skip the test's body, so no test sends keys or
    // waits for an exposed window without a display.
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        m_startDir = QDir::currentPath();
    }
    // Takes things down from the inside out: the editor's tabs, then the scene, then the window
    // they are shown in, and the base fixture last. The controller is reached through a static
    // call, so a scene left open here would not go away with this object.
    void TearDown() override
    {
        if (m_window)
        {
            m_window->ShaderEditor()->OnCloseAllTabs(false);
            // The modified mark is dropped before the scene is closed, because closing a changed
            // scene asks whether to save it and nobody is here to answer.
            KalmirController* c = KalmirController::GetController();
            if (c->GetScene())
                c->GetScene()->RestoreModified(false);
            c->CloseCurrentKiv();
            m_window.reset();
        }
        // Also needed where an assertion ended a test before its own call: a watcher left running
        // could answer a dialog of the next test, through references to variables that are gone.
        stopModalWatchers();
        QDir::setCurrent(m_startDir);
        GuiFixture::TearDown();
    }

    // The main window, shown.
    void ShowWindow()
    {
        // The assertion at the end returns from this helper only, not from the test that called
        // it. The test would go on with a window that exists but was not exposed, and the failure
        // stays on record.
        m_window = std::make_unique<MOXKalmirWindow>();
        m_window->resize(1200, 900);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The library's lighting effect beside a built-in teapot whose material "Glaze" uses it,
    // and a second material, "Plain", without an effect file; the scene's path.
    QString WriteScene()
    {
        // The effect is copied out of the program's resources into an ordinary file, because the
        // tests open it in the editor and write to it. The checks in this method are EXPECTs since
        // an ASSERT cannot be used in a function that returns a value.
        CMOXTResourceFile library("libfx.OGL.Basic Effect.Basic Lighting.jex");
        EXPECT_TRUE(library.IsOpen());
        // The length is passed along, so the copy does not end at the first zero byte. The path is
        // kept in the fixture because tests need it after the scene is written.
        m_effect = makeFile(QStringLiteral("scenes/lit.jex"),
                            QByteArray(library.DataPtr(), static_cast<int>(library.Size())));
        const QString path = home() + QStringLiteral("/scenes/teapot.kiv");
        // A scene of its own, written to disk and gone when the method returns. The tests then
        // open the file through the controller, so what they see was read from the file and is not
        // left over in memory.
        CScene scene("__teapot.kiv");
        scene.Load();
        // The order matters: the calls below and the tests address materials by number, with
        // "Glaze" as 0 and "Plain" as 1.
        scene.AddMaterial("Glaze");
        scene.AddMaterial("Plain");
        scene.SetObjectMaterial(0, 0);
        // Material 1 is deliberately left without an effect, since the test of the colour rows
        // needs one material of each kind in the same scene.
        scene.SetMaterialToUseEffectFile(0, m_effect.toStdString(), "DefaultEffect");
        scene.SaveKiv(path.toStdString());
        return path;
    }

    // Null until ShowWindow is called; TearDown takes that as the sign that there is no tab or
    // scene to close.
    std::unique_ptr<MOXKalmirWindow> m_window;
    // Set by WriteScene, so it is of use only after that call.
    QString m_effect;
    // The current directory belongs to the whole process, so it is put back after each test to
    // keep one test from moving the next.
    QString m_startDir;
};

TEST_F(WindowManualTest, F1OpensTheShippedManualWithoutAsking)
{
    const QString record = home() + QStringLiteral("/opened.txt");
    const QByteArray path = installRecordingOpener(record);

    // A question (the manual not found) is answered Cancel and remembered.
    QString asked;
    // Without this watcher a question would hold the key press in its own event loop and the test
    // would hang. Dialogs that are not message boxes are left alone. The lambda writes to a local
    // variable, so the watcher is stopped before the test ends.
    whenModal(
        [&asked](QWidget* w)
        {
            if (auto* box = qobject_cast<QMessageBox*>(w))
            {
                asked = box->text();
                box->reject();
            }
        },
        3000);
    auto window = std::make_unique<MOXKalmirWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key goes to the tabs inside the window rather than to the window itself, so it has to
    // find its way to the manual from a child widget, as it does for a user.
    QTest::keyClick(window->Tabs(), Qt::Key_F1);
    QDeadlineTimer deadline(10000);
    // The opener is a process of its own, so its record turns up some time after the key press.
    // The loop ends at the record, at a question, or after ten seconds; in the last case the
    // checks below report the missing record.
    while (!QFileInfo::exists(record) && asked.isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);
    stopModalWatchers();
    ::setenv("PATH", path.constData(), 1);
    // PATH and the window are dealt with before the checks, so a failed check leaves neither
    // behind.
    window.reset();

    // Looked at first because it explains the next failure: if the program asked for the manual,
    // the record is missing, and this line prints the question.
    EXPECT_EQ(asked, QString());
    EXPECT_EQ(QString::fromLocal8Bit(ReadAll(record)), ShippedManual());
    // The record only proves which path was handed over. This shows that a file is really there.
    EXPECT_TRUE(QFileInfo(ShippedManual()).isFile());
}

// Where the desktop's opener cannot be started (here the only one on PATH is not executable),
// F1 says which program could not start and where the manual is, instead of asking for a
// manual that is there; nothing is remembered and no other question follows.
TEST_F(WindowManualTest, F1WhereTheOpenerCannotStartNamesItAndTheManual)
{
    const QString opener = makeFile(QStringLiteral("bin/xdg-open"), "#!/bin/sh\nexit 0\n");
    // The call replaces the whole set of permissions, so no execute bit is left. The script itself
    // is sound; the missing bit is the one reason it cannot start.
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner);
    ShowWindow();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));

    SBox box;
    SBox after;
    // The handlers are meant for successive dialogs: the first records and accepts the expected
    // box, the second catches whatever might follow it. The second should never run, and closing
    // the dialog there keeps a failure from becoming a hang.
    whenModals({Answer(box, QMessageBox::Ok),
                // A further dialog (a file dialog asking for the manual) is recorded and closed.
                [&after](QWidget* w)
                {
                    after.shown = true;
                    after.title = w->windowTitle();
                    if (auto* dialog = qobject_cast<QDialog*>(w))
                        dialog->reject();
                }});
    const QByteArray path = qgetenv("PATH");
    ::setenv("PATH", QFileInfo(opener).path().toLocal8Bit().constData(), 1);
    // F1 runs its boxes and any further dialog before it returns.
    QTest::keyClick(m_window->Tabs(), Qt::Key_F1);
    ::setenv("PATH", path.constData(), 1);
    // The second handler is normally still waiting here and refers to a local variable, so it has
    // to be stopped.
    stopModalWatchers();

    // Fatal, because without a box the title and text below have nothing to be compared with.
    ASSERT_TRUE(box.shown) << "F1 said nothing";
    EXPECT_EQ(box.title, QStringLiteral("Document Opener Not Started"));
    EXPECT_EQ(box.text,
              QStringLiteral("Could not start the program: xdg-open\nPlease open the file another way: ") +
                  ShippedManual() + QStringLiteral("\n"));
    EXPECT_FALSE(after.shown) << after.title.toStdString();
    // The default passed in is what comes back for an entry that was never stored, so this fails
    // if F1 wrote down some path for the manual.
    std::string remembered;
    KalmirController::GetController()->GetRegistry()->getValue("OpenDocs/UserManual", &remembered,
                                                               std::string());
    EXPECT_EQ(remembered, std::string());
}

// Where the opener starts but fails (as the desktop's does with no web browser), F1 says how it
// ended, with its last words and the manual's path, in a box over the window that F1 does not
// wait for.
TEST_F(WindowManualTest, F1WhereTheOpenerFailsSaysHowWithItsWordsAndTheManual)
{
    const QString opener = makeFile(QStringLiteral("bin/xdg-open"),
                                    "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                                    "exit 3\n");
    // The execute bit is what separates this case from the one before: here the start succeeds and
    // the failure comes afterwards.
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ShowWindow();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));

    // The narrowed PATH is needed only while the key press is handled. How the opener ended is
    // reported later, after PATH is back.
    const QByteArray path = qgetenv("PATH");
    ::setenv("PATH", QFileInfo(opener).path().toLocal8Bit().constData(), 1);
    QTest::keyClick(m_window->Tabs(), Qt::Key_F1);
    ::setenv("PATH", path.constData(), 1);
    // F1 has already returned, so the box comes up from the event loop, which the wait keeps
    // running. That is why no watcher is set up before the key press here.
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                                c_waitBoundMs))
        << "F1 said nothing";
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Document Opener Failed"));
    // The box has to belong to the main window, so that it lies over the window and not somewhere
    // by itself.
    EXPECT_EQ(box->parentWidget(), m_window.get());
    // The shell puts the manual's path in place of $1, so the path stands here twice: once in the
    // opener's own words and once in the program's advice.
    EXPECT_EQ(box->text(),
              QStringLiteral("The program xdg-open failed with exit status 3.\nIt said:\nxdg-open: no "
                             "method available for opening '") +
                  ShippedManual() + QStringLiteral("'\nPlease open the file another way: ") +
                  ShippedManual() + QStringLiteral("\n"));
    // The box is still open and modal at this point; it is closed before TearDown takes the window
    // away.
    box->button(QMessageBox::Ok)->click();
}

TEST_F(WindowManualTest, TheShippedManualIsTheSourceManualWithEveryPictureItNames)
{
    const QByteArray shipped = ReadAll(ShippedManual());
    // Must come before the comparison: if neither copy could be read, both would be empty and pass
    // as equal.
    ASSERT_FALSE(shipped.isEmpty()) << ShippedManual().toStdString();
    EXPECT_EQ(shipped, ReadAll(QStringLiteral(MOX_MANUAL_SOURCE "/") + QString::fromLatin1(MANUAL_FILENAME)))
        << "the build's copy is out of date";

    const QString html = QString::fromUtf8(shipped);
    EXPECT_TRUE(html.contains(QStringLiteral("<title>MOXKalmir User Manual</title>")));
    // Pictures and links are resolved against the manual's folder, as a browser does with relative
    // addresses.
    const QDir folder = QFileInfo(ShippedManual()).dir();

    // Every picture exists beside the manual and is an image; each is shown somewhere.
    const QStringList pictures = AttributeValues(html, QStringLiteral("src"));
    // Guards the loop below, which would pass without checking anything if the pattern found no
    // pictures.
    EXPECT_GE(pictures.size(), 5);
    QSet<QString> shown;
    for (const QString& picture : pictures)
    {
        SCOPED_TRACE(picture.toStdString());
        // The colon rules out addresses with a scheme, such as http: or data:, and the other half
        // rules out paths that exist only on the machine that built the manual.
        EXPECT_FALSE(QDir::isAbsolutePath(picture) || picture.contains(QLatin1Char(':')));
        const QString file = folder.filePath(picture);
        // Decoding the file covers two cases at once: a missing file and one that holds no
        // readable image both give a null image.
        EXPECT_FALSE(QImage(file).isNull()) << "missing or not an image";
        // Only the file's name is kept, because the listing below gives names without folders.
        shown << QFileInfo(file).fileName();
    }
    // The check the other way round, from the source folder to the manual: a picture that is no
    // longer used shows up here. Files in subfolders are not listed.
    for (const QString& file : QDir(QStringLiteral(MOX_MANUAL_SOURCE "/images")).entryList(QDir::Files))
        EXPECT_TRUE(shown.contains(file)) << file.toStdString() << " is kept but not shown";

    // Every link leads to a section of the manual or a file beside it; the manual needs no network.
    const QStringList idList = AttributeValues(html, QStringLiteral("id"));
    const QSet<QString> ids(idList.begin(), idList.end());
    for (const QString& link : AttributeValues(html, QStringLiteral("href")))
    {
        SCOPED_TRACE(link.toStdString());
        // "#keys" is looked up as the id "keys". Anything else must name a file as it stands, so a
        // web address fails too, and so would a file name with a section added after it.
        if (link.startsWith(QLatin1Char('#')))
            EXPECT_TRUE(ids.contains(link.mid(1))) << "no such section";
        else
            EXPECT_TRUE(QFileInfo(folder.filePath(link)).isFile()) << "no such file";
    }
}

TEST_F(WindowManualTest, FalseSentencesAreGoneAndTheirCorrectionsAreThere)
{
    const QString text = ReadersText(QString::fromUtf8(ReadAll(ShippedManual())));
    // An empty text contains none of the sentences, so without this the whole first list would
    // pass on a manual that could not be read.
    ASSERT_FALSE(text.isEmpty());
    // Entries are matched letter for letter against the reader's text, so they are written with
    // single blanks and plain characters such as >. Each must be long enough to miss its
    // correction: "Pans, in every mouse mode." with its full stop does not match the newer "Pans,
    // in every mouse mode, while the view has". Mind the commas: without one, two neighbouring
    // entries join into a sentence that is never found, and the check passes for nothing.
    const char* const gone[] = {
        "Default Lighting is kept as a setting but does not change the picture",
        "Under a material you find its effect file, its colours and its blending",
        "each with the same question if it has unsaved changes. Cancel keeps everything as it was.",
        "Render > Default Lighting, Edit Scene > Centre Selected",
        "The edges with the default shading",
        "plain shader files are edited and highlighted, not compiled",
        "for a .jex file given on the command line",
        "for an effect opened from the Scene Explorer",
        ".mox .ktx .ktx2 .dds .astc .basis",
        "the Scene Explorer shows no picture of it",
        "except a compiler choice or compiler path, which the editor's compiles use as soon as you change it",
        "Task List: messages from loading effects:",
        "the compiler's messages for the effect being edited",
        "An existing file keeps its other names, owner and group.",
        "a right-click on a dock's title bar offers these and the Output dock.",
        "Pans, in every mouse mode.",
        "A file whose suffix names no shader, such as .glsl or .txt, is not compiled.",
        "What a tab is compiled as goes by its file's suffix, not by how it is highlighted",
        "A tab kept from the last session",
        "OK applies the changes, which are written with the other settings;",
        "Settings are written when you quit (the layout also when the window closes). To start afresh",
        "while the KIV Explorer has the keyboard focus, it rotates instead.",
        "the compiler choice are written to the settings file at once; the others are written with the other "
        "settings when you quit.",
        "messages on the left, and the line and column of the editor's cursor on the right.",
        "Pans, in every mouse mode; while the KIV Explorer has the keyboard focus, or in Floating Scene "
        "while the scene's own window is the active one, it rotates instead.",
        "Pans, in every mouse mode, while the main window is the active one; while the KIV Explorer has the "
        "keyboard focus, or while another of MOXKalmir's windows is the active one (the scene's own window "
        "in Floating Scene,",
        "You change materials, effects, colours, light and camera values, the background and user semantics.",
        "F1 shows \"Document Opener Not Started\" with the manual's full path, so you can open it another "
        "way.",
        "Double-clicking a texture opens one that an effect draws into in the Texture Viewer, and a texture "
        "file in Lumaforge.",
        "save it, close it and open it again with Open Shader... to have it compiled",
    };
    for (const char* sentence : gone)
        EXPECT_FALSE(text.contains(QString::fromUtf8(sentence))) << sentence;
    // The counterpart of the list above: a change of wording in the manual has to be made here as
    // well. Entries may be parts of sentences, and long ones are split into adjacent literals that
    // the compiler joins, so the blank at each split has to be kept.
    const char* const there[] = {
        "Default Lighting (on by default, and also kept between runs) lights the program's default "
        "shading.",
        "Unticked, these are drawn flat and unlit",
        "What a material's own effect draws does not change, nor do Wireframe (No Effects) and Depth "
        "Complexity.",
        "The triangles' edges in plain white, ignoring effects.",
        "Under a material without an effect file you find its texture file, if it names one, its "
        "opacity, shininess and ambient, diffuse and specular colours, and its blending.",
        "A material that gets an effect file while the scene is open keeps showing these colour rows "
        "until the scene is next opened or reloaded.",
        "closes the editor's tabs one by one, starting with the current tab,",
        "Reloading a built-in object that has changed first offers to save it as a file",
        "Cancel on the scene's question keeps everything as it was.",
        "Cancel on a tab's question stops there",
        "the tabs closed before stay closed, their changes saved or lost as you answered.",
        "Build > Rebuild Shaders, Edit Scene > Centre Selected and Edit Shader > Increase and Decrease "
        "Indent do nothing when chosen in this version",
        "It does not compile OpenCL kernels: the compilers it offers check GLSL ES only",
        "the Output dock says \"This compiler cannot compile OpenCL kernel shaders.\"",
        "an effect saved under a .frag name is compiled as a fragment shader from then on",
        "a tab closed meanwhile gets nothing.",
        "asked with that tab in front and naming its file",
        "a tab with unsaved changes is brought forward before it is asked about, and the question (Save, "
        "Discard or Cancel) names its file",
        "An effect file of more than 5,000 lines (a line feed ending the 5,000th line begins another) is not "
        "loaded either, whatever its size: its Task List row says \"Too many lines of text in file (maximum "
        "is 5000)\" and names the file",
        "a scene also reads no effect file of more than 5,000 lines",
        "A scene's texture loads MOX files and images only: for such a file the Task List says \"File type "
        "'ktx' unknown for texture file",
        "the KIV Explorer shows no picture of it.",
        "the command line opens only scene files",
        "The command line opens only scene files: an argument that is not an existing .kiv file, a .jex "
        "effect file among them, opens nothing.",
        "Cancel drops them, a compiler choice or compiler path included: the editor's compiles take a "
        "compiler only with OK.",
        "Task List: messages from loading effects, and about the other files the program reads and "
        "writes (such as a settings file that could not be saved): information,",
        "Output: the compiler's messages of the latest compile of an editor tab",
        "up to screenshot9999.bmp (the first number not yet taken, so no screenshot is written over); once "
        "all of these are taken, every screenshot is saved as screenshot.bmp, replacing the one before.",
        "A screenshot.bmp it replaces keeps its other names, owner and group.",
        "a right-click on a dock's title bar offers these, the Output dock and the Toolbar (the row of "
        "buttons under the menu bar).",
        "Pans, in every mouse mode, while the view has the keyboard focus (a press of any mouse button "
        "in the view gives it the focus) or the main window is the active one; while the KIV Explorer has "
        "the keyboard focus, or while another of MOXKalmir's windows is the active one and the view does "
        "not have the focus (the editor's in Floating Editor, a dock you have made float, or a dialog left "
        "open such as JEX Semantics), it rotates instead.",
        "A press of any mouse button in the scene view gives it the focus: keys pressed after it leave the "
        "Output, the Task List and the explorers as they were, and the scene's keys act as before.",
        "Its editor shows a change in the view at once; OK keeps it, and Cancel, Escape or closing the "
        "editor puts back the value it had.",
        "A user semantic and its value last only while the scene stays open: they are not saved with the "
        "scene, and adding or editing one is no change to it (Save KIV does not write it, and closing does "
        "not ask about it). Apply Shaders, Anti-Alias and the other commands that load the effects again "
        "keep them; Reload KIV, or opening the scene again, reads the file without them.",
        "You change materials, effects, colours, light and camera values and the background, and add user "
        "semantics, which last only while the scene is open: they are not saved with it.",
        "A file opened with a suffix that names no shader, such as .glsl or .txt, is not compiled.",
        "What a tab is compiled as goes by its file's suffix where that names a shader, not by how it is "
        "highlighted",
        "Under a suffix that names no shader, such as .txt, how it is highlighted decides: a tab highlighted "
        "as an effect is compiled as an effect, one highlighted as an OpenCL kernel as a kernel, and one "
        "highlighted as GLSL ES not at all.",
        "a tab whose file has grown past the limit keeps its text, and a save asks before it writes over "
        "that file.",
        "a new effect is not compiled until it is saved; once saved it is compiled at once, as the kind its "
        "file name says, and again as you type, like a file opened with Open Shader...",
        "OK applies the changes. Those of the two Editor pages, the closing of tabs with the middle button "
        "and the compiler choice are written to the settings file at once; the background colour is a change "
        "to the open scene, saved with the scene; the others are written with the other settings when you "
        "quit.",
        "Settings are written when you quit (the layout also when the window closes, and some of the "
        "preferences at once, when you press OK).",
        "messages on the left, and, while a shader tab is open, the line and column of the editor's cursor "
        "on the right.",
        "F1 shows \"Document Opener Not Started\" with the manual's full path. Where it starts but then "
        "fails "
        "(for instance when no web browser is installed), \"Document Opener Failed\" says how it ended (such "
        "as \"failed with exit status 3\"), with the last lines it wrote (at most ten) and the manual's full "
        "path. Either way you can open the manual another way from that path.",
        "and a texture file in Lumaforge; where no file is at Lumaforge's path, it first asks you where "
        "Lumaforge is and keeps your choice as its path.",
        "Lumaforge runs on its own: MOXKalmir does not wait for it and leaves it running when you quit, and "
        "what it writes goes where MOXKalmir's own output goes. If it cannot be started (for instance when "
        "its file is not executable), \"Texture Tool Not Started\" names it, the reason and the texture; if "
        "it "
        "ends in failure (an exit status other than 0, or a crash), \"Texture Tool Failed\" names it, how it "
        "ended and the texture.",
    };
    for (const char* sentence : there)
        EXPECT_TRUE(text.contains(QString::fromUtf8(sentence))) << sentence;
    // What the program does not do names Default Lighting no longer.
    const int limits = text.indexOf(QStringLiteral("14. What MOXKalmir does not do"));
    const int keys = text.indexOf(QStringLiteral("15. Keyboard shortcuts"));
    // A heading that is not found gives -1 and stops the test here. Together the two assertions
    // also make sure that the length taken below is positive.
    ASSERT_GT(limits, 0);
    ASSERT_GT(keys, limits);
    // The piece looked at runs from the first mention of one heading to the first mention of the
    // other: with places 100 and 400 it is the 300 characters from 100 on. Elsewhere the manual
    // may, and does, name the setting.
    EXPECT_FALSE(text.mid(limits, keys - limits).contains(QStringLiteral("Default Lighting")));
}

TEST_F(WindowManualTest, TheKivExplorerShowsColourRowsUnderAMaterialWithoutAnEffectFile)
{
    ShowWindow();
    const QString path = WriteScene();
    KalmirController* c = KalmirController::GetController();
    c->OnOpenFile(path);
    // The call to open the file reports nothing back here; the presence of a scene panel is the
    // sign that it worked.
    ASSERT_NE(c->GetMainScenePanel(), nullptr);
    auto* kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
    ASSERT_NE(kiv, nullptr);
    const QStringList effect = {QStringLiteral("lit.jex (DefaultEffect)")};
    // The lists are compared in order, so these labels must stand as the explorer shows them, from
    // top to bottom.
    const QStringList colours = {QStringLiteral("Opacity"), QStringLiteral("Shininess"),
                                 QStringLiteral("Ambient"), QStringLiteral("Diffuse"),
                                 QStringLiteral("Specular")};
    const QStringList blending = {QStringLiteral("Blending")};
    // Looks the row up afresh on each call, so the test holds no pointer to an item across the
    // changes and the reload, which may rebuild the tree.
    const auto material = [kiv](int i) { return kiv->MaterialsItem()->child(i); };

    // Read from the file: the effect file and blending under one, the colours under the other.
    EXPECT_EQ(RowLabels(material(0)), effect + blending);
    EXPECT_EQ(RowLabels(material(1)), colours + blending);

    // Given an effect file while the scene is open, the material keeps its colour rows...
    c->GetScene()->SetMaterialToUseEffectFile(1, m_effect.toStdString(), "DefaultEffect");
    // Gives the explorer the chance to handle queued updates before its rows are read.
    QCoreApplication::processEvents();
    // The effect's row is expected above the colour rows, which makes seven rows in all: one, five
    // and one.
    EXPECT_EQ(RowLabels(material(1)), effect + colours + blending);

    // ...until the scene is opened again.
    c->OnSaveKIV();
    // The reload reads the file, so the new effect has to be in it. If the save had not taken, the
    // rows below would be wrong for a reason that has nothing to do with the explorer.
    ASSERT_FALSE(c->GetScene()->GetModified());
    c->OnReloadKIV();
    ASSERT_NE(c->GetMainScenePanel(), nullptr);
    EXPECT_EQ(RowLabels(material(0)), effect + blending);
    // The same material that had seven rows before the reload now has two, like the one that had
    // its effect from the start.
    EXPECT_EQ(RowLabels(material(1)), effect + blending);
}

TEST_F(WindowManualTest, TheMenuEntriesThatDoNothingChangeNothing)
{
    ShowWindow();
    const QString path = WriteScene();
    KalmirController* c = KalmirController::GetController();
    c->OnOpenFile(path);
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    const Ui_MainWindow& ui = m_window->Form();

    // The teapot selected, off the middle of the view.
    c->SelectNode(0);
    SCamera aside = view->GetCamera();
    // Position and target move by the same amount, so the view keeps its direction and distance
    // and merely slides sideways. A centring command would have to bring the target back, which
    // the checks on x would see.
    aside.position.x += 5.0f;
    aside.target.x += 5.0f;
    view->SetCamera(aside);

    // The effect open in the editor, changed, with two lines selected.
    ASSERT_TRUE(c->OpenInEditor(m_effect));
    CShaderEditPanel* panel = m_window->ShaderEditor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    // The inserted line leaves the tab with an unsaved change. The selection then runs from the
    // start down two lines, over the new empty line and the first line of the effect, which gives
    // the indent commands something to work on.
    QTextCursor cursor(panel->document());
    cursor.insertText(QStringLiteral("\n"));
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
    panel->setTextCursor(cursor);
    // Taken after the insertion, while the file below still holds the text from before it. The two
    // differ, so a command that saved the tab would change the file and be noticed.
    const QString text = panel->toPlainText();
    const QByteArray onDisk = ReadAll(m_effect);
    // An unsaved change has to be pending, or a command that quietly saved the tab would leave no
    // trace.
    ASSERT_TRUE(panel->HasChanges());

    const struct
    {
        QAction* entry;
        const char* name;
    } entries[] = {
        {ui.actionRebuild_Shaders, "Rebuild Shaders"},
        {ui.actionCentre_Selected, "Centre Selected"},
        {ui.actionIncreaseIndent, "Increase Indent"},
        {ui.actionDecreaseIndent, "Decrease Indent"},
    };
    for (const auto& e : entries)
    {
        SCOPED_TRACE(e.name);
        // Triggering a disabled action does nothing in Qt, so the checks below would pass without
        // testing the command. This makes sure that it was really carried out.
        EXPECT_TRUE(e.entry->isEnabled());
        e.entry->trigger();
        // Lets work that the command may have queued take place before the state is read.
        QCoreApplication::processEvents();
        // Exact comparison is right here, as nothing is supposed to have recalculated these
        // values, and x is the one axis that was moved.
        const SCamera now = view->GetCamera();
        EXPECT_EQ(now.target.x, aside.target.x);
        EXPECT_EQ(now.position.x, aside.position.x);
        EXPECT_EQ(panel->toPlainText(), text);
        EXPECT_TRUE(panel->HasChanges());
        // Read from disk again each time round, so a write is pinned on the entry named in the
        // trace.
        EXPECT_EQ(ReadAll(m_effect), onDisk);
    }

    // What the manual points to instead does it: the Scene Explorer's Centre Selected, Tab on
    // the selected lines, Apply Shaders.
    view->OnCentreSelected();
    // From here on the same values are expected to change. That also shows that the checks in the
    // loop can see a change when there is one.
    EXPECT_NE(view->GetCamera().target.x, aside.target.x);
    // The selection made above is still in place, and the Tab key now acts on it.
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Tab);
    EXPECT_NE(panel->toPlainText(), text);
    c->OnApplyShaders();
    // Applying the shaders takes the tab from changed to unchanged, and the next check shows that
    // the text went to the file, not just that the mark was cleared.
    EXPECT_FALSE(panel->HasChanges());
    EXPECT_NE(ReadAll(m_effect), onDisk);
}
} // namespace
