#pragma once

#include "TestHome.h"

#include <string>

/// A fresh folder, made HOME while it lives and removed with all it holds
/// when the object goes (see TestHome), with helpers for its files.
class TempFolder
{
public:
    const std::string& path() const { return m_home.path(); }
    /// The path of `name` inside the folder.
    std::string file(const std::string& name) const { return path() + "/" + name; }
    /// Writes `bytes` to `name` inside the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    TestHome m_home;
};

/// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
