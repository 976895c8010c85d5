#pragma once

#include "engine/COptionsData.h"

#include <string>

/**
 * The exporter option set read from, or written to, a file. Reading picks the
 * file kind by its extension (case-insensitive): a C header holding the text
 * between the lines "\tExpOpt{" and "\t}ExpOpt", a KIV file's stored options, a
 * property list (not read), or any other file taken as the text itself. At most
 * 10239 bytes of text are taken from a KIV file or a plain file, so an overlong
 * text is cut there.
 */
class COptions : public COptionsData
{
public:
    /// Longest text taken from a KIV or plain file.
    static constexpr size_t c_textLimit = 10239;

    COptions();
    COptions(const COptions& other) = default;
    ~COptions() override;

    void ConfigDefault() override;

    /// Copies the values of any option set, then keeps the formats within their allowed bits.
    COptions& operator=(const COptionsData& other);
    COptions& operator=(const COptions& other);

    /// Applies the options stored in the file; returns the number of entries applied
    /// (0 when nothing could be read).
    unsigned ReadConfig(const char* path);
    /// Writes the text form; false for a null path or a file that cannot be
    /// created or completely written.
    bool WriteConfig(const char* path) const;

private:
    unsigned ReadHeaderFile(const char* path);
    unsigned ReadKIVFile(const char* path);
    unsigned ReadPlainFile(const char* path);

    // Kept for the exporter's own use; nothing here reads them.
    std::string m_sExtra;
    int m_nExtra;
};
