/*
 * Holds the text of an effect file, either copied from a file or borrowed from the caller, and
 * parses it afresh for each texture query. The parser finds the end by the terminating NUL, not by
 * the size.
 */
#include "engine/CEffectParser.h"

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXParserTexture.h"
#include "toolkit/MOXTResourceFile.h"

#include <cstring>

CEffectParser::CEffectParser(const CMOXTString& fileName) : m_text(nullptr), m_size(0)
{
    CMOXTResourceFile file(fileName.c_str());
    m_size = file.IsOpen() ? file.Size() : 0;
    CMOXTString disk;
    // Only a real file on disk sets the folder; memory files and borrowed text leave it empty.
    if (file.IsOpen() && !file.IsMemoryFile() && CMOXTResourceFile::DiskPath(fileName.c_str(), disk) && disk.c_str())
    {
        m_folder = CMOXTJEXParser::FolderOf(disk.c_str());
    }
    // One byte more than the file, so the text is always terminated for the parser.
    m_owned.reset(new char[m_size + 1]);
    // An unopened or empty file skips the copy and leaves just the terminator.
    if (m_size)
        std::memcpy(m_owned.get(), file.DataPtr(), m_size);
    m_owned[m_size] = '\0';
    m_text = m_owned.get();
}

CEffectParser::CEffectParser(const char* text, size_t size) : m_text(text), m_size(size) {}

CEffectParser::~CEffectParser() = default;

bool CEffectParser::GetTextureArray(CMOXTArray<CMOXTString>& textures, CMOXTString& error) const
{
    if (!m_text)
        return false;
    CMOXTJEXParser parser;
    if (parser.ParseFromMemory(m_text, &error, CMOXTJEXParser::MAX_LINES, m_folder) != 0)
        return false;
    // Reached only after a successful parse, so a failure appends nothing.
    for (unsigned i = 0; i < parser.GetNumberTextures(); ++i)
        textures.AddLast(parser.GetTexture(i).fileName.String());
    return true;
}
