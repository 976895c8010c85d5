#pragma once

// The two rules every save that renames a new file over the user's file keeps, as cases for the
// tests of each such writer: the save writes where the path's symbolic links lead (an absolute
// link, a relative one, a link to a link) and every link stays a link; a file its owner made
// read-only is refused as an in-place write would refuse it ("Permission denied"), and every file
// stays as it was. A test lays each case out, runs its writer's save inside a WithoutWriteOverride
// scope (tests run as root) and checks the whole folder with ExpectSaveRules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace moxtest
{

struct SaveRuleCase
{
    enum EPath
    {
        eFile,         // the path is the file itself
        eAbsoluteLink, // a link holding the file's absolute path
        eRelativeLink, // a link holding a path from the link's own folder
        eLinkToLink,   // a relative link to an absolute link beside the file
    };
    const char* what;
    EPath path;
    bool readOnly; // the file's owner took every write bit away
};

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
    };
}

/// Every entry below root by its path relative to root: a file with its bytes and mode, a link
/// as "-> " and its text (never followed), a folder as "<folder>".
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
            tree[key] = "mode " + std::to_string(st.st_mode & 0777) + ": " +
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return tree;
}

/// Lays the case out: the file at `file` holding `bytes` (read-only where the case says) and,
/// where the case has links, `named` leading to it; returns the path the save is given.
/// `named` and `file` are absolute, with no link on the way to their folders.
inline std::string LaySaveRuleCase(const SaveRuleCase& c, const std::string& named, const std::string& file,
                                   const std::string& bytes)
{
    namespace fs = std::filesystem;
    const std::string written = c.path == SaveRuleCase::eFile ? named : file;
    fs::create_directories(fs::path(written).parent_path());
    fs::create_directories(fs::path(named).parent_path());
    std::ofstream(written, std::ios::binary) << bytes;
    ::chmod(written.c_str(), c.readOnly ? 0444 : 0644);
    const fs::path from = fs::path(named).parent_path();
    switch (c.path)
    {
    case SaveRuleCase::eFile:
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

/// The file the case's save must write: `named` itself or the file its links lead to.
inline std::string SaveRuleFile(const SaveRuleCase& c, const std::string& named, const std::string& file)
{
    return c.path == SaveRuleCase::eFile ? named : file;
}

/**
 * Checks a save's outcome against the case: `saved` and `reason` are what the writer said,
 * `before` the tree of root before the save. A read-only file is refused with "Permission
 * denied" in the reason and the whole tree stays as it was; otherwise the save succeeds, the file
 * the links lead to holds new bytes and keeps its mode, and nothing else in the tree changed (the
 * links keep their texts, no temporary file stays). A null `reason` stands for a writer that
 * says only whether it saved.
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
    EXPECT_EQ(after.at(key).substr(0, 10), before.at(key).substr(0, 10)) << "its mode is kept";
    expected[key] = after.at(key);
    EXPECT_EQ(after, expected) << "the links stay links, and nothing else is written";
}

/// The same with the reason the writer gave.
inline void ExpectSaveRules(const SaveRuleCase& c, const std::string& root,
                            const std::map<std::string, std::string>& before, const std::string& written,
                            bool saved, const std::string& reason)
{
    ExpectSaveRules(c, root, before, written, saved, &reason);
}

} // namespace moxtest
