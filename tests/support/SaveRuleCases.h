#pragma once

// The rules every save that puts a new file in place of the user's file keeps, as cases for the
// tests of each such writer: the save writes where the path's symbolic links lead (an absolute
// link, a relative one, a link to a link) and every link stays a link; a file with a second name
// (a hard link) stays one file under both names; a file of another owner and group keeps them,
// whether the saver may hand files on (root) or not (a member of the file's group); a file its
// owner made read-only is refused as an in-place write would refuse it ("Permission denied"), and
// every file stays as it was; a file whose name is 250 bytes long is saved on both roads. A test
// lays each case out, runs its writer's save inside the case's SaveRuleSaver scope (tests run as
// root) and checks the whole folder with ExpectSaveRules.

#include "WithoutWriteOverride.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace moxtest
{

struct SaveRuleCase
{
    enum EPath
    {
        eFile,                     // the path is the file itself
        eAbsoluteLink,             // a link holding the file's absolute path
        eRelativeLink,             // a link holding a path from the link's own folder
        eLinkToLink,               // a relative link to an absolute link beside the file
        eSecondName,               // the path is the file itself, which has a second name (a hard link)
        eLinkToSecondName,         // an absolute link to a file with a second name beside the link
        eSecondNameReadOnlyFolder, // as eSecondName, the second name in a folder the saver may not write
        eLongName,                 // an absolute link to a file whose name is 250 bytes (SaveRuleLongName)
        eLongNameSecondName,       // as eLongName, the file with a second name beside the link
    };
    enum EOwner
    {
        eSaver,           // the file is the saver's
        eOtherByRoot,     // another owner's and group's, saved by root, who may hand files on
        eOtherByGroupMate // the same, saved by a member of its group who may not (anyone but root)
    };
    const char* what;
    EPath path;
    bool readOnly; // the file's owner took every write bit away
    EOwner owner = eSaver;
};

/// The owner and group of the cases' files of another owner.
constexpr uid_t c_saveRuleOtherOwner = 4321;
constexpr gid_t c_saveRuleOtherGroup = 4322;

inline std::vector<SaveRuleCase> SaveRuleCases()
{
    return {
        {"a writable file", SaveRuleCase::eFile, false},
        {"a writable file behind an absolute link", SaveRuleCase::eAbsoluteLink, false},
        {"a writable file behind a relative link", SaveRuleCase::eRelativeLink, false},
        {"a writable file behind a link to a link", SaveRuleCase::eLinkToLink, false},
        {"a read-only file", SaveRuleCase::eFile, true},
        {"a read-only file behind an absolute link", SaveRuleCase::eAbsoluteLink, true},
        {"a read-only file behind a relative link", SaveRuleCase::eRelativeLink, true},
        {"a read-only file behind a link to a link", SaveRuleCase::eLinkToLink, true},
        {"a writable file with a second name", SaveRuleCase::eSecondName, false},
        {"a read-only file with a second name", SaveRuleCase::eSecondName, true},
        {"a writable file of another owner and group, saved by root", SaveRuleCase::eFile, false,
         SaveRuleCase::eOtherByRoot},
        {"a writable file of another owner and group, saved by a member of the group", SaveRuleCase::eFile,
         false, SaveRuleCase::eOtherByGroupMate},
        {"a read-only file of another owner and group", SaveRuleCase::eFile, true,
         SaveRuleCase::eOtherByGroupMate},
        {"a writable file with a second name behind an absolute link", SaveRuleCase::eLinkToSecondName,
         false},
        {"a writable file with a second name in a folder the saver may not write",
         SaveRuleCase::eSecondNameReadOnlyFolder, false},
        {"a writable file of another owner and group with a second name, saved by root",
         SaveRuleCase::eSecondName, false, SaveRuleCase::eOtherByRoot},
        {"a writable file of another owner and group with a second name, saved by a member of the group",
         SaveRuleCase::eSecondName, false, SaveRuleCase::eOtherByGroupMate},
        {"a writable file with a 250-byte name, renamed into place", SaveRuleCase::eLongName, false},
        {"a writable file with a 250-byte name and a second name, written in place",
         SaveRuleCase::eLongNameSecondName, false},
        {"a writable file with a 250-byte name of another owner and group, saved by a member of the group",
         SaveRuleCase::eLongName, false, SaveRuleCase::eOtherByGroupMate},
    };
}

/**
 * The saver a case's save runs as, for a scope on the calling thread: without the power to write
 * any file, and for a file of another owner a member of the file's group (as a shared project's
 * folder has it), without the power to hand files on unless the case saves as root.
 */
class SaveRuleSaver
{
public:
    explicit SaveRuleSaver(const SaveRuleCase& c)
    {
        if (c.owner != SaveRuleCase::eSaver)
        {
            m_groups.resize(64);
            const int count = ::getgroups(int(m_groups.size()), m_groups.data());
            m_joined = count >= 0;
            m_groups.resize(count > 0 ? size_t(count) : 0);
            std::vector<gid_t> joined = m_groups;
            joined.push_back(c_saveRuleOtherGroup);
            // The raw call changes the calling thread's groups only, as the powers below are.
            m_joined = m_joined && ::syscall(SYS_setgroups, joined.size(), joined.data()) == 0;
        }
        unsigned mask = 1u << CAP_DAC_OVERRIDE;
        if (c.owner == SaveRuleCase::eOtherByGroupMate)
            mask |= 1u << CAP_CHOWN;
        m_powers = std::make_unique<WithoutPowers>(mask);
        m_held = m_powers->Held() && (c.owner == SaveRuleCase::eSaver || m_joined);
    }
    ~SaveRuleSaver()
    {
        m_powers.reset();
        if (m_joined)
            ::syscall(SYS_setgroups, m_groups.size(), m_groups.data());
    }
    SaveRuleSaver(const SaveRuleSaver&) = delete;
    SaveRuleSaver& operator=(const SaveRuleSaver&) = delete;

    /// Whether the calling thread now saves as the case's saver.
    bool Held() const { return m_held; }

private:
    std::vector<gid_t> m_groups;
    bool m_joined = false;
    std::unique_ptr<WithoutPowers> m_powers;
    bool m_held = false;
};

/// Every entry below root by its path relative to root: a file with its mode, owner, group and
/// count of names before ": " and then its bytes, a link as "-> " and its text (never followed), a
/// folder as "<folder>".
inline std::map<std::string, std::string> SaveRuleTree(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        const std::string key = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            tree[key] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            tree[key] = "<folder>";
        else
        {
            std::ifstream in(entry.path(), std::ios::binary);
            struct stat st;
            ::lstat(entry.path().c_str(), &st);
            tree[key] = "mode " + std::to_string(st.st_mode & 07777) + " owner " + std::to_string(st.st_uid) +
                        " group " + std::to_string(st.st_gid) + " names " + std::to_string(st.st_nlink) +
                        ": " +
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return tree;
}

/// `file` with its name made 250 bytes long (near the file system's limit of 255) and its suffix
/// kept: characters of a script written with three bytes each, then its suffix.
inline std::string SaveRuleLongName(const std::string& file)
{
    const std::string name = std::filesystem::path(file).filename().string();
    const size_t dot = name.rfind('.');
    const std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot);
    const size_t room = 250 - suffix.size();
    std::string longName;
    for (size_t i = 0; i < room / 3; ++i)
        longName += "\xE1\x9A\xA0"; // a runic letter, three bytes
    longName += std::string(room % 3, 'x') + suffix;
    return std::filesystem::path(file).parent_path().string() + "/" + longName;
}

/// The file the case's save must write: `named` itself or the file its links lead to.
inline std::string SaveRuleFile(const SaveRuleCase& c, const std::string& named, const std::string& file)
{
    if (c.path == SaveRuleCase::eLongName || c.path == SaveRuleCase::eLongNameSecondName)
        return SaveRuleLongName(file);
    return c.path == SaveRuleCase::eFile || c.path == SaveRuleCase::eSecondName ||
                   c.path == SaveRuleCase::eSecondNameReadOnlyFolder
               ? named
               : file;
}

/// Lays the case out: the file at `file` holding `bytes` (read-only where the case says) and,
/// where the case has links, `named` leading to it; returns the path the save is given. A file
/// with a second name is laid at `named`, and `file` is its second name (its folder made
/// read-only where the case says); a link to a file with a second name has it beside the link, at
/// `named` + ".second". A case of a long name lays the file under its long name beside `file`
/// (SaveRuleLongName), `named` an absolute link to it. `named` and `file` are
/// absolute, with no link on the way to their folders.
inline std::string LaySaveRuleCase(const SaveRuleCase& c, const std::string& named, const std::string& file,
                                   const std::string& bytes)
{
    namespace fs = std::filesystem;
    const std::string written = SaveRuleFile(c, named, file);
    fs::create_directories(fs::path(written).parent_path());
    fs::create_directories(fs::path(named).parent_path());
    std::ofstream(written, std::ios::binary) << bytes;
    if (c.owner != SaveRuleCase::eSaver)
    {
        EXPECT_EQ(::chown(written.c_str(), c_saveRuleOtherOwner, c_saveRuleOtherGroup), 0);
    }
    // A file of another owner is its group's to write, as in a shared project's folder.
    ::chmod(written.c_str(), c.readOnly ? 0444 : (c.owner != SaveRuleCase::eSaver ? 0664 : 0644));
    const fs::path from = fs::path(named).parent_path();
    switch (c.path)
    {
    case SaveRuleCase::eFile:
        break;
    case SaveRuleCase::eSecondName:
        fs::create_directories(fs::path(file).parent_path());
        fs::create_hard_link(named, file);
        break;
    case SaveRuleCase::eSecondNameReadOnlyFolder:
        fs::create_directories(fs::path(file).parent_path());
        fs::create_hard_link(named, file);
        ::chmod(fs::path(file).parent_path().c_str(), 0555);
        break;
    case SaveRuleCase::eLinkToSecondName:
        fs::create_symlink(file, named);
        fs::create_hard_link(file, named + ".second");
        break;
    case SaveRuleCase::eLongName:
        fs::create_symlink(written, named);
        break;
    case SaveRuleCase::eLongNameSecondName:
        fs::create_symlink(written, named);
        fs::create_hard_link(written, named + ".second");
        break;
    case SaveRuleCase::eAbsoluteLink:
        fs::create_symlink(file, named);
        break;
    case SaveRuleCase::eRelativeLink:
        fs::create_symlink(fs::path(file).lexically_relative(from), named);
        break;
    case SaveRuleCase::eLinkToLink:
    {
        const std::string hop = file + ".hop";
        fs::create_symlink(file, hop);
        fs::create_symlink(fs::path(hop).lexically_relative(from), named);
        break;
    }
    }
    return named;
}

/**
 * Checks a save's outcome against the case: `saved` and `reason` are what the writer said,
 * `before` the tree of root before the save. A read-only file is refused with "Permission
 * denied" in the reason and the whole tree stays as it was; otherwise the save succeeds, the file
 * the links lead to holds new bytes under every name it had, as one file, and keeps its mode,
 * owner and group, and nothing else in the tree changed (the links keep their texts, no temporary
 * file stays). A null `reason` stands for a writer that says only whether it saved.
 */
inline void ExpectSaveRules(const SaveRuleCase& c, const std::string& root,
                            const std::map<std::string, std::string>& before, const std::string& written,
                            bool saved, const std::string* reason = nullptr)
{
    const auto after = SaveRuleTree(root);
    if (c.readOnly)
    {
        EXPECT_FALSE(saved) << "a read-only file was replaced";
        if (reason)
        {
            EXPECT_NE(reason->find("Permission denied"), std::string::npos) << *reason;
        }
        EXPECT_EQ(after, before) << "every file and link as it was";
        return;
    }
    EXPECT_TRUE(saved) << (reason ? *reason : std::string());
    const std::string key = std::filesystem::path(written).lexically_relative(root).string();
    auto expected = before;
    ASSERT_TRUE(expected.count(key)) << key;
    ASSERT_TRUE(after.count(key)) << key;
    EXPECT_NE(after.at(key), before.at(key)) << "the file the path leads to is written";
    const auto head = [](const std::string& entry) { return entry.substr(0, entry.find(": ")); };
    EXPECT_EQ(head(after.at(key)), head(before.at(key))) << "its mode, owner, group and names are kept";
    // Every name of the file, found by what it is: a name split off by the save is another file.
    struct stat file;
    ASSERT_EQ(::stat(written.c_str(), &file), 0) << written;
    size_t names = 0;
    for (const auto& entry : before)
    {
        struct stat st;
        const std::string path = root + "/" + entry.first;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == file.st_ino &&
            st.st_dev == file.st_dev)
        {
            ++names;
            expected[entry.first] = after.at(key);
        }
    }
    EXPECT_EQ(names, static_cast<size_t>(file.st_nlink)) << "every name of the file is still the one file";
    if (c.path == SaveRuleCase::eSecondName || c.path == SaveRuleCase::eLinkToSecondName ||
        c.path == SaveRuleCase::eSecondNameReadOnlyFolder || c.path == SaveRuleCase::eLongNameSecondName)
    {
        EXPECT_EQ(names, 2u) << "both names are one file";
    }
    EXPECT_EQ(after, expected) << "the links stay links, every name holds the new bytes, and nothing else "
                                  "is written";
}

/// The same with the reason the writer gave.
inline void ExpectSaveRules(const SaveRuleCase& c, const std::string& root,
                            const std::map<std::string, std::string>& before, const std::string& written,
                            bool saved, const std::string& reason)
{
    ExpectSaveRules(c, root, before, written, saved, &reason);
}

} // namespace moxtest
