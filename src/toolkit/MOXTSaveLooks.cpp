// The looks at folders a load keeps (MOXTSaveTemp::CFolderLooks): on a file system without marks
// a read finds a save's kept copy only by looking at its folder, and a scene's load reads many
// files of one folder.
#include "toolkit/MOXTSaveDetail.h"
#include "toolkit/MOXTSaveTemp.h"

#include <map>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace
{

std::mutex s_mutex;
int s_loads = 0;
// By the folder's device and inode: one folder however a path spells it.
std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> s_looks;

bool FolderKey(const std::string& folder, std::pair<dev_t, ino_t>& key)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    key = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

namespace MOXTSaveTemp
{

CFolderLooks::CFolderLooks()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    ++s_loads;
}

CFolderLooks::~CFolderLooks()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (--s_loads == 0)
        s_looks.clear();
}

namespace detail
{

void KeepLook(const std::string& folder, const std::vector<std::string>& copies)
{
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (s_loads == 0)
            return;
    }
    std::pair<dev_t, ino_t> key;
    if (!FolderKey(folder, key))
        return;
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (s_loads > 0)
        s_looks[key] = copies;
}

bool LookedWithoutCopy(const std::string& folder, const std::string& keptName)
{
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (s_looks.empty())
            return false;
    }
    std::pair<dev_t, ino_t> key;
    if (!FolderKey(folder, key))
        return false;
    const std::lock_guard<std::mutex> lock(s_mutex);
    const auto look = s_looks.find(key);
    if (look == s_looks.end())
        return false;
    for (const std::string& copy : look->second)
        if (WriterOf(copy.c_str(), keptName) != 0)
            return false;
    return true;
}

void ForgetLook(const std::string& folder)
{
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (s_looks.empty())
            return;
    }
    std::pair<dev_t, ino_t> key;
    if (!FolderKey(folder, key))
        return;
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_looks.erase(key);
}

} // namespace detail
} // namespace MOXTSaveTemp
