// The document opener, with a recording stand-in for the desktop's opener on PATH.
#include "GuiFixture.h"

#include "gui_common/MOXBundlePath.h"
#include "gui_common/MOXOpenDocument.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <algorithm>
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
            5000);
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
    QTest::qWait(100);
    EXPECT_EQ(zombieChildren(), 0);
    EXPECT_FALSE(QFile::exists(home() + "/out"));
}

TEST_F(OpenDocumentTest, MissingFilesAndMissingOpenerFail)
{
    auto opener = quietOpener();
    EXPECT_FALSE(opener->openDocs(homePath() + "/no-such.html"));
    EXPECT_FALSE(opener->openDocs(""));
    const QString path = makeFile("manual.html");
    usePath((home() + "/empty-bin").toStdString());
    EXPECT_FALSE(opener->openDocs(path.toStdString()));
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

TEST_F(OpenDocumentTest, FileThatDoesNotOpenAsksAgainAsOpenFailed)
{
    const QString located = makeFile("elsewhere/Manual.html");
    usePath((home() + "/empty-bin").toStdString());
    QString secondTitle;
    whenModals({
        [&](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); },
        [&](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), located); },
        [&](QWidget* w)
        {
            secondTitle = w->windowTitle();
            qobject_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click();
        },
    });
    MOXOpenDocument(nullptr, *m_prefs, "Manual.html", homePath(), "UserManual");
    EXPECT_EQ(secondTitle, QString("File Open Failed"));
    EXPECT_FALSE(m_prefs->keyExists("OpenDocs/UserManual"));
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
