// The document opener, with a recording stand-in for the desktop's opener on PATH.
#include "../support/QtTextPrinting.h"
#include "GuiFixture.h"

#include "gui_common/MOXBundlePath.h"
#include "gui_common/MOXOpenDocument.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace
{
using P = MOXPreferences;

class OpenDocumentTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The stand-in writes each argument followed by a NUL, then a line per run.
        const QString opener =
            makeFile("bin/xdg-open", QString("#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"%1\"\n"
                                             "echo >> \"%2\"\n")
                                         .arg(home() + "/opened.args", home() + "/opened.runs")
                                         .toUtf8());
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        usePath((home() + "/bin:" + QString::fromStdString(m_oldPath)).toStdString());
        MOXSetApplicationBundlePath(home() + "/MOXKalmir.app");
        m_prefs = std::make_unique<P>("MOXKalmir", P::eUser);
        std::string errors;
        ASSERT_TRUE(m_prefs->load(errors, true)) << errors;
    }
    void TearDown() override
    {
        usePath(m_oldPath);
        MOXSetApplicationBundlePath(QString());
        m_prefs.reset();
        GuiFixture::TearDown();
    }

    static void usePath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    // The argument lists the opener received, once `runs` runs have finished.
    std::vector<std::vector<std::string>> opened(int runs)
    {
        (void)QTest::qWaitFor(
            [&]
            {
                QFile f(home() + "/opened.runs");
                return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= runs;
            },
            c_waitBoundMs);
        std::ifstream in((homePath() + "/opened.args").c_str(), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::vector<std::string>> out;
        std::vector<std::string> args;
        std::string current;
        for (char c : all)
        {
            if (c == '\0')
            {
                out.push_back({current});
                current.clear();
            }
            else
                current += c;
        }
        return out;
    }

    // An opener made while nothing can be found, its question cancelled, for
    // calling openDocs and tryOpen directly.
    std::unique_ptr<MOXOpenDocument> quietOpener()
    {
        whenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click(); });
        return std::make_unique<MOXOpenDocument>(nullptr, *m_prefs, "absent.html", homePath() + "/nowhere",
                                                 "Unused");
    }

    static int zombieChildren()
    {
        int zombies = 0;
        const std::string self = std::to_string(::getpid());
        DIR* proc = ::opendir("/proc");
        while (dirent* e = proc ? ::readdir(proc) : nullptr)
        {
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            // pid (comm) state ppid ...
            const std::string::size_type close = line.rfind(')');
            if (close == std::string::npos || close + 4 > line.size())
                continue;
            std::istringstream rest(line.substr(close + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            zombies += state == "Z" && ppid == self;
        }
        if (proc)
            ::closedir(proc);
        return zombies;
    }

    // Makes the stand-in opener on PATH: it writes its process id to pidFile(), then runs `body`.
    void useStandIn(const char* body)
    {
        QFile::remove(pidFile());
        const QString opener = makeFile(
            "bin/xdg-open", "#!/bin/sh\necho $$ > \"" + pidFile().toUtf8() + ".part\" && mv \"" +
                                pidFile().toUtf8() + ".part\" \"" + pidFile().toUtf8() + "\"\n" + body);
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString pidFile() const { return home() + "/opener.pid"; }

    // The process id the stand-in wrote, once it is there (0 if it never came).
    pid_t standInPid()
    {
        QByteArray pid;
        (void)QTest::qWaitFor(
            [&]
            {
                QFile f(pidFile());
                if (f.open(QIODevice::ReadOnly))
                    pid = f.readAll().trimmed();
                return !pid.isEmpty();
            },
            c_waitBoundMs);
        return static_cast<pid_t>(pid.toLong());
    }

    // Ended and reaped, by whoever its parent is.
    static bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

    // The stand-in's end has been seen, and said if it failed.
    static bool ended(pid_t pid) { return gone(pid) && MOXOpenDocument::runningOpeners() == 0; }

    static QMessageBox* shownBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

    // The box's text as its label shows it.
    static QString shownText(QMessageBox* box)
    {
        auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
        return label ? label->text() : QString();
    }

    std::unique_ptr<P> m_prefs;
    std::string m_oldPath;
};
} // namespace

TEST_F(OpenDocumentTest, HostilePathsReachTheOpenerUnchangedAndLeaveNoZombie)
{
    const QString names[] = {
        "plain.html",
        "with space \"quoted\" and 'single'.pdf",
        "dollar $HOME and `id` and $(id) and \\ back.html",
        "semi;colon & amp | pipe > out < in * ?.html",
        "new\nline.html",
    };
    auto opener = quietOpener();
    std::vector<std::string> expected;
    for (const QString& name : names)
    {
        const QString path = makeFile("docs dir/" + name);
        expected.push_back(path.toStdString());
        EXPECT_TRUE(opener->openDocs(path.toStdString())) << path.toStdString();
    }
    std::vector<std::vector<std::string>> got = opened(static_cast<int>(expected.size()));
    ASSERT_EQ(got.size(), expected.size());
    std::vector<std::string> flat;
    for (const auto& args : got)
        flat.push_back(args[0]);
    std::sort(flat.begin(), flat.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(flat, expected);
    // Each run is reaped once its end comes through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([] { return zombieChildren() == 0; }, c_waitBoundMs));
    EXPECT_FALSE(QFile::exists(home() + "/out"));
}

TEST_F(OpenDocumentTest, MissingFilesAndMissingOpenerFail)
{
    auto opener = quietOpener();
    EXPECT_FALSE(opener->openDocs(homePath() + "/no-such.html"));
    EXPECT_FALSE(opener->openerFailed()) << "a missing file is no failure of the opener";
    EXPECT_FALSE(opener->openDocs(""));
    EXPECT_FALSE(opener->openerFailed());
    const QString path = makeFile("manual.html");
    usePath((home() + "/empty-bin").toStdString());
    EXPECT_FALSE(opener->openDocs(path.toStdString()));
    EXPECT_TRUE(opener->openerFailed());
    EXPECT_FALSE(opener->openDocs(homePath() + "/no-such.html"));
    EXPECT_FALSE(opener->openerFailed());
}

TEST_F(OpenDocumentTest, RememberedPathComesFirst)
{
    const QString remembered = makeFile("saved/Manual.html");
    makeFile("MOXKalmir.app/Contents/Resources/Manual.html");
    ASSERT_EQ(m_prefs->setValue("OpenDocs/UserManual", remembered.toStdString()), P::eSuccess);
    MOXOpenDocument(nullptr, *m_prefs, "Manual.html", homePath(), "UserManual");
    auto got = opened(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], remembered.toStdString());
}

TEST_F(OpenDocumentTest, BundleThenFolderWithoutStoringAnything)
{
    const QString inBundle = makeFile("MOXKalmir.app/Contents/Resources/Spec.pdf");
    const QString inFolder = makeFile("manual/Spec.pdf");
    MOXOpenDocument(nullptr, *m_prefs, "Spec.pdf", (homePath() + "/manual"), "JEXSpec");
    QFile::remove(inBundle);
    MOXOpenDocument(nullptr, *m_prefs, "Spec.pdf", (homePath() + "/manual"), "JEXSpec");
    auto got = opened(2);
    ASSERT_EQ(got.size(), 2u);
    std::vector<std::string> paths{got[0][0], got[1][0]};
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{inBundle.toStdString(), inFolder.toStdString()}));
    EXPECT_FALSE(m_prefs->keyExists("OpenDocs/JEXSpec"));
}

TEST_F(OpenDocumentTest, UserLocatesTheFileWhichIsRemembered)
{
    const QString located = makeFile("elsewhere/Located Manual.html");
    QString title, text;
    whenModals({
        [&](QWidget* w)
        {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        },
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QString("Open Source File"));
            chooseFile(dialog, located);
        },
    });
    MOXOpenDocument(nullptr, *m_prefs, "Manual.html", (homePath() + "/manual"), "UserManual");
    EXPECT_EQ(title, QString("Documentation File Not Found"));
    EXPECT_EQ(text, QString("Please locate the file: Manual.html\n"));
    auto got = opened(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], located.toStdString());
    P fresh("MOXKalmir", P::eUser);
    std::string errors, stored;
    ASSERT_TRUE(fresh.load(errors, true));
    EXPECT_EQ(fresh.getValue("OpenDocs/UserManual", &stored), P::eSuccess);
    EXPECT_EQ(stored, located.toStdString());
}

// Where the opener cannot be started, a document found where it is looked for is not asked
// for: the message names the opener and the file, and nothing is remembered.
TEST_F(OpenDocumentTest, AnOpenerThatCannotStartIsNamedWithTheFileFound)
{
    const QString remembered = makeFile("saved/Manual.html");
    const QString inBundle = makeFile("MOXKalmir.app/Contents/Resources/Manual.html");
    const QString inFolder = makeFile("manual/Manual.html");
    const QString notExecutable = makeFile("stale-bin/xdg-open", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    const struct
    {
        const char* name;
        QString path;   // the only place the manual is
        QString binDir; // the only folder on PATH
    } cases[] = {
        {"remembered_no_opener", remembered, home() + "/empty-bin"},
        {"bundle_not_executable", inBundle, home() + "/stale-bin"},
        {"folder_no_opener", inFolder, home() + "/empty-bin"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the case's own copy is left.
        for (const QString& file : {remembered, inBundle, inFolder})
            if (file != c.path)
                QFile::remove(file);
            else if (!QFile::exists(file))
                makeFile(QDir(home()).relativeFilePath(file));
        const std::string stored = c.path == remembered ? remembered.toStdString() : std::string();
        ASSERT_EQ(m_prefs->setValue("OpenDocs/UserManual", stored), P::eSuccess);
        usePath(c.binDir.toStdString());
        int boxes = 0;
        QString title, text;
        whenModals({[&](QWidget* w)
                    {
                        ++boxes;
                        title = w->windowTitle();
                        auto* box = qobject_cast<QMessageBox*>(w);
                        ASSERT_NE(box, nullptr);
                        text = box->text();
                        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
                        box->button(QMessageBox::Ok)->click();
                    },
                    [&](QWidget* w)
                    {
                        ++boxes;
                        qobject_cast<QDialog*>(w)->reject();
                    }});
        // The constructor runs its boxes and any further dialog before it returns.
        MOXOpenDocument(nullptr, *m_prefs, "Manual.html", homePath() + "/manual", "UserManual");
        stopModalWatchers();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(title, QString("Document Opener Not Started"));
        EXPECT_EQ(text, "Could not start the program: xdg-open\nPlease open the file another way: " + c.path +
                            "\n");
        std::string after;
        m_prefs->getValue("OpenDocs/UserManual", &after);
        EXPECT_EQ(after, stored);
    }
}

// A located file: where the opener cannot start, that is said and the question ends; a file
// that is gone when it is opened asks again under "File Open Failed". Nothing is remembered.
TEST_F(OpenDocumentTest, ALocatedFileThatDoesNotOpen)
{
    const QString located = makeFile("elsewhere/Manual.html");
    const struct
    {
        const char* name;
        bool openerStarts;
        std::vector<QString> titles; // of the message boxes, in order
    } cases[] = {
        {"opener_cannot_start", false, {"Documentation File Not Found", "Document Opener Not Started"}},
        {"file_gone", true, {"Documentation File Not Found", "File Open Failed"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        usePath(
            (c.openerStarts ? home() + "/bin:" + QString::fromStdString(m_oldPath) : home() + "/empty-bin")
                .toStdString());
        std::vector<QString> titles;
        QString lastText;
        const auto recordBox = [&](QWidget* w)
        {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            titles.push_back(box->windowTitle());
            lastText = box->text();
            box->button(QMessageBox::Ok)->click();
        };
        whenModals({recordBox,
                    [&](QWidget* w)
                    {
                        chooseFile(qobject_cast<QFileDialog*>(w), located);
                        if (c.openerStarts)
                            QFile::remove(located);
                    },
                    recordBox,
                    // Asked again after "File Open Failed": the file dialog is cancelled.
                    [&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
        MOXOpenDocument(nullptr, *m_prefs, "Manual.html", homePath(), "UserManual");
        stopModalWatchers();
        EXPECT_EQ(titles, c.titles);
        const QString expectedText =
            c.openerStarts
                ? QString("Please locate the file: Manual.html\n")
                : "Could not start the program: xdg-open\nPlease open the file another way: " + located +
                      "\n";
        EXPECT_EQ(lastText, expectedText);
        EXPECT_FALSE(m_prefs->keyExists("OpenDocs/UserManual"));
    }
}

// An opener that starts and then fails is said over the window, with the file and its own
// last words, bounded; one that succeeds says nothing.
TEST_F(OpenDocumentTest, AnOpenerThatEndsInFailureIsSaidWithItsWords)
{
    const QString manual = makeFile("manual/Manual.html");
    const QString tail = "\nPlease open the file another way: " + manual + "\n";
    // A child the opener leaves behind holds its output open (until the test's folder goes).
    const QByteArray leavesAChild = "( while [ -d '" + home().toUtf8() +
                                    "' ]; do sleep 0.2; done ) &\necho 'no viewer started' >&2\nexit 5\n";
    // A flood's box: its last 10 lines, each of at most 200 characters, control characters
    // shown as blanks, and a mark that more was said.
    QString floodWords = QString(QChar(0x2026));
    for (int i = 4; i < 12; ++i)
        floodWords += QString("\nlast %1 [0m").arg(i);
    floodWords += "\n" + QString(200, 'y') + QChar(0x2026) + "\nthe end";
    const struct
    {
        const char* name;
        const char* body;
        QString text; // of the box; empty for none
    } cases[] = {
        {"exits_0", "echo opened \"$1\"\nexit 0\n", QString()},
        {"says_why_and_exits_3", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
         "The program xdg-open failed with exit status 3.\nIt said:\nxdg-open: no method available for "
         "opening '" +
             manual + "'" + tail},
        {"exits_4_silently", "exit 4\n", "The program xdg-open failed with exit status 4." + tail},
        // A NUL byte in the output ends none of what follows it.
        {"nul_byte_then_words", "printf 'junk\\000more\\nxdg-open: no browser\\n' >&2\nexit 2\n",
         "The program xdg-open failed with exit status 2.\nIt said:\njunk more\nxdg-open: no browser" + tail},
        // Said at the opener's end, not when its output closes, which may be never.
        {"fails_leaving_a_child_holding_its_output", leavesAChild.constData(),
         "The program xdg-open failed with exit status 5.\nIt said:\nno viewer started" + tail},
        {"killed", "echo 'about to go'\nkill -KILL $$\n",
         "The program xdg-open stopped abnormally.\nIt said:\nabout to go" + tail},
        // Megabytes of output with a line longer than any box, then its last words.
        {"floods_and_exits_1",
         "i=0\nwhile [ $i -lt 20000 ]; do echo \"line $i of the flood ..............................\"; "
         "i=$((i+1)); done\n"
         "head -c 300000 /dev/zero | tr '\\000' x\necho\n"
         "i=0\nwhile [ $i -lt 12 ]; do printf 'last %s\\033[0m\\n' $i; i=$((i+1)); done\n"
         "head -c 500 /dev/zero | tr '\\000' y >&2\necho >&2\necho 'the end' >&2\nexit 1\n",
         "The program xdg-open failed with exit status 1.\nIt said:\n" + floodWords + tail},
    };
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        useStandIn(c.body);
        MOXOpenDocument(&window, *m_prefs, "Manual.html", homePath() + "/manual", "UserManual");
        const pid_t pid = standInPid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownBox() || ended(pid); }, c_waitBoundMs));
        QMessageBox* box = shownBox();
        if (c.text.isEmpty())
        {
            EXPECT_EQ(box, nullptr) << shownText(box).toStdString();
        }
        else
        {
            ASSERT_NE(box, nullptr) << "the failure was not said";
            EXPECT_EQ(box->windowTitle(), QString("Document Opener Failed"));
            EXPECT_EQ(box->parentWidget(), &window);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(shownText(box), c.text);
        }
        if (box)
            box->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shownBox(); }, c_waitBoundMs));
        std::string stored;
        m_prefs->getValue("OpenDocs/UserManual", &stored);
        EXPECT_EQ(stored, "") << "a file found where it is looked for is not remembered";
    }
}

// An opener that keeps running is not waited for: the window answers, no box comes, and it
// is not stopped; it is reaped once it ends, without a word where it ends well.
TEST_F(OpenDocumentTest, AnOpenerThatKeepsRunningIsNotWaitedFor)
{
    makeFile("manual/Manual.html");
    const QString release = home() + "/release";
    // It also ends once the test's folder is gone, so a failed test leaves no process behind.
    useStandIn(("while [ ! -e '" + release.toUtf8() + "' ] && [ -d '" + home().toUtf8() +
                "' ]; do sleep 0.05; done\nexit 0\n")
                   .constData());
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    MOXOpenDocument(&window, *m_prefs, "Manual.html", homePath() + "/manual", "UserManual");
    const pid_t pid = standInPid();
    ASSERT_GT(pid, 0);
    bool answered = false;
    QTimer::singleShot(0, &window, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, c_waitBoundMs));
    QTest::keyClicks(field, "still here");
    EXPECT_EQ(field->text(), QString("still here"));
    EXPECT_EQ(shownBox(), nullptr);
    EXPECT_FALSE(gone(pid)) << "the opener was stopped";

    EXPECT_EQ(MOXOpenDocument::runningOpeners(), 1);
    makeFile("release");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBox() || ended(pid); }, c_waitBoundMs));
    EXPECT_EQ(shownBox(), nullptr) << shownText(shownBox()).toStdString();
    EXPECT_EQ(zombieChildren(), 0);
}

// A viewer the opener starts and leaves running (as a desktop's opener does) inherits the
// opener's output: it can still write there once the opener has ended well, unharmed.
TEST_F(OpenDocumentTest, AViewerTheOpenerLeavesRunningCanStillWrite)
{
    makeFile("manual/Manual.html");
    const QByteArray release = (home() + "/release").toUtf8();
    const QByteArray written = (home() + "/written").toUtf8();
    const QByteArray folder = home().toUtf8();
    useStandIn(("( while [ ! -e '" + release + "' ] && [ -d '" + folder + "' ]; do sleep 0.05; done\n" +
                "  echo 'a viewer says' && echo 'more' >&2 && echo yes > '" + written + "' ) &\nexit 0\n")
                   .constData());
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    MOXOpenDocument(&window, *m_prefs, "Manual.html", homePath() + "/manual", "UserManual");
    const pid_t pid = standInPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBox() || ended(pid); }, c_waitBoundMs));
    EXPECT_EQ(shownBox(), nullptr) << shownText(shownBox()).toStdString();

    makeFile("release");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromUtf8(written)); }, c_waitBoundMs))
        << "the viewer's write failed, or the viewer was ended";
    EXPECT_EQ(shownBox(), nullptr);
}

TEST_F(OpenDocumentTest, CancelStoresNothing)
{
    bool asked = false;
    whenModal(
        [&](QWidget* w)
        {
            asked = true;
            qobject_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click();
        });
    MOXOpenDocument(nullptr, *m_prefs, "Manual.html", homePath(), "UserManual");
    EXPECT_TRUE(asked);
    EXPECT_FALSE(m_prefs->keyExists("OpenDocs/UserManual"));
}

TEST_F(OpenDocumentTest, TryOpenFindsTheFirstMatchIgnoringCase)
{
    makeFile("docs/b-guide.pdf");
    makeFile("docs/A-guide.pdf");
    makeFile("docs/c-guide.html");
    auto opener = quietOpener();
    std::string found;
    EXPECT_TRUE(opener->tryOpen(found, homePath() + "/docs", "*.pdf"));
    EXPECT_EQ(found, "A-guide.pdf");
    EXPECT_FALSE(opener->tryOpen(found, homePath() + "/docs", "*.txt"));
}
