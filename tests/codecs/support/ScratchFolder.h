#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace codectest
{

/// A fresh folder under the temporary folder (TMPDIR), removed with all it
/// holds when the object goes, so no two tests nor two runs share a file.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = ::testing::TempDir() + "codectest-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            m_path = name.data();
        EXPECT_FALSE(m_path.empty()) << "no folder made from " << pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    /// The path of `name` inside the folder.
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace codectest
