#include "PrefsFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

void PrefsFixture::SetUp()
{
    m_home = std::make_unique<TestHome>();
    ASSERT_TRUE(m_home->isValid());
}

void PrefsFixture::TearDown()
{
    m_home.reset();
}

std::string PrefsFixture::configDir() const
{
    return home() + "/.moxconfig/Corvanta Technologies";
}

std::string PrefsFixture::storeFile(const std::string& name) const
{
    return configDir() + "/com.talvora." + name + ".plist";
}

MOXPreferences PrefsFixture::loaded(const std::string& name)
{
    MOXPreferences p(name, MOXPreferences::eUser);
    std::string errors;
    EXPECT_TRUE(p.load(errors, true)) << errors;
    return p;
}

std::string PrefsFixture::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void PrefsFixture::writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool PrefsFixture::exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace
{
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `command` through the shell and returns what it printed, without
// trailing line feeds.
std::string commandOutput(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    ::pclose(pipe);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// The interpreter's own path, asked once ("" without python3 or plistlib): a
// launcher in front of it, such as a version manager's shim, can take longer
// to start than the store round trip a test checks.
const std::string& python()
{
    static const std::string path =
        commandOutput("python3 -c 'import plistlib, sys; print(sys.executable)' 2>/dev/null");
    return path;
}
} // namespace

bool PrefsFixture::havePython()
{
    return !python().empty();
}

std::string PrefsFixture::plistAsJson(const std::string& path)
{
    if (!havePython())
        return std::string();
    return commandOutput(shellQuoted(python()) + " " + shellQuoted(MOX_PLIST_TO_JSON) + " " +
                         shellQuoted(path));
}
