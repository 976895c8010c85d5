// A compiler program changed at its path in each way a user or an installer changes one, and
// compiler paths written the ways a user writes them: what tells the program that answered from
// the one there now, and which program such a path runs.

#include "compilers/ICompilerConfiguration.h"

#include "../support/CurrentFolderBack.h"
#include "support/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Two programs of one size, told apart by their answer.
const QByteArray c_passes = "#!/bin/sh\nexit 0\n";
const QByteArray c_refuses = "#!/bin/sh\nexit 1\n";

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Writes bytes over the start of the file as it stands (no new file, no truncation).
bool WriteInPlace(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(Native(path).c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

struct timespec ModificationTime(const QString& path)
{
    struct stat status = {};
    ::stat(Native(path).c_str(), &status);
    return status.st_mtim;
}

// As `touch -r` puts a time back.
bool SetModificationTime(const QString& path, const struct timespec& time)
{
    const struct timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, Native(path).c_str(), times, 0) == 0;
}

// Returns once a file changed now gets another change time than path's, which the kernel
// takes from a clock that moves a tick at a time: a change made after it is told apart by it.
bool WaitForTheNextChangeTime(const QString& path, const QString& probe)
{
    struct stat program = {};
    if (::stat(Native(path).c_str(), &program) != 0)
        return false;
    for (;;)
    {
        struct stat changed = {};
        if (!moxtest::writeFile(probe, "tick") || ::stat(Native(probe).c_str(), &changed) != 0)
            return false;
        if (changed.st_ctim.tv_sec != program.st_ctim.tv_sec ||
            changed.st_ctim.tv_nsec != program.st_ctim.tv_nsec)
            return true;
    }
}

class CompilerProgramChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.path() + QStringLiteral("/My Compilers/compiler");
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/My Compilers")));
        ASSERT_TRUE(moxtest::writeFile(m_program, c_passes, true));
    }

    QTemporaryDir m_dir;
    QString m_program;
};

} // namespace

// Each change that puts another program at the path makes it another program, the one that
// leaves size and time as they were too; a program left alone, or only given another name or
// mode, stays the same one.
TEST_F(CompilerProgramChangesTest, EveryProgramPutAtThePathIsAnotherOne)
{
    const struct
    {
        const char* name;
        std::function<bool(const QString& program, const QString& folder)> change;
        bool another;
    } cases[] = {
        {"left alone", [](const QString&, const QString&) { return true; }, false},
        {"written in place, another size",
         [](const QString& p, const QString&) { return WriteInPlace(p, c_refuses + "# longer\n"); }, true},
        {"written in place, same size, another time",
         [](const QString& p, const QString&)
         {
             struct timespec before = ModificationTime(p);
             before.tv_sec -= 10;
             return WriteInPlace(p, c_refuses) && SetModificationTime(p, before);
         },
         true},
        {"written in place, same size, time put back",
         [](const QString& p, const QString&)
         {
             const struct timespec before = ModificationTime(p);
             return WriteInPlace(p, c_refuses) && SetModificationTime(p, before);
         },
         true},
        // Its change time moves, its bytes stay: the same program, asked nothing again.
        {"another name linked to it",
         [](const QString& p, const QString& folder)
         { return ::link(Native(p).c_str(), Native(folder + QStringLiteral("/hard-link")).c_str()) == 0; },
         false},
        {"made read-only",
         [](const QString& p, const QString&) { return ::chmod(Native(p).c_str(), 0500) == 0; }, false},
        {"renamed over, time put back",
         [](const QString& p, const QString& folder)
         {
             const QString other = folder + QStringLiteral("/other");
             const struct timespec before = ModificationTime(p);
             return moxtest::writeFile(other, c_refuses, true) && SetModificationTime(other, before) &&
                    std::rename(Native(other).c_str(), Native(p).c_str()) == 0;
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(m_program));
        QFile::remove(m_dir.path() + QStringLiteral("/hard-link"));
        ASSERT_TRUE(moxtest::writeFile(m_program, c_passes, true));
        const QByteArray before = programFileIdentity(m_program);
        ASSERT_FALSE(before.isEmpty());
        ASSERT_TRUE(WaitForTheNextChangeTime(m_program, m_dir.path() + QStringLiteral("/probe")));
        ASSERT_TRUE(c.change(m_program, m_dir.path()));
        EXPECT_EQ(programFileIdentity(m_program) != before, c.another);
    }
}

// A link the user named: the program is the one it leads to, and leading it to another one
// makes another program, though the link's own name, size and time may not change.
TEST_F(CompilerProgramChangesTest, ALinkLedToAnotherProgramIsAnotherProgram)
{
    const QString second = m_dir.path() + QStringLiteral("/second");
    ASSERT_TRUE(moxtest::writeFile(second, c_refuses, true));
    const QString link = m_dir.path() + QStringLiteral("/link");
    ASSERT_EQ(::symlink(Native(m_program).c_str(), Native(link).c_str()), 0);
    const QByteArray first = programFileIdentity(link);
    EXPECT_EQ(first, programFileIdentity(m_program));
    EXPECT_EQ(compilerCommandLine(link), QStringList{link});

    const QString newLink = m_dir.path() + QStringLiteral("/link.new");
    ASSERT_EQ(::symlink(Native(second).c_str(), Native(newLink).c_str()), 0);
    ASSERT_EQ(std::rename(Native(newLink).c_str(), Native(link).c_str()), 0);
    EXPECT_NE(programFileIdentity(link), first);
    EXPECT_EQ(programFileIdentity(link), programFileIdentity(second));
}

// Paths as people type them: a '~' is a folder's name as the kernel takes it, never the home
// folder; ".." after a link to a folder is the parent of the folder it leads to; quotes in a
// folder's name belong to the name.
TEST_F(CompilerProgramChangesTest, TypedPathsRunTheFileTheKernelFindsUnderThem)
{
    const QString root = m_dir.path();
    // root/deep/inner, reached through root/shortcut; the program is in root/deep only.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/deep/inner")));
    ASSERT_TRUE(moxtest::writeFile(root + QStringLiteral("/deep/compiler"), c_passes, true));
    ASSERT_EQ(::symlink(Native(root + QStringLiteral("/deep/inner")).c_str(),
                        Native(root + QStringLiteral("/shortcut")).c_str()),
              0);
    const QString dotDot = root + QStringLiteral("/shortcut/../compiler");
    const QString doubleQuoted = root + QStringLiteral("/say \"hi\"/compiler");
    const QString singleQuoted = root + QStringLiteral("/it's mine/compiler");
    for (const QString& program : {doubleQuoted, singleQuoted})
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
        ASSERT_TRUE(moxtest::writeFile(program, c_passes, true));
    }
    const QString tilde = QStringLiteral("~/compiler");
    const struct
    {
        const char* name;
        QString typed;
        QStringList runs;
        QString file;
    } cases[] = {
        {"dot-dot after a link", dotDot, {dotDot}, root + QStringLiteral("/deep/compiler")},
        {"double quotes in a folder's name", doubleQuoted, {doubleQuoted}, doubleQuoted},
        {"single quote in a folder's name", singleQuoted, {singleQuoted}, singleQuoted},
        {"tilde", tilde, {tilde}, QString()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compilerCommandLine(c.typed), c.runs);
        EXPECT_EQ(programFileIdentity(c.runs.first()),
                  c.file.isEmpty() ? QByteArray() : programFileIdentity(c.file));
    }
}

// A pipe put at the program's path is examined, never opened: asking what it is returns at once.
TEST_F(CompilerProgramChangesTest, APipeAtThePathIsNeverWaitedOn)
{
    ASSERT_TRUE(QFile::remove(m_program));
    ASSERT_EQ(::mkfifo(Native(m_program).c_str(), 0700), 0);
    const QByteArray identity = programFileIdentity(m_program);
    EXPECT_FALSE(identity.isEmpty());
    EXPECT_EQ(programFileIdentity(m_program), identity);
}

// A compiler path is kept as the program it names when the user gives it, as a shell takes it:
// a relative program path is the path it is in the folder current then, never tidied as text, and
// names the same program once another folder is current, arguments or not; a leading "~/" is the
// home folder, a quoted "~" a name. The arguments are kept as typed, and a program path that
// needs quotes for them gets them. Everything else is kept as the user wrote it.
TEST_F(CompilerProgramChangesTest, ACompilerPathIsKeptAsTheProgramItNamesWhenGiven)
{
    const moxtest::CurrentFolderBack back;
    const QString root = m_dir.path();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/tools")));
    ASSERT_TRUE(moxtest::writeFile(root + QStringLiteral("/tools/compiler"), c_passes, true));
    const QString home = root + QStringLiteral("/home of mine");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/bin")));
    ASSERT_TRUE(moxtest::writeFile(home + QStringLiteral("/bin/compiler"), c_passes, true));
    const moxtest::ScopedEnv homeFolder("HOME", QFile::encodeName(home));
    const QString here = root + QStringLiteral("/My Compilers");
    ASSERT_TRUE(QDir::setCurrent(here));
    const QString quotedAbsolute = '"' + m_program + '"';
    const struct
    {
        const char* name;
        QString typed;
        QString kept;
        // The program file the kept text runs from another folder, and the arguments it adds.
        QString program;
        QStringList arguments;
    } cases[] = {
        {"bare name", QStringLiteral("compiler"), QStringLiteral("compiler"), QString(), {}},
        // Kept in double quotes where its folder's name holds a blank, so that it reads as that one
        // program even once no file is there.
        {"relative with a folder", QStringLiteral("./compiler"), '"' + here + QStringLiteral("/compiler\""),
         m_program, {}},
        {"dot-dot", QStringLiteral("../tools/compiler"), root + QStringLiteral("/tools/compiler"),
         root + QStringLiteral("/tools/compiler"), {}},
        {"quoted relative", QStringLiteral("\"../My Compilers/compiler\""),
         '"' + here + QStringLiteral("/compiler\""), m_program, {}},
        {"absolute, quoted", quotedAbsolute, quotedAbsolute, m_program, {}},
        {"relative with arguments", QStringLiteral("./compiler -x \"a b\""),
         '"' + here + QStringLiteral("/compiler\" -x \"a b\""), m_program, {"-x", "a b"}},
        {"quoted relative with arguments", QStringLiteral("\"../tools/compiler\" -O2"),
         root + QStringLiteral("/tools/compiler -O2"), root + QStringLiteral("/tools/compiler"),
         {"-O2"}},
        {"bare name with arguments", QStringLiteral("compiler -x"), QStringLiteral("compiler -x"), QString(), {}},
        {"home folder", QStringLiteral("~/bin/compiler"), '"' + home + QStringLiteral("/bin/compiler\""),
         home + QStringLiteral("/bin/compiler"), {}},
        {"home folder with arguments", QStringLiteral("~/bin/compiler -O2"),
         '"' + home + QStringLiteral("/bin/compiler\" -O2"), home + QStringLiteral("/bin/compiler"), {"-O2"}},
        {"home folder, not there yet", QStringLiteral("~/bin/later"), '"' + home + QStringLiteral("/bin/later\""),
         QString(), {}},
        {"quoted tilde is a name", QStringLiteral("\"~/bin/compiler\""),
         '"' + here + QStringLiteral("/~/bin/compiler\""), QString(), {}},
        {"empty", QString(), QString(), QString(), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir::setCurrent(here));
        const QString kept = absoluteCompilerPath(c.typed);
        EXPECT_EQ(kept, c.kept);
        if (c.program.isEmpty())
            continue;
        ASSERT_TRUE(QDir::setCurrent(root));
        const QStringList runs = compilerCommandLine(kept);
        EXPECT_EQ(programFileIdentity(runs.value(0)), programFileIdentity(c.program));
        EXPECT_EQ(runs.mid(1), c.arguments);
    }
}
