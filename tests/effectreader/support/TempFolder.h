#pragma once

#include <string>

/// A fresh folder under HOME (under /tmp without one), removed with all it
/// holds when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    /// The path of `name` inside the folder.
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    /// Writes `bytes` to `name` inside the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

/// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
