/*
 * Reads and writes whole files in binary mode, so bytes come back as they were stored, line ends
 * and zeros included.
 */
#include "support/TempFolder.h"

#include <fstream>
#include <sstream>

std::string TempFolder::write(const std::string& name, const std::string& bytes) const
{
    const std::string path = file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
