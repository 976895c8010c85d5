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

bool PrefsFixture::havePython()
{
    return std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
}

std::string PrefsFixture::plistAsJson(const std::string& path)
{
    if (!havePython())
        return std::string();
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::string command = std::string("python3 '") + MOX_PLIST_TO_JSON + "' " + quoted;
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
