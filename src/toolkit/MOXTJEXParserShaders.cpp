#include "toolkit/MOXTJEXKeywordHash.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXParserReadContext.h"
#include "toolkit/MOXTJEXParserWords.h"
#include "toolkit/MOXTJEXStringUtils.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MOXTJEXWords;

namespace
{

// A malloc'ed copy of size bytes followed by a zero byte.
char* CopyBytes(const char* data, size_t size)
{
    char* copy = static_cast<char*>(malloc(size + 1));
    if (copy)
    {
        if (size)
        {
            memcpy(copy, data, size);
        }
        copy[size] = '\0';
    }
    return copy;
}

// Why the file at path, which the resource file could not open and gave no reason for, was not
// read: not there (said only with missing), a folder, no regular file, or refused by the system.
// Empty when none of these holds (an empty file). A pipe is not opened, so nothing waits on it.
std::string WhyNotRead(const std::string& path, bool missing)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return missing ? MOXTFileErrorText(errno) : std::string();
    if (S_ISDIR(status.st_mode))
        return MOXTFileErrorText(EISDIR);
    if (!S_ISREG(status.st_mode))
        return MOXTFileErrorText(c_iMOXTNotRegularFile);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return MOXTFileErrorText(errno);
    ::close(descriptor);
    return std::string();
}

} // namespace

bool CMOXTJEXParser::ParseShader(int tagLine, int endLine, CMOXTString* error, SMOXTJEXParserShader& shader,
                                 const char* sectionName)
{
    shader.Clear();
    bool haveName = false;
    bool haveCode = false;
    bool haveFile = false;
    bool haveBinary = false;
    // Keeps the file's name, the file it leads to and a copy of its whole contents in the given
    // fields. A file over the limit, or one whose bytes or copy memory cannot give, fails with the
    // reason, and one that is not there with why; each names the path looked for.
    auto loadFile = [&](const char* path, int number, char** nameField, std::string* pathField,
                        char** dataField, size_t* size = nullptr)
    {
        // A name written on Windows separates folders with '\'; the record keeps it so.
        MOXTJEXCreateStringCopy(nameField, path);
        *pathField = NamePath(m_Folder, path);
        CMOXTResourceFile file(pathField->c_str(), CMOXTResourceFile::SReadLimit{ShaderFileSizeLimit()});
        char* copy = file.IsOpen() ? CopyBytes(file.DataPtr(), file.Size()) : nullptr;
        if (!copy)
        {
            std::string reason = file.IsOpen() ? MOXTFileErrorText(ENOMEM) : file.ErrorText();
            // Whatever the reason (not there, too large, a folder, unreadable), the file is said by
            // the path it was looked for as, so the row says plainly which file it is; the quotes
            // hold the one name the row gives.
            const char* shown = pathField->c_str();
            if (reason.empty() && !file.IsOpen())
                reason = WhyNotRead(*pathField, !m_Folder.empty());
            error->format("Error loading file '%s' in [%s] on line %d%s%s\n", shown, sectionName, number,
                          reason.empty() ? "" : ": ", reason.c_str());
            return false;
        }
        free(*dataField);
        *dataField = copy;
        if (size)
        {
            *size = file.Size();
        }
        return true;
    };

    for (int i = tagLine + 1; i < endLine; ++i)
    {
        const char* line = Line(i);
        if (!*line)
        {
            continue;
        }
        const int number = LineNumber(i);
        std::vector<char> words = CopyLine(line);
        const char* keyword = NextWord(words.data(), " ");
        const char* rest = RestAfter(line, static_cast<size_t>(keyword - words.data()), strlen(keyword));

        switch (CMOXTHash(keyword).GetHash())
        {
        case MOXTJEXKeywordHash("NAME"):
            if (haveName)
            {
                error->format("NAME redefined in [%s] on line %d\n", sectionName, number);
                return false;
            }
            if (!rest)
            {
                error->format("NAME missing value in [%s] on line %d\n", sectionName, number);
                return false;
            }
            shader.name = CMOXTStringHash(rest);
            haveName = true;
            break;

        case MOXTJEXKeywordHash("[GLSL_CODE]"):
        {
            if (haveCode)
            {
                error->format("[GLSL_CODE] redefined in [%s] on line %d\n", sectionName, number);
                return false;
            }
            if (haveFile)
            {
                error->format("[GLSL_CODE] not allowed with FILE in [%s] on line %d\n", sectionName, number);
                return false;
            }
            CMOXTString code;
            int end = i + 1;
            if (!ConcatenateLinesUntil(code, end, m_pReadContext->GetLines(), NumLines(), "[/GLSL_CODE]"))
            {
                return false;
            }
            char* copy = CopyBytes(code.c_str(), code.length());
            if (!copy)
            {
                error->format("[GLSL_CODE] in [%s] on line %d: %s\n", sectionName, number,
                              MOXTFileErrorText(ENOMEM).c_str());
                return false;
            }
            free(shader.code);
            shader.code = copy;
            shader.firstLineNumber = static_cast<uint32_t>(number);
            shader.lastLineNumber = static_cast<uint32_t>(LineNumber(end));
            shader.useFileName = false;
            haveCode = true;
            const char* extra = NextWord(nullptr, " ");
            if (extra)
            {
                error->format("Unexpected data in [%s] on line %d: '%s'\n", sectionName, number, extra);
                return false;
            }
            i = end;
            break;
        }

        case MOXTJEXKeywordHash("FILE"):
        {
            if (haveFile || haveBinary)
            {
                error->format("FILE redefined in [%s] on line %d\n", sectionName, number);
                return false;
            }
            if (haveCode)
            {
                error->format("FILE not allowed with [GLSL_CODE] in [%s] on line %d\n", sectionName, number);
                return false;
            }
            if (!rest)
            {
                error->format("FILE missing value in [%s] on line %d\n", sectionName, number);
                return false;
            }
            if (!loadFile(rest, number, &shader.fileName, &shader.filePath, &shader.code))
            {
                return false;
            }
            shader.firstLineNumber = static_cast<uint32_t>(number);
            shader.useFileName = true;
            haveFile = true;
            break;
        }

        case MOXTJEXKeywordHash("BINARYFILE"):
        {
            if (!rest)
            {
                error->format("BINARYFILE missing value in [%s] on line %d\n", sectionName, number);
                return false;
            }
            size_t size = 0;
            if (!loadFile(rest, number, &shader.binaryFileName, &shader.binaryFilePath, &shader.binary, &size))
            {
                return false;
            }
            shader.binarySize = static_cast<uint32_t>(size);
            shader.useFileName = true;
            haveBinary = true;
            break;
        }

        default:
            error->format("Unknown keyword '%s' in [%s] on line %d\n", keyword, sectionName, number);
            return false;
        }
    }

    if (!haveName)
    {
        error->format("NAME not found in [%s] on line %d.\n", sectionName, LineNumber(tagLine));
        return false;
    }
    if (!haveCode && !haveFile && !haveBinary)
    {
        error->format("No Shader File or Shader Code specified in [%s] on line %d\n", sectionName,
                      LineNumber(tagLine));
        return false;
    }
    return true;
}
