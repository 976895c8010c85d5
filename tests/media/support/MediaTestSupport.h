#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mediatest
{

/** The 34 built-in names in the order they must be registered. */
extern const char* const c_registrationOrder[34];

/** The bytes registered under name; empty when the name is not registered. */
std::string RegisteredBytes(const char* name);

/** A fresh empty folder below the system's temporary folder, removed by the destructor. */
class CTempFolder
{
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    /** Writes bytes to a file of that name in the folder; returns its full path. */
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

/** Little-endian 32-bit word at offset. */
unsigned Word(const std::string& bytes, size_t offset);

} // namespace mediatest
