#pragma once

// A folder of the fuzz target's own under $TMPDIR (or /tmp), made on first use and
// removed with everything in it when the target ends; the runner points TMPDIR at
// its work folder, so what a crash leaves stays beside the crash report.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{

class CFuzzScratch
{
public:
    static const std::string& path()
    {
        static const CFuzzScratch s_scratch;
        return s_scratch.m_path;
    }

private:
    CFuzzScratch()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/moxfuzz-XXXXXX";
        if (!::mkdtemp(&pattern[0]))
            std::abort();
        m_path = pattern;
    }
    ~CFuzzScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::string m_path;
};

} // namespace fuzzsupport
