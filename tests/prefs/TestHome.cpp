/*
 * Swaps HOME for a unique new folder in the constructor and undoes that in the destructor; an
 * empty m_path marks a failed construction, after which the destructor leaves everything alone.
 */
#include "TestHome.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// FTW_DEPTH hands over a folder after its contents, so remove finds it empty by then.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}
} // namespace

TestHome::TestHome()
{
    const char* old = std::getenv("HOME");
    m_hadHome = old != nullptr;
    m_oldHome = old ? old : "";
    const std::string base = (old && *old) ? old : "/tmp";
    ::mkdir(base.c_str(), 0775);
    std::vector<char> pattern(base.begin(), base.end());
    const std::string suffix = "/case-XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    if (!::mkdtemp(pattern.data()))
        return;
    m_path = pattern.data();
    ::setenv("HOME", m_path.c_str(), 1);
}

TestHome::~TestHome()
{
    if (m_path.empty())
        return;
    if (m_hadHome)
        ::setenv("HOME", m_oldHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    ::nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
