/*
 * Turns the text of a JEX effect file into lists of textures, shaders and effects. ParseFromFile
 * loads the file and hands a zero-terminated text to ParseFromMemory, which cleans it line by line
 * into a read context; Parse then walks those lines and gives each bracketed section to its own
 * parser. The line helpers depend on that context, which exists only during a parse, and NextWord
 * keeps its place in a member between calls. Checks that span sections run after the last one has
 * been read.
 */
#include "toolkit/MOXTJEXParser.h"

#include "toolkit/MOXTFolderSeparators.h"
#include "toolkit/MOXTJEXKeywordHash.h"
#include "toolkit/MOXTKernelPath.h"
#include "toolkit/MOXTJEXParserReadContext.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{

// The hash covers the opening tag with its brackets, while name leaves them out, because it is
// also used to build the closing tag and the messages.
struct SSectionTag
{
    uint32_t hash;
    const char* name;
};

// Each value is an index into c_sSectionTags, so a new section needs an entry at the same position
// in both, ahead of eSectionCount.
enum ESection
{
    eSectionHeader,
    eSectionTextures,
    eSectionTexture,
    eSectionTarget,
    eSectionVertexShader,
    eSectionFragmentShader,
    eSectionEffect,
    eSectionCount
};

const SSectionTag c_sSectionTags[eSectionCount] = {
    {MOXTJEXKeywordHash("[HEADER]"), "HEADER"},
    {MOXTJEXKeywordHash("[TEXTURES]"), "TEXTURES"},
    {MOXTJEXKeywordHash("[TEXTURE]"), "TEXTURE"},
    {MOXTJEXKeywordHash("[TARGET]"), "TARGET"},
    {MOXTJEXKeywordHash("[VERTEXSHADER]"), "VERTEXSHADER"},
    {MOXTJEXKeywordHash("[FRAGMENTSHADER]"), "FRAGMENTSHADER"},
    {MOXTJEXKeywordHash("[EFFECT]"), "EFFECT"},
};

// Returns the ESection value whose opening tag has this hash, or -1 when the line is no known tag.
int FindSection(uint32_t hash)
{
    for (int i = 0; i < eSectionCount; ++i)
    {
        if (c_sSectionTags[i].hash == hash)
        {
            return i;
        }
    }
    return -1;
}

// The limits of the files a scene's effects are read from (bench_scene_effect_load). What a load
// costs follows the shader code in them: every 1 MiB of code takes the stand-in compiler and the
// GL about 3 s and the GL over 100 MB, while comments and annotations cost little. A shader file
// may be as large as a tab of the editor opens, so that what the scene names can be opened and
// mended there; an effect file a few MB more, as effects are written larger than shaders.
constexpr uint64_t c_uEffectFileSizeLimit = uint64_t(4) << 20;
constexpr uint64_t c_uShaderFileSizeLimit = uint64_t(2) << 20;

} // namespace

// The viewport stays 640 x 480 until SetViewportSize replaces it.
CMOXTJEXParser::CMOXTJEXParser()
    : m_pReadContext(nullptr), m_uiViewportWidth(640), m_uiViewportHeight(480), m_pszWordPosition(nullptr)
{
}

CMOXTJEXParser::~CMOXTJEXParser()
{
    delete m_pReadContext;
}

uint64_t CMOXTJEXParser::EffectFileSizeLimit()
{
    return c_uEffectFileSizeLimit;
}

uint64_t CMOXTJEXParser::ShaderFileSizeLimit()
{
    return c_uShaderFileSizeLimit;
}

// Returns 0 on success and 1 on failure, with the reason in error when the caller passed one. A
// file that already ends in a zero byte is parsed in place; any other is first copied into a
// buffer one byte longer.
uint32_t CMOXTJEXParser::ParseFromFile(const char* fileName, CMOXTString* error)
{
    CMOXTString scratch;
    CMOXTString* err = error ? error : &scratch;
    CMOXTResourceFile file(fileName, CMOXTResourceFile::SReadLimit{EffectFileSizeLimit()});
    if (!file.IsOpen())
    {
        *err = CMOXTString("Unable to open file ") + fileName;
        // A file too large, or a pipe, device or folder under the name, was refused: say why, as
        // it seems to be there.
        CMOXTString diskPath;
        if (file.Error() != 0)
            err->append((": " + file.ErrorText()).c_str());
        else if (CMOXTResourceFile::DiskPath(fileName, diskPath) &&
                 MOXTRegularFileProblem(diskPath.c_str()) == c_iMOXTNotRegularFile)
            err->append((": " + MOXTFileErrorText(c_iMOXTNotRegularFile)).c_str());
        return 1;
    }
    m_FileName = fileName;
    // Names in the effect lead from its own folder, whatever folder is current.
    std::string folder;
    CMOXTString diskPath;
    // A memory file has no folder on disk, so folder stays empty and NamePath leaves its names
    // without a folder prefix.
    if (!file.IsMemoryFile() && CMOXTResourceFile::DiskPath(fileName, diskPath) && diskPath.c_str())
    {
        folder = FolderOf(diskPath.c_str());
    }
    // The size is tested first, as an empty file has no last byte to look at.
    if (file.Size() != 0 && file.DataPtr()[file.Size() - 1] == '\0')
    {
        return ParseFromMemory(file.DataPtr(), err, MAX_LINES, folder);
    }
    // The bytes need a terminating zero of their own; an empty file reads as an empty text.
    std::unique_ptr<char[]> text(new (std::nothrow) char[file.Size() + 1]);
    if (!text)
    {
        *err = CMOXTString("Unable to open file ") + fileName + (": " + MOXTFileErrorText(ENOMEM)).c_str();
        return 1;
    }
    if (file.Size() != 0)
        memcpy(text.get(), file.DataPtr(), file.Size());
    text[file.Size()] = '\0';
    return ParseFromMemory(text.get(), err, MAX_LINES, folder);
}

std::string CMOXTJEXParser::FolderOf(const std::string& path)
{
    return MOXTNamesFolder(path);
}

// Builds the path for a name used in an effect: folder "/a/b" and name "c.png" are joined to
// "/a/b/c.png", and an absolute name drops the folder. With no folder the name only has its
// separators resolved, so a relative one still depends on the current folder.
std::string CMOXTJEXParser::NamePath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty())
        return MOXTResolveFolderSeparators(name);
    const bool absolute = name[0] == '/';
    const std::string joined = absolute ? name : folder + (folder.back() == '/' ? "" : "/") + name;
    return MOXTKernelPath(MOXTResolveFolderSeparators(joined));
}

// Splits the text into lines, strips comments and spare blanks, stores every line in a fresh
// context and runs Parse over it. Returns 0 on success and 1 on failure. Sections read before a
// failure stay in the parser's lists.
uint32_t CMOXTJEXParser::ParseFromMemory(const char* text, CMOXTString* error, unsigned maxLines,
                                         const std::string& folder)
{
    if (!text)
    {
        return 1;
    }
    m_Folder = folder.empty() ? folder : MOXTKernelPath(folder);
    CMOXTString scratch;
    CMOXTString* err = error ? error : &scratch;

    std::unique_ptr<CMOXTJEXParserReadContext> context(new CMOXTJEXParserReadContext(maxLines));
    std::vector<char> buffer;
    const char* position = text;
    for (;;)
    {
        while (*position == '\r')
        {
            ++position;
        }
        const char* lineFeed = strchr(position, '\n');
        const char* end = lineFeed ? lineFeed : position + strlen(position);
        const char* last = end;
        // Drops the carriage return of a CR LF ending; the bound stops the scan at the start of an
        // empty line.
        while (last > position && last[-1] == '\r')
        {
            --last;
        }
        // The whole line is kept, however long: shader code must not lose characters.
        buffer.assign(position, last);
        buffer.push_back('\0');
        // The comment is cut before the blanks are reduced, so the space in front of it goes too:
        // "[EFFECT] // x" ends as "[EFFECT]", which has to match the tag exactly.
        char* comment = strstr(buffer.data(), "//");
        if (comment)
        {
            *comment = '\0';
        }
        ReduceWhitespace(buffer.data());
        // Tested before adding, so exactly maxLines lines are accepted. A text that ends in a line
        // feed counts one more, empty line.
        if (context->GetNumLines() >= maxLines)
        {
            err->format("Too many lines of text in file (maximum is %d)\n", static_cast<int>(MAX_LINES));
            return 1;
        }
        // Empty lines are stored as well, which keeps the line numbers in messages equal to those
        // in the source text.
        context->AddLine(buffer.data(), strlen(buffer.data()), static_cast<int>(context->GetNumLines()) + 1);
        if (!lineFeed)
        {
            break;
        }
        position = lineFeed + 1;
    }

    // Only lent for the duration of Parse: the unique_ptr still owns the context and destroys it
    // on return. Both members are therefore cleared afterwards, so that no pointer to the finished
    // parse remains.
    m_pReadContext = context.get();
    const bool parsed = Parse(err);
    m_pReadContext = nullptr;
    m_pszWordPosition = nullptr;
    return parsed ? 0 : 1;
}

// Works in place, as write cannot get ahead of read. Tabs become spaces, runs shrink to one and
// both ends are trimmed: "\t a  b " becomes "a b". The section tags and the keyword split at the
// first space rely on this form.
void CMOXTJEXParser::ReduceWhitespace(char* line)
{
    if (!line)
    {
        return;
    }
    size_t write = 0;
    for (size_t read = 0; line[read]; ++read)
    {
        char c = line[read];
        if (c == '\t' || c == '\n')
        {
            c = ' ';
        }
        if (c == ' ' && (write == 0 || line[write - 1] == ' '))
        {
            continue;
        }
        line[write++] = c;
    }
    // Runs are already collapsed, so there is at most one space to remove.
    if (write > 0 && line[write - 1] == ' ')
    {
        --write;
    }
    line[write] = '\0';
}

// Finds the first line from startLine on that is exactly the closing tag, for example "[/EFFECT]",
// and stores its index, not its source line number. endLine may be null when only the presence
// matters, and it is left untouched when nothing is found.
bool CMOXTJEXParser::GetEndTag(const char* tagName, int startLine, int* endLine) const
{
    if (!tagName || !m_pReadContext || startLine < 0)
    {
        return false;
    }
    const CMOXTString endTag = CMOXTString("[/") + tagName + "]";
    for (unsigned i = static_cast<unsigned>(startLine); i < NumLines(); ++i)
    {
        if (endTag == Line(static_cast<int>(i)))
        {
            if (endLine)
            {
                *endLine = static_cast<int>(i);
            }
            return true;
        }
    }
    return false;
}

// Returns the value attached to a parameter: in "X PATH=a.png Y", parameter "PATH" with delimiter
// "=" gives "a.png". The value runs to the next space or the end of the text. An empty string
// means not found.
CMOXTString CMOXTJEXParser::FindParameter(char* text, const CMOXTString& parameter,
                                          const CMOXTString& delimiter)
{
    if (!text || parameter.empty() || delimiter.empty())
    {
        return CMOXTString();
    }
    const char* occurrence = strstr(text, parameter.c_str());
    if (!occurrence)
    {
        return CMOXTString();
    }
    const char* space = strchr(occurrence + parameter.length(), ' ');
    const char* found = strstr(occurrence, delimiter.c_str());
    // A delimiter beyond the next space belongs to a later word, so this parameter has no value of
    // its own.
    if (!found || (space && found > space))
    {
        return CMOXTString();
    }
    // Steps over one character, so the delimiter is expected to be a single one.
    const char* value = found + 1;
    const char* valueEnd = strchr(value, ' ');
    return valueEnd ? CMOXTString(value, static_cast<size_t>(valueEnd - value)) : CMOXTString(value);
}

int CMOXTJEXParser::FindEffectByName(const CMOXTStringHash& name) const
{
    // Hash 0 is what an empty text produces, so a nameless lookup ends here and cannot match a
    // nameless entry. Where names repeat, the first effect wins.
    if (name.Hash() == 0)
    {
        return -1;
    }
    for (unsigned int i = 0; i < m_Effects.GetSize(); ++i)
    {
        if (m_Effects[i]->name == name)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CMOXTJEXParser::FindTextureByName(const CMOXTStringHash& name) const
{
    if (name.Hash() == 0)
    {
        return -1;
    }
    for (unsigned int i = 0; i < m_Textures.GetSize(); ++i)
    {
        if (m_Textures[i]->name == name)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The result is a position in the effect's own texture list, not in m_Textures, which
// FindTextureByName searches. An effect index out of range gives -1, the same as an unknown name.
int CMOXTJEXParser::FindTextureIndex(const CMOXTStringHash& name, unsigned effectIndex) const
{
    if (effectIndex >= m_Effects.GetSize())
    {
        return -1;
    }
    const CMOXTArray<SMOXTJEXParserEffectTexture>& textures = m_Effects[effectIndex]->textures;
    for (unsigned int i = 0; i < textures.GetSize(); ++i)
    {
        if (textures[i].name == name)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A zero in either dimension is refused and both earlier values stay in force.
bool CMOXTJEXParser::SetViewportSize(unsigned width, unsigned height)
{
    if (width == 0 || height == 0)
    {
        return false;
    }
    m_uiViewportWidth = width;
    m_uiViewportHeight = height;
    return true;
}

// Splits text in the manner of strtok, with the cursor kept in the object: pass the text first,
// then null for each further word. It writes zeros over delimiters, so the text must be writable
// and must outlive the words. "a b" gives "a", then "b", then null. Starting on another text
// abandons the previous one.
char* CMOXTJEXParser::NextWord(char* text, const char* delimiters)
{
    char* position = text ? text : m_pszWordPosition;
    if (!position)
    {
        return nullptr;
    }
    position += strspn(position, delimiters);
    if (!*position)
    {
        m_pszWordPosition = position;
        return nullptr;
    }
    char* word = position;
    position += strcspn(position, delimiters);
    // Steps past a delimiter only; at the end of the text the cursor stays on the zero, so the
    // next call returns null and does not read beyond it.
    if (*position)
    {
        *position++ = '\0';
    }
    m_pszWordPosition = position;
    return word;
}

// Needs a current read context and a valid index; NumLines, by contrast, answers 0 when there is
// no context.
const char* CMOXTJEXParser::Line(int i) const
{
    return m_pReadContext->GetLine(static_cast<unsigned>(i));
}

int CMOXTJEXParser::LineNumber(int i) const
{
    return m_pReadContext->GetLineNumber(static_cast<unsigned>(i));
}

unsigned CMOXTJEXParser::NumLines() const
{
    return m_pReadContext ? m_pReadContext->GetNumLines() : 0;
}

// Handles one section per pass: recognise the tag, find its closing tag, then let the matching
// parser read the lines between. The first error ends the parse and leaves its message in error,
// which must not be null here.
bool CMOXTJEXParser::Parse(CMOXTString* error)
{
    const int lineCount = static_cast<int>(NumLines());
    unsigned headerCount = 0;
    unsigned texturesCount = 0;
    for (int i = 0; i < lineCount; ++i)
    {
        const char* line = Line(i);
        if (!*line)
        {
            continue;
        }
        // The whole line is hashed, so a tag followed by anything else on its line is reported as
        // unexpected.
        const int section = FindSection(CMOXTHash(line).GetHash());
        if (section < 0)
        {
            error->format("'%s' unexpected on line %d\n", line, LineNumber(i));
            return false;
        }
        if (section == eSectionHeader && headerCount > 0)
        {
            error->format("[HEADER] redefined on line %d\n", LineNumber(i));
            return false;
        }
        if (section == eSectionTextures && texturesCount > 0)
        {
            error->format("[TEXTURES] redefined on line %d\n", LineNumber(i));
            return false;
        }
        const char* name = c_sSectionTags[section].name;
        int endLine = -1;
        // Checked before any section parser runs, so each of them gets a valid end line.
        if (!GetEndTag(name, i, &endLine))
        {
            error->format("Missing [/%s] tag after [%s] on line %d\n", name, name, LineNumber(i));
            return false;
        }

        bool read = false;
        switch (section)
        {
        case eSectionHeader:
            read = ParseHeader(i, endLine, error);
            headerCount += read ? 1 : 0;
            break;
        case eSectionTextures:
            read = ParseTextures(i, endLine, error);
            texturesCount += read ? 1 : 0;
            break;
        case eSectionTexture:
            read = ParseTexture(i, endLine, error);
            break;
        case eSectionTarget:
            read = ParseTarget(i, endLine, error);
            break;
        case eSectionVertexShader:
        case eSectionFragmentShader:
        {
            // The unique_ptr frees a shader whose section fails to parse; release hands the
            // pointer to the list only after success.
            std::unique_ptr<SMOXTJEXParserShader> shader(new SMOXTJEXParserShader());
            read = ParseShader(i, endLine, error, *shader, name);
            if (read)
            {
                (section == eSectionVertexShader ? m_VertexShaders : m_FragmentShaders)
                    .AddLast(shader.release());
            }
            break;
        }
        case eSectionEffect:
        {
            std::unique_ptr<SMOXTJEXParserEffect> effect(new SMOXTJEXParserEffect());
            read = ParseEffect(*effect, i, endLine, error);
            if (read)
            {
                m_Effects.AddLast(effect.release());
            }
            break;
        }
        default:
            break;
        }
        if (!read)
        {
            return false;
        }
        // Continues behind the section: with its closing tag at index 9, the loop's increment goes
        // on at 10. Otherwise the body and the closing tag would be taken for unexpected lines.
        i = endLine;
    }

    if (m_Effects.GetSize() == 0)
    {
        error->assign("No [EFFECT] found. JEX file must have at least one defined.\n");
        return false;
    }
    if (m_FragmentShaders.GetSize() == 0)
    {
        error->assign("No [FRAGMENTSHADER] found. JEX file must have at least one defined.\n");
        return false;
    }
    if (m_VertexShaders.GetSize() == 0)
    {
        error->assign("No [VERTEXSHADER] found. JEX file must have at least one defined.\n");
        return false;
    }
    // Waits until all sections are read, so an effect may use a texture that is defined further
    // down the file.
    for (unsigned int e = 0; e < m_Effects.GetSize(); ++e)
    {
        const CMOXTArray<SMOXTJEXParserEffectTexture>& textures = m_Effects[e]->textures;
        for (unsigned int t = 0; t < textures.GetSize(); ++t)
        {
            bool defined = false;
            for (unsigned int k = 0; k < m_Textures.GetSize() && !defined; ++k)
            {
                defined = m_Textures[k]->name == textures[t].name;
            }
            if (!defined)
            {
                *error = CMOXTString("Error: TEXTURE '") + textures[t].name.String() +
                         "' is not defined in [TEXTURES].\n";
                return false;
            }
        }
    }
    return DetermineRenderPassDependencies(error);
}

// Reads the lines strictly between the two tags as a keyword and its text: "VERSION 1.2 beta"
// stores "1.2 beta" in m_Version. A keyword that is repeated replaces the earlier value.
bool CMOXTJEXParser::ParseHeader(int tagLine, int endLine, CMOXTString* error)
{
    for (int i = tagLine + 1; i < endLine; ++i)
    {
        const char* line = Line(i);
        if (!*line)
        {
            continue;
        }
        const char* space = strchr(line, ' ');
        // Without a space the whole line is the keyword and rest stays null, which the missing
        // arguments check below reports.
        const CMOXTString keyword(line, space ? static_cast<size_t>(space - line) : CMOXTString::npos);
        const char* rest = space ? space + 1 : nullptr;
        CMOXTString* target = nullptr;
        switch (CMOXTHash(keyword).GetHash())
        {
        case MOXTJEXKeywordHash("VERSION"):
            target = &m_Version;
            break;
        case MOXTJEXKeywordHash("DESCRIPTION"):
            target = &m_Description;
            break;
        case MOXTJEXKeywordHash("COPYRIGHT"):
            target = &m_Copyright;
            break;
        default:
            error->format("Unknown keyword '%s' in [HEADER] on line %d\n", keyword.c_str(), LineNumber(i));
            return false;
        }
        if (!rest || !*rest)
        {
            error->format("Missing arguments in [HEADER] on line %d : %s\n", LineNumber(i), line);
            return false;
        }
        target->assign(rest);
    }
    return true;
}
