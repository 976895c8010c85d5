#include "prefs/MOXPreferencesUnix.h"

#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char c_szTemplate[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                            "<plist version=\"1.0\">\n"
                            "<dict>\n"
                            "</dict>\n"
                            "</plist>\n";

namespace
{
const char c_configFolder[] = "/.moxconfig";
const char c_organisationFolder[] = "/Corvanta Technologies";
const char c_filePrefix[] = "/com.talvora.";
const char c_fileSuffix[] = ".plist";
const char c_tempSuffix[] = ".tmp.";
const char c_corruptSuffix[] = ".corrupt";

std::string systemError(int error)
{
    return std::strerror(error);
}

bool passwordHome(std::string& out)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return false;
    out = found->pw_dir;
    return true;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes a new empty store file. O_EXCL keeps a file that another process
// created in the meantime; a half-written template is removed again.
bool createFromTemplate(const std::string& path, int& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        error = errno;
        return errno == EEXIST;
    }
    bool ok = writeAll(fd, c_szTemplate, sizeof(c_szTemplate) - 1);
    if (!ok)
        error = errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

// Every folder along the path; false when the last cannot be made (errno says why).
bool makeDirectories(const std::string& directory)
{
    for (std::string::size_type i = directory.find('/', 1); i != std::string::npos;
         i = directory.find('/', i + 1))
        ::mkdir(directory.substr(0, i).c_str(), 0775);
    return ::mkdir(directory.c_str(), 0775) == 0 || errno == EEXIST;
}

void putLittleEndian(unsigned char* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}
} // namespace

bool GetHomeDirectory(std::string& out)
{
    const char* home = std::getenv("HOME");
    if (home)
        out = home;
    else if (!passwordHome(out))
        out.clear();
    return !out.empty();
}

bool MOXPreferencesUnix::getConfigPath(std::string& directory, MOXPreferences::Type type) const
{
    std::string base;
    if (type != MOXPreferences::eUser)
        base = "/etc";
    else if (!GetHomeDirectory(base))
        return false;
    directory = base + c_configFolder + c_organisationFolder;
    return true;
}

std::string MOXPreferencesUnix::storeFilePath(const std::string& name, MOXPreferences::Type type,
                                              bool& ok) const
{
    std::string directory;
    ok = getConfigPath(directory, type);
    return ok ? directory + c_filePrefix + name + c_fileSuffix : std::string();
}

std::string MOXPreferencesUnix::storeFile(const std::string& name, MOXPreferences::Type type) const
{
    bool ok = false;
    return storeFilePath(name, type, ok);
}

void MOXPreferencesUnix::noteReadWithoutFile(MOXPreferences::Type type)
{
    std::string directory;
    if (type == MOXPreferences::eUser && getConfigPath(directory, type))
        m_readFolder = directory;
}

MOXPreferencesImpl::SFile* MOXPreferencesUnix::openPreferenceFile(const std::string& name, EMode mode,
                                                                  MOXPreferences::Type type, bool useTemp,
                                                                  std::string& message)
{
    SFile* record = new SFile;
    std::string directory;
    if (!getConfigPath(directory, type))
    {
        message = "Failed to retrieve $(HOME) variable.";
        return record;
    }
    record->path = directory + c_filePrefix + name + c_fileSuffix;

    if (mode == eWrite)
    {
        // A per-user store whose folder went while the program ran (removed by its user) is made
        // again where it was read, as the first read made it: the settings are written, not
        // lost. A folder the store was never read from (HOME changed meanwhile) is not made.
        struct stat folder;
        if (type == MOXPreferences::eUser && directory == m_readFolder &&
            ::stat(directory.c_str(), &folder) != 0 && errno == ENOENT && !makeDirectories(directory))
        {
            record->error = errno;
            message = "Failed to create preference directory structure: " + systemError(errno);
            return record;
        }
        if (!useTemp)
        {
            record->file = std::fopen(record->path.c_str(), "wb");
            if (!record->file)
            {
                record->error = errno;
                message = "Failed to open preference file: " + systemError(errno);
            }
            return record;
        }
        // A store file that is a symbolic link (settings kept in a folder of the user's own)
        // stays one: the new file is written beside the file the link leads to and replaces
        // that file.
        MOXTSaveTemp::STarget target;
        if (!MOXTSaveTemp::SaveTarget(record->path, target))
        {
            record->error = errno;
            message = "Failed to open preference file: " + systemError(errno);
            return record;
        }
        struct stat current;
        const bool exists = ::stat(target.path.c_str(), &current) == 0;
        // The rename needs only the folder's permission: a store its owner made read-only is
        // refused as an in-place write would refuse it.
        if (exists && S_ISREG(current.st_mode) && !MOXTSaveTemp::MayReplace(target.path))
        {
            record->error = errno;
            message = "Failed to open preference file: " + systemError(errno);
            return record;
        }
        // A name of its own per save: two writers never share a temporary file. What
        // killed saves left is removed first.
        auto save = std::make_unique<MOXTSaveTemp::CSave>();
        const int fd = save->Begin(target.path, target.path + c_tempSuffix);
        if (fd < 0)
        {
            record->error = errno;
            message = "Failed to open preference file: " + systemError(errno);
            return record;
        }
        record->file = ::fdopen(fd, "wb");
        if (!record->file)
        {
            record->error = errno;
            message = "Failed to open preference file: " + systemError(errno);
            ::close(fd);
            return record;
        }
        record->save = std::move(save);
        return record;
    }

    // Saves write their temporary files beside the file a linked store leads to, and a missing
    // store is made there too: a link into the user's own folder of settings stays a link.
    MOXTSaveTemp::STarget saved;
    const std::string target = MOXTSaveTemp::SaveTarget(record->path, saved) ? saved.path : record->path;
    // A save cut short in place may have left the store torn: put right before it is read.
    MOXTSaveTemp::CleanUp(target, target + c_tempSuffix);
    struct stat st;
    // Only per-user stores are made on first use: reading the system-wide
    // store must never create files under /etc.
    if (::stat(record->path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR) &&
        type == MOXPreferences::eUser)
    {
        if (!makeDirectories(directory))
        {
            record->error = errno;
            message = "Failed to create preference directory structure: " + systemError(errno);
            return record;
        }
        int error = 0;
        if (!createFromTemplate(target, error))
        {
            record->error = error;
            message = "Failed to create preference file: " + systemError(error);
            return record;
        }
    }

    if (type == MOXPreferences::eUser)
        m_readFolder = directory;

    // Read as every file the program reads: under its shared lock, so a save of another copy of
    // the program in place never writes it while it is read, and whole, or refused as still being
    // saved.
    int error = 0;
    const int fd = MOXTOpenRegularFile(record->path.c_str(), &error);
    if (fd >= 0)
    {
        record->file = ::fdopen(fd, "rb");
        if (!record->file)
        {
            error = errno;
            ::close(fd);
        }
    }
    if (!record->file)
    {
        // A folder is named as the system names it; a pipe or a device as what it is not.
        if (error == c_iMOXTNotRegularFile && ::stat(record->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            error = EISDIR;
        record->error = error;
        message = "Failed to open preference file: " +
                  (error == EBUSY || error < 0 ? MOXTFileErrorText(error) : systemError(error));
    }
    return record;
}

bool MOXPreferencesUnix::closeFile(SFile* record, bool commit, int& error, std::string* keptCopy)
{
    error = 0;
    if (!record)
        return false;
    // The first failing call names the cause; later clean-up must not replace it.
    auto check = [&error](bool ok)
    {
        if (!ok && error == 0)
            error = errno;
        return ok;
    };
    bool ok = true;
    if (record->file)
    {
        if (!record->save)
        {
            ok = check(std::fclose(record->file) == 0);
        }
        else
        {
            if (commit)
            {
                ok = check(std::fflush(record->file) == 0);
                if (ok && std::ferror(record->file))
                {
                    ok = false;
                    error = EIO;
                }
                ok = ok && check(::fsync(fileno(record->file)) == 0);
            }
            ok = check(std::fclose(record->file) == 0) && ok;
            if (commit && ok)
            {
                ok = check(record->save->Commit());
                if (!ok && keptCopy)
                    *keptCopy = record->save->KeptCopy();
            }
            record->save->Abandon();
            ok = ok && commit;
        }
    }
    else
    {
        ok = false;
    }
    delete record;
    return ok;
}

bool MOXPreferencesUnix::lastModificationTimeHash(const std::string& name, MOXPreferences::Type type,
                                                  MOXHash& hash)
{
    bool ok = false;
    std::string path = storeFilePath(name, type, ok);
    struct stat st;
    if (!ok || ::stat(path.c_str(), &st) != 0)
        return false;
    // Seconds alone miss two saves within one second; most saves also rename a
    // new file into place, so the inode and size tell saves apart as well (a
    // store written in place keeps its inode: its time and size tell).
    unsigned char bytes[32];
    putLittleEndian(bytes, static_cast<uint64_t>(st.st_mtim.tv_sec));
    putLittleEndian(bytes + 8, static_cast<uint64_t>(st.st_mtim.tv_nsec));
    putLittleEndian(bytes + 16, static_cast<uint64_t>(st.st_size));
    putLittleEndian(bytes + 24, static_cast<uint64_t>(st.st_ino));
    hash = MOXStringHash::hashOf(bytes, sizeof(bytes));
    return true;
}

bool MOXPreferencesUnix::preserveUnreadable(const std::string& name, MOXPreferences::Type type,
                                            std::string& copyPath)
{
    bool ok = false;
    std::string path = storeFilePath(name, type, ok);
    if (!ok)
        return false;
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno == ENOENT;

    int out = -1;
    for (int i = 0; i < 100 && out < 0; ++i)
    {
        copyPath = path + c_corruptSuffix + (i ? "." + std::to_string(i) : std::string());
        out = ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0)
    {
        ::close(in);
        return false;
    }

    char buffer[65536];
    for (;;)
    {
        ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, buffer, static_cast<size_t>(n))))
        {
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    ok = ok && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(copyPath.c_str());
    return ok;
}
