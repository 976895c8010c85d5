/*
 * Moves an exporter option set between files and the text form of COptionsData. ReadConfig chooses
 * a reader by extension; the readers only collect text and leave parsing to SetFromString, whose
 * count of applied entries they return. A file that cannot be opened gives 0 and leaves the
 * options as they were. WriteConfig writes the bare text without markers, so reading it back needs
 * a file name whose extension leads to ReadPlainFile.
 */
#include "engine/COptions.h"

#include "toolkit/MOXTModelKIV.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

std::string LowerExtension(const std::string& path, bool& found)
{
    // "A.KIV" gives "kiv". A name ending in a dot and one without a dot both give an empty
    // extension; found tells them apart, and only the second makes ReadConfig give up.
    size_t dot = path.rfind('.');
    found = dot != std::string::npos;
    std::string ext = found ? path.substr(dot + 1) : std::string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

/// The piece as a whole line without its line end equals marker.
bool IsMarkerLine(const char* piece, bool atLineStart, const char* marker)
{
    // fgets splits a line longer than the buffer, and a later piece that happens to match must not
    // count as a marker.
    if (!atLineStart)
        return false;
    size_t n = std::strlen(marker);
    return std::strncmp(piece, marker, n) == 0 && (piece[n] == '\0' || std::strcmp(piece + n, "\n") == 0);
}

} // namespace

COptions::COptions() : m_nExtra(0)
{
    COptionsData::ConfigDefault();
}

COptions::~COptions() = default;

void COptions::ConfigDefault()
{
    m_sExtra.clear();
    m_nExtra = 0;
    COptionsData::ConfigDefault();
}

COptions& COptions::operator=(const COptionsData& other)
{
    // The base operator copies the values and enforces the allowed axes; m_sExtra and m_nExtra
    // keep their contents.
    COptionsData::operator=(other);
    return *this;
}

COptions& COptions::operator=(const COptions& other)
{
    COptionsData::operator=(other);
    return *this;
}

unsigned COptions::ReadConfig(const char* path)
{
    if (!path)
        return 0;
    bool hasDot = false;
    std::string ext = LowerExtension(path, hasDot);
    if (!hasDot)
        return 0;
    if (ext == "h")
        return ReadHeaderFile(path);
    if (ext == "kiv")
        return ReadKIVFile(path);
    if (ext == "plist")
        return 0;
    return ReadPlainFile(path);
}

unsigned COptions::ReadHeaderFile(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::string text;
    bool inside = false;
    bool closed = false;
    bool atLineStart = true;
    char piece[c_textLimit + 1];
    while (!closed && std::fgets(piece, sizeof(piece), f))
    {
        size_t n = std::strlen(piece);
        // CR LF becomes LF so that the markers match and no value ends in a stray CR: "a=1\r\n"
        // with n = 5 turns into "a=1\n" with n = 4.
        if (n >= 2 && piece[n - 2] == '\r' && piece[n - 1] == '\n')
        {
            piece[n - 2] = '\n';
            piece[--n] = '\0';
        }
        if (!inside)
            inside = IsMarkerLine(piece, atLineStart, "\tExpOpt{");
        else if (IsMarkerLine(piece, atLineStart, "\t}ExpOpt"))
            closed = true;
        else
            text.append(piece, n);
        atLineStart = n > 0 && piece[n - 1] == '\n';
    }
    std::fclose(f);
    // A block whose end marker never came is dropped whole, so a truncated header changes no
    // option.
    return closed ? SetFromString(text) : 0;
}

unsigned COptions::ReadKIVFile(const char* path)
{
    // One byte more than the reader may fill, so the text always ends in a NUL
    // however long the stored one is.
    std::vector<char> buffer(c_textLimit + 1, '\0');
    CMOXTModelKIV model;
    if (model.ReadFromFile(path, buffer.data(), c_textLimit) != 0)
        return 0;
    model.Destroy();
    return SetFromString(std::string(buffer.data(), strnlen(buffer.data(), c_textLimit)));
}

unsigned COptions::ReadPlainFile(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::vector<char> buffer(c_textLimit + 1, '\0');
    size_t n = std::fread(buffer.data(), 1, c_textLimit, f);
    std::fclose(f);
    // Covers an empty file as well as a failed read.
    if (n == 0)
        return 0;
    // The text ends at the first NUL byte, even if more was read.
    return SetFromString(std::string(buffer.data(), strnlen(buffer.data(), n)));
}

bool COptions::WriteConfig(const char* path) const
{
    if (!path)
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::string text = ToString();
    // A short write or a failed close (a full disk) is reported, not taken for success.
    bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closed in a statement of its own, so that the file is released even after a short write.
    bool closed = std::fclose(f) == 0;
    return written && closed;
}
